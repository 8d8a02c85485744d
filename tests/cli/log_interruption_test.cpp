// kyrin-cli log as a child process, stopped at the run's pause points (KYRIN_CLI_PAUSE_FDS) so
// that signals, kills and a second run arrive at a known moment without waiting on the clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// kyrin-cli in `dir`, standard error into `errFile` there. Pause() gives the letter of the next
// point the run stopped at ('s' after a file's first sample, 'w' before a file is written; 0 once
// it has ended); Resume() lets it go on.
class PausedRun {
  public:
    PausedRun(const fs::path& dir, const std::vector<std::string>& args, const std::string& errFile) {
        int toTest[2], toChild[2];
        if (::pipe(toTest) != 0 || ::pipe(toChild) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toTest[0]);
            ::close(toChild[1]);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            const std::string fds = std::to_string(toTest[1]) + "," + std::to_string(toChild[0]);
            ::setenv("KYRIN_CLI_PAUSE_FDS", fds.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>("kyrin-cli")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(KYRIN_CLI_PATH, argv.data());
            ::_exit(127);
        }
        ::close(toTest[1]);
        ::close(toChild[0]);
        fromChild_ = toTest[0];
        toChild_ = toChild[1];
        ::fcntl(fromChild_, F_SETFD, FD_CLOEXEC);  // not for the runs started after this one
        ::fcntl(toChild_, F_SETFD, FD_CLOEXEC);
    }
    ~PausedRun() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(fromChild_);
        ::close(toChild_);
    }

    pid_t Pid() const { return pid_; }
    char Pause() {
        char c = 0;
        return ::read(fromChild_, &c, 1) == 1 ? c : 0;
    }
    void Resume() { (void)!::write(toChild_, "g", 1); }
    void Signal(int s) const { ::kill(pid_, s); }
    /// The raw wait status.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int fromChild_ = -1, toChild_ = -1;
    bool waited_ = false;
};

class LogInterruption : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("kyrin_log_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

// The first signal ends the run after the sample in progress; those that come while the file is
// written wait for it, and the status tells which signal it was.
TEST_F(LogInterruption, SignalsEndTheRunWithTheFileInProgressWrittenWhole) {
    struct Case {
        int first;
        int status;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
        SCOPED_TRACE(c.first);
        std::ofstream(dir / "DATALOG_1.csv") << "old";
        PausedRun run(dir, {"--simulate", "log", "--samples", "1000", "--files", "3"}, "err.txt");
        ASSERT_EQ(run.Pause(), 's');
        run.Signal(c.first);
        run.Resume();
        ASSERT_EQ(run.Pause(), 'w');
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGINT}) run.Signal(s);
        run.Resume();
        const int status = run.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(Names(), (std::vector<std::string>{"DATALOG_1.csv", "err.txt"}));  // no temporary file
        const std::string text = Slurp(dir / "DATALOG_1.csv");
        EXPECT_TRUE(text.starts_with("File Name,DATALOG_1.csv\r\n")) << text;
        EXPECT_EQ(Count(text, "\r\n"), 7u + 1u);
        EXPECT_EQ(Count(Slurp(dir / "err.txt"), "kyrin-cli: finishing the file, please wait\n"), 1u);
    }
}

// A kill leaves the file in progress under its temporary name; the next run in the folder
// removes it and says so, and leaves the file of the same name as it was.
TEST_F(LogInterruption, TheNextRunRemovesWhatAKilledRunLeft) {
    std::ofstream(dir / "DATALOG_1.csv") << "old";
    {
        PausedRun killed(dir, {"--simulate", "log", "--samples", "5"}, "killed.txt");
        ASSERT_EQ(killed.Pause(), 's');
        killed.Resume();
        ASSERT_EQ(killed.Pause(), 'w');
        killed.Signal(SIGKILL);
        killed.Wait();
    }
    std::vector<std::string> left;
    for (const std::string& n : Names())
        if (n.starts_with(".kyrin-") && !n.starts_with(".kyrin-lock-")) left.push_back(n);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Slurp(dir / "DATALOG_1.csv"), "old");

    PausedRun next(dir, {"--simulate", "log", "--stem", "OTHER", "--samples", "2"}, "err.txt");
    while (next.Pause() != 0) next.Resume();
    const int status = next.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(
        Slurp(dir / "err.txt"),
        "kyrin-cli: removed 1 temporary file that an earlier run left unfinished in .: " + left[0] + "\n");
    for (const std::string& n : Names()) EXPECT_NE(n, left[0]);
}

TEST_F(LogInterruption, ASecondRunOfTheSameStemNamesTheProcessWritingIt) {
    PausedRun first(dir, {"--simulate", "log", "--samples", "3"}, "first.txt");
    ASSERT_EQ(first.Pause(), 's');

    PausedRun second(dir, {"--simulate", "log", "--samples", "3"}, "second.txt");
    EXPECT_EQ(second.Pause(), 0);  // it never samples
    const int status = second.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Slurp(dir / "second.txt")
                  .find("  The system reports: another run is writing these files (process " +
                        std::to_string(first.Pid()) + ")\n"),
              std::string::npos)
        << Slurp(dir / "second.txt");

    first.Resume();
    while (first.Pause() != 0) first.Resume();
    const int firstStatus = first.Wait();
    ASSERT_TRUE(WIFEXITED(firstStatus));
    EXPECT_EQ(WEXITSTATUS(firstStatus), 0);
    EXPECT_EQ(Count(Slurp(dir / "DATALOG_1.csv"), "\r\n"), 7u + 3u);
}

// The time stamps of a file are put in place with it, not at the end of the run: a kill in the
// second file keeps the first whole, time stamps and all.
TEST_F(LogInterruption, EachFilesTimeStampsComeWithIt) {
    PausedRun run(
        dir, {"--simulate", "--interface", "usb", "log", "--every-sample", "--samples", "20", "--files", "3"},
        "err.txt");
    ASSERT_EQ(run.Pause(), 's');
    run.Resume();
    ASSERT_EQ(run.Pause(), 'w');
    run.Resume();
    ASSERT_EQ(run.Pause(), 's');  // the first sample of file 2 is taken
    run.Signal(SIGKILL);
    run.Wait();
    EXPECT_EQ(Count(Slurp(dir / "DATALOG_1.csv"), "\r\n"), 7u + 20u);
    const std::string times = Slurp(dir / "DATALOG_1.times.csv");
    EXPECT_TRUE(times.starts_with("Sample,Seconds\r\n1,0.000000\r\n")) << times;
    EXPECT_EQ(Count(times, "\r\n"), 1u + 20u);
    EXPECT_NE(times.find("\r\n20,"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "DATALOG_2.csv"));
    EXPECT_FALSE(fs::exists(dir / "DATALOG_2.times.csv"));
}

}  // namespace
