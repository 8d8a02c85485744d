// Runs the kyrin-cli binary and checks what it prints and the status it ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the real kyrin-cli binary as a user would and compares its exit status, standard output
// and standard error with fixed text. The fixture gives each test a directory of its own; Run
// builds a shell command that works there, sends the streams to files and reads them back into a
// Result. Settings reach the program through a CommPort.cfg in that directory, and simulated
// faults through the environment. Each Run is a new process, so no simulated register value
// carries over from one to the next. The Ctrl-C test forks by itself, because it needs a process
// to signal while it runs.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that does not exist reads as empty text, the same as an empty one. Binary mode keeps
// every byte, so CR LF ends can be compared.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Takes off only the LF: a CR stays at the end of the line, and a final newline adds no empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

class KyrinCli : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep tests that run at the same time out of each
        // other's directories.
        dir = fs::temp_directory_path() /
              ("kyrin_cli_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left, such as a CommPort.cfg
        // that would change the settings.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs kyrin-cli in the test's own directory; arguments are single-quoted for the shell.
    // `output` is the shell's redirection of standard output.
    // `faults` goes to KYRIN_SIM_FAULTS.
    Result Run(const std::vector<std::string>& args, const std::string& output = ">out.txt",
               const std::string& faults = "") {
        // The cd happens in the shell, so the current directory of the test process stays as it
        // is.
        std::string cmd = "cd '" + dir.string() + "' && ";
        // Set in front of this one command, the variable does not reach later runs.
        if (!faults.empty()) cmd += "KYRIN_SIM_FAULTS='" + faults + "' ";
        cmd += "'" KYRIN_CLI_PATH "'";
        // The quotes keep an empty argument as an argument of its own, which the empty value in
        // the bad-input test relies on. An argument must not contain a single quote itself.
        for (const std::string& a : args) cmd += " '" + a + "'";
        // Standard input is /dev/null, so a run cannot wait for the keyboard.
        cmd += " " + output + " 2>err.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        Result r;
        // -1 stands for a shell that did not exit normally. No exit status has that value, so a
        // check for an expected status fails.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(dir / "out.txt");
        r.err = Slurp(dir / "err.txt");
        return r;
    }
    void WriteSettings(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next Run. Binary mode keeps the CR LF written by the tests.
        std::ofstream(dir / "CommPort.cfg", std::ios::binary) << text;
    }

    fs::path dir;
};

TEST_F(KyrinCli, ReadsRegistersByLabelOrConstantNameInAnyCase) {
    for (const char* interface : {"parallel", "usb"}) {
        SCOPED_TRACE(interface);
        // The label of the second register has a space in it, "ZGYRO_ OFF", so "zgyro_off" can be
        // found only by its constant name. The lines come back in the order asked for.
        const Result r = Run({"--simulate", "--interface", interface, "read", "PROD_ID", "zgyro_off",
                              "Smpl_Prd", "supply_out"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "PROD_ID\t27125\t27125\t0x69F5\t0");
        EXPECT_EQ(lines[1], "ZGYRO_ OFF\t0\t0\t0x0000\t0");
        EXPECT_EQ(lines[2], "SMPL_PRD\t1\t1\t0x0001\t0");
        EXPECT_TRUE(lines[3].starts_with("SUPPLY_OUT\t2068\t4.99956\t0x0814\t1")) << lines[3];
    }
}

TEST_F(KyrinCli, GyroscopeValuesUseTheRangeScale) {
    // The simulated sensor starts at 300 deg/sec, 0.05 per code: the scaled value is code / 20.
    const Result r = Run({"--simulate", "read", "XGYRO_OUT"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream fields(r.out);
    std::string label;
    double code = 0, scaled = 0;
    // Extraction stops at white space, which works here because this label has none. The code
    // changes from run to run, so only its relation to the scaled value is checked: a code of 20
    // must give 1.
    fields >> label >> code >> scaled;
    EXPECT_EQ(label, "XGYRO_OUT");
    EXPECT_NEAR(scaled, code * 0.05, 1e-6);
}

TEST_F(KyrinCli, WritesHexAndPrintsTheReadBack) {
    // With or without the prefix, in either case and with leading zeros, each is 1 * 16 + 15 = 31.
    for (const char* value : {"1F", "0x1f", "0X001F"}) {
        const Result r = Run({"--simulate", "write", "SMPL_PRD", value});
        EXPECT_EQ(r.status, 0) << value << r.err;
        EXPECT_EQ(r.out, "SMPL_PRD\t31\t31\t0x001F\t0\n") << value;
    }
    const Result command = Run({"--simulate", "write", "command", "2"});  // write-only: nothing to print
    EXPECT_EQ(command.status, 0) << command.err;
    EXPECT_EQ(command.out, "");
}

TEST_F(KyrinCli, RefusesBadInputWithUsageStatus) {
    // In turn: values that are too long, not hexadecimal, empty, a bare prefix, negative or
    // absent; registers that cannot be written or read; options that are unknown or belong to
    // another command; and bad numbers, interfaces, ports and commands. The last case has no
    // arguments at all.
    const std::vector<std::vector<std::string>> cases = {
        {"--simulate", "write", "SMPL_PRD", "12345"},
        {"--simulate", "write", "SMPL_PRD", "0xG1"},
        {"--simulate", "write", "SMPL_PRD", ""},
        {"--simulate", "write", "SMPL_PRD", "0x"},
        {"--simulate", "write", "SMPL_PRD", "-1"},
        {"--simulate", "write", "SMPL_PRD"},
        {"--simulate", "write", "REV", "1"},
        {"--simulate", "read", "COMMAND"},
        {"--simulate", "read", "Reserved"},
        {"--simulate", "write", "reserved", "1"},
        {"--simulate", "read", "--bogus"},
        {"--simulate", "read", "PROD_ID", "--count", "3"},
        {"--simulate", "read"},
        {"--simulate", "stream", "--count", "0"},
        {"--simulate", "stream", "--count", "x"},
        {"--simulate", "stream", "--delay", "-5"},
        {"--simulate", "list", "extra"},
        {"--simulate", "--interface", "serial", "list"},
        {"--simulate", "--port", "12345", "list"},
        {"--simulate", "--bogus", "list"},
        {"--simulate", "dance"},
        {},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << joined;
        EXPECT_EQ(r.out, "") << joined;
        EXPECT_TRUE(r.err.starts_with("kyrin-cli: ")) << joined << r.err;
        // The message is one line, or two when it goes on to a "Try" hint; anything more fails.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
                  r.err.find("Try") != std::string::npos ? 2 : 1)
            << joined << r.err;
    }
}

TEST_F(KyrinCli, FailuresToReachTheSensorExitWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // An unknown name ends with status 1, unlike the reserved and write-only registers above,
    // which give 2. The other cases leave out --simulate and expect a machine with no such port or
    // card; each gets one step further, from the choice of interface to the port address to the
    // search for the port.
    const Case cases[] = {
        {{"--simulate", "read", "NO_SUCH"}, "kyrin-cli: unknown register \"NO_SUCH\"\n"},
        {{"read", "PROD_ID"}, "kyrin-cli: no interface chosen"},
        {{"--interface", "parallel", "read", "PROD_ID"}, "kyrin-cli: no parallel port address set"},
        {{"--interface", "parallel", "--port", "1234", "read", "PROD_ID"},
         "kyrin-cli: No parallel port was found"},
        {{"--interface", "usb", "read", "PROD_ID"}, "kyrin-cli: No USB Buffers Found"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(KyrinCli, TakesSettingsFromCommPortCfgAndNeverWritesIt) {
    const std::string cfg = "Interface = 1\r\nPort Address = 4660\r\nFactory = 0\r\nDevice = 27125\r\n";
    WriteSettings(cfg);
    Result r = Run({"read", "PROD_ID"});
    EXPECT_EQ(r.status, 1);
    // The file holds the address in decimal and the message shows it in hexadecimal: 4660 is
    // 0x1234.
    EXPECT_NE(r.err.find("0x1234"), std::string::npos) << r.err;  // the file's port address
    r = Run({"--interface", "usb", "read", "PROD_ID"});           // the option overrides the file
    EXPECT_NE(r.err.find("No USB Buffers Found"), std::string::npos) << r.err;
    // Byte for byte the same after both runs, the one with an overriding option included.
    EXPECT_EQ(Slurp(dir / "CommPort.cfg"), cfg);

    WriteSettings("Interface = 2\r\nPort Address = 0\r\nFactory = 0\r\nDevice = 27120\r\n");
    r = Run({"--simulate", "read", "PROD_ID"});  // the simulated card, with the model of the file
    // The simulated product id follows the Device line: 27120 is 0x69F0, where runs without a file
    // give 27125, 0x69F5.
    EXPECT_EQ(r.out, "PROD_ID\t27120\t27120\t0x69F0\t0\n") << r.err;
    fs::remove(dir / "CommPort.cfg");
    Run({"--simulate", "flash"});
    // With no file there, a run must not create one either.
    EXPECT_FALSE(fs::exists(dir / "CommPort.cfg"));
}

TEST_F(KyrinCli, SaysWhenCommPortCfgCannotBeRead) {
    const fs::path cfg = dir / "CommPort.cfg";
    // A plain blocking open of a fifo that has no writer would wait without end, so the program
    // has to turn it down by its file type; otherwise this test would hang.
    const std::pair<const char*, std::string> cases[] = {{"directory", "Is a directory"},
                                                         {"fifo", "not a regular file"}};
    for (const auto& [kind, reason] : cases) {
        SCOPED_TRACE(kind);
        if (std::string(kind) == "directory")
            fs::create_directory(cfg);
        else
            ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);
        const Result r = Run({"--simulate", "read", "SMPL_PRD"});
        // An unreadable file is only a warning: the read still succeeds, with the default
        // settings.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "kyrin-cli: CommPort.cfg could not be read (" + reason + "); going on without it\n");
        EXPECT_EQ(r.out, "SMPL_PRD\t1\t1\t0x0001\t0\n");
        // Takes away the empty directory or the fifo, so the name is free for the next kind.
        fs::remove(cfg);
    }
}

TEST_F(KyrinCli, OutputThatCannotBeWrittenIsAFailure) {
    const std::vector<std::string> commands[] = {
        {"--simulate", "read", "SMPL_PRD"},
        {"--simulate", "list"},
        {"--simulate", "--interface", "usb", "cards"},
        {"--help"},
        {"--simulate", "stream", "--count", "3"},
    };
    // /dev/full can be opened but fails each write for lack of space, while a closed descriptor
    // fails as a bad one. The reason in the message shows which error came through. Nothing goes
    // to out.txt here, so r.out is not checked.
    const std::pair<std::string, std::string> outputs[] = {
        {">/dev/full", " (No space left on device)"},
        {">&-", " (Bad file descriptor)"},  // standard output closed
    };
    for (const auto& args : commands) {
        for (const auto& [output, reason] : outputs) {
            SCOPED_TRACE(args.back() + " " + output);
            const Result r = Run(args, output);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "kyrin-cli: the output could not be written" + reason + "\n");
        }
    }
}

// Ctrl-C while a stream is written to a file: the lines read so far all reach it, whole.
TEST_F(KyrinCli, CtrlCEndsAStreamWithEveryLineWritten) {
    const fs::path outFile = dir / "stream.txt";
    // std::system returns only when the command has ended and gives no process id, so the child is
    // started by hand.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child: the output goes straight to the file with no shell between, so the signal
        // reaches kyrin-cli itself. If execl fails, _exit leaves at once without running the test
        // program's own clean-up in the copy.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::dup2(null, STDIN_FILENO);
        ::execl(KYRIN_CLI_PATH, "kyrin-cli", "--simulate", "stream", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Once the first buffer of lines is in the file the stream is well under way, with the next
    // buffer half full.
    int status = 0;
    std::error_code ec;
    // Until the child has created the file, file_size sets ec and returns the largest value, not
    // 0, so ec has to be tested as well, and after the call.
    while (fs::file_size(outFile, ec) == 0 || ec) {
        // With WNOHANG, 0 means still running. A child that ended early stops the test here
        // instead of leaving it to loop for ever.
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "kyrin-cli ended by itself";
    }
    ::kill(pid, SIGINT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to catch the signal and exit by itself; the default action of SIGINT would
    // show as an end by signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 128 plus 2, the number of SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string text = Slurp(outFile);
    // A last line cut off in the middle would lack its newline, or in the loop below some of its
    // 11 tabs, which separate 12 values.
    ASSERT_TRUE(text.ends_with('\n'));
    for (const std::string& line : Lines(text))
        ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 11) << line;
}

// The simulator's fault switches, reached from outside through the environment.
TEST_F(KyrinCli, SimulatedFaultsComeFromTheEnvironment) {
    struct Case {
        std::string faults;
        std::vector<std::string> args;
        int status;
        std::string err;  // standard error begins with it
        std::string out;
    };
    const std::vector<std::string> usbRead = {"--simulate", "--interface", "usb", "read", "PROD_ID"};
    // The second case shows that spaces and an empty entry in the list are ignored. A fault that
    // is unknown or has a bad value is a usage error, status 2, even when a good one stands beside
    // it.
    const Case cases[] = {
        {"no-sensor", {"--simulate", "read", "PROD_ID"}, 0, "", "PROD_ID\t0\t0\t0x0000\t0\n"},
        {" no-sensor ,", usbRead, 0, "", "PROD_ID\t0\t0\t0x0000\t0\n"},
        {"unplugged", usbRead, 1, "kyrin-cli: No USB Buffers Found, Please Verify Setup and Restart\n", ""},
        {"short-replies", usbRead, 1, "kyrin-cli: Error getting Board Info\n", ""},
        {"unreadable-string=2",
         {"--simulate", "--interface", "usb", "cards"},
         1,
         "kyrin-cli: Error getting Board Info\n",
         ""},
        // The search and the card's set-up take three commands; the read is the fourth.
        {"unplug-after=1", usbRead, 1, "kyrin-cli: Error Setting SPI Bits\n", ""},
        {"unplug-after=3", usbRead, 1, "kyrin-cli: Error Writing SPI\n", ""},
        {"unplug-after=4", usbRead, 0, "", "PROD_ID\t27125\t27125\t0x69F5\t0\n"},
        {"no-sensor,bogus", usbRead, 2,
         "kyrin-cli: KYRIN_SIM_FAULTS: unknown fault \"bogus\" (known: unplug-after=N, unplugged, "
         "short-replies, unreadable-string=1|2, no-sensor)\n",
         ""},
        {"unplug-after=x", usbRead, 2,
         "kyrin-cli: KYRIN_SIM_FAULTS: unplug-after needs a whole number of commands, not \"x\"\n", ""},
        {"unreadable-string=3", usbRead, 2,
         "kyrin-cli: KYRIN_SIM_FAULTS: unreadable-string needs 1 or 2, not \"3\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        // The redirection is the default one, spelled out only to reach the parameter after it.
        const Result r = Run(c.args, ">out.txt", c.faults);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Every text starts with the empty string, so a case that expects no errors needs the
        // exact comparison.
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
        }
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(KyrinCli, ListsTheRegisterListing) {
    const Result r = Run({"--simulate", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    // Two lines come before the registers, so row n is lines[2 + n], and row 45 is the last of the
    // 48. The assertion guards the indexes below.
    ASSERT_EQ(lines.size(), 48u);
    for (const auto& line : lines) EXPECT_TRUE(line.ends_with("\r")) << "not a terminal: CR LF kept";
    EXPECT_EQ(lines[0], "Name\t\tAddr\thexValue\t   decValue\r");
    EXPECT_EQ(lines[2 + 45], "PROD_ID      \t0x0056\t0x69F5\t   27125.0\r");
    EXPECT_EQ(lines[2 + 39], "reserved      \t0x004C\t0x0000\t   0.0\r");
}

TEST_F(KyrinCli, StreamsTheTwelveOutputs) {
    for (const char* interface : {"parallel", "usb"}) {
        SCOPED_TRACE(interface);
        const Result r =
            Run({"--simulate", "--interface", interface, "stream", "--count", "3", "--delay", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& line : lines) {
            std::istringstream fields(line);
            std::vector<std::string> values;
            for (std::string v; std::getline(fields, v, '\t');) values.push_back(v);
            ASSERT_EQ(values.size(), 12u) << line;
            // Counts the point and what follows it: "25.00" has 5 characters with the point at 2,
            // which leaves 3.
            for (const auto& v : values) EXPECT_EQ(v.size() - v.find('.'), 3u) << v;  // two decimals
            EXPECT_EQ(values[0], "5.00");
            // The acceleration is allowed a small spread, while supply and temperature must match
            // to the digit.
            EXPECT_NEAR(std::stod(values[6]), 1.0, 0.03);  // Z accel: 1 g
            EXPECT_EQ(values[10], "25.00");                // temperature
        }
    }
}

TEST_F(KyrinCli, ListsTheSimulatedCard) {
    const Result r = Run({"--simulate", "cards"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so a second card in the list would fail too.
    EXPECT_EQ(r.out, "0\tEzusb-0\tDravik\tTelvane\tUSB-SPI Interface\t2.1\t2\n");
}

TEST_F(KyrinCli, TracesEveryFrame) {
    // A register is written as two frames, one for each byte. The top bit marks a write: address
    // 0x37 becomes 0xB7 and 0x36 becomes 0xB6, so the value 0x000F goes out as 0xB700 and then
    // 0xB60F.
    const std::string write = "MOSI 0xB700 MISO 0x0000\nMOSI 0xB60F MISO 0x0000\n";  // upper byte first
    // The parallel link clocks 0x0000 while it reads; the card sends the read frame twice.
    const std::pair<const char*, std::string> cases[] = {
        {"parallel", write + "MOSI 0x3600 MISO 0x0000\nMOSI 0x0000 MISO 0x000F\n"},
        {"usb", write + "MOSI 0x3600 MISO 0x0000\nMOSI 0x3600 MISO 0x000F\n"},
    };
    // The reply to a read comes one frame late: 0x3600 asks for address 0x36, and 0x000F arrives
    // with the frame after it. This read is the one that fills the printed line.
    for (const auto& [interface, expected] : cases) {
        const Result r = Run({"--simulate", "--trace", "--interface", interface, "write", "SMPL_PRD", "F"});
        EXPECT_EQ(r.status, 0) << interface;
        EXPECT_EQ(r.err, expected) << interface;
        EXPECT_EQ(r.out, "SMPL_PRD\t15\t15\t0x000F\t0\n");
    }
    const Result flash = Run({"--simulate", "--trace", "flash"});
    EXPECT_EQ(flash.status, 0);
    // Only the two write frames, to 0x3F and 0x3E, and no read-back after them.
    EXPECT_EQ(flash.err, "MOSI 0xBF00 MISO 0x0000\nMOSI 0xBE08 MISO 0x0000\n");  // COMMAND 8
}

TEST_F(KyrinCli, HelpExplainsEveryCommandAndOption) {
    const Result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    // Each word has only to occur somewhere in the text; order and layout are left free.
    for (const char* word :
         {"read NAME", "write NAME HEX", "list", "stream", "--count", "--delay", "cards", "flash",
          "--simulate", "--interface", "--port", "--trace", "CommPort.cfg", "Exit status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
