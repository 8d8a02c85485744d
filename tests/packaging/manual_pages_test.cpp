// The programs' --help and --version, and the manual pages that must agree with them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Output {
    // Stays -1 when the pipe cannot be opened or a signal ends the program, so neither passes for
    // an exit with 0.
    int status = -1;
    std::string text;
};

// Runs a program with one option and no display, so that nothing can lean on a window system.
Output RunProgram(const std::string& program, const std::string& option) {
    const std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program + "' " + option;
    Output r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    // Reads to the end of the output before pclose, since a program still writing to a closed pipe
    // could be killed and its status lost. Only standard output arrives here.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.text.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The page's text with roff's escaped hyphens made plain.
std::string ManPage(const std::string& name) {
    std::ifstream f(std::string(KYRIN_MAN_DIR) + "/" + name + ".1");
    std::stringstream s;
    // A page that cannot be opened leaves an empty string and raises no error.
    s << f.rdbuf();
    return std::regex_replace(s.str(), std::regex(R"(\\-)"), "-");
}

std::set<std::string> LongOptions(const std::string& text) {
    // A match ends with a letter, so a value after an equals sign stays out: --name=FILE gives
    // --name.
    static const std::regex option(R"(--[a-z][a-z-]*[a-z])");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

// The names of the commands a usage text lists under "Commands:".
std::set<std::string> HelpCommands(const std::string& help) {
    std::set<std::string> names;
    // The + 1 steps past the newline that find stops at, so the getline below drops the heading
    // itself. Without a heading, npos + 1 wraps to 0 and reading starts at the top of the text.
    std::istringstream s(help.substr(help.find("\nCommands:\n") + 1));
    std::string line;
    std::getline(s, line);
    static const std::regex entry(R"(^  ([a-z]+)\b.*)");
    // The first line that is neither blank nor indented ends the list. An entry has exactly two
    // spaces before its name, so text indented deeper is read but adds nothing.
    for (std::smatch m; std::getline(s, line) && (line.empty() || line[0] == ' ');)
        if (std::regex_match(line, m, entry)) names.insert(m[1]);
    return names;
}

// The names of the entries of the page's COMMANDS section (each a .TP with the name first).
std::set<std::string> PageCommands(const std::string& page) {
    const size_t from = page.find("\n.SH COMMANDS\n");
    // If no section follows, npos - from is still more than what is left, and substr stops at the
    // end of the page. If COMMANDS is missing, substr throws and the test fails.
    const std::string section = page.substr(from, page.find("\n.SH ", from + 1) - from);
    static const std::regex entry(R"(\n\.TP\n\.[BIR]+ "?([a-z]+))");
    std::set<std::string> names;
    for (std::sregex_iterator it(section.begin(), section.end(), entry), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

struct Program {
    std::string name;
    std::string path;
};

std::vector<Program> Programs() {
    std::vector<Program> programs{{"kyrin-cli", KYRIN_CLI_PATH}};
#ifdef KYRIN_EVAL_PATH
    programs.push_back({"kyrin-eval", KYRIN_EVAL_PATH});
#endif
    return programs;
}

TEST(ProgramInformation, VersionNamesProgramVersionAndCommit) {
    for (const Program& p : Programs()) {
        const Output r = RunProgram(p.path, "--version");
        EXPECT_EQ(r.status, 0) << p.name;
        // The commit part may be absent, but the closing newline may not, and nothing may follow
        // it.
        EXPECT_TRUE(std::regex_match(r.text, std::regex(p.name + " " + KYRIN_PROJECT_VERSION +
                                                        R"(( \(commit [0-9a-f]{12}(-dirty)?\))?\n)")))
            << r.text;
    }
}

TEST(ProgramInformation, ManualPageNamesEveryOptionOfTheHelpAndNoOther) {
    for (const Program& p : Programs()) {
        const Output help = RunProgram(p.path, "--help");
        EXPECT_EQ(help.status, 0) << p.name;
        EXPECT_TRUE(help.text.starts_with("Usage: " + p.name + " ")) << help.text;
        const std::string page = ManPage(p.name);
        ASSERT_FALSE(page.empty()) << p.name;
        EXPECT_EQ(LongOptions(page), LongOptions(help.text)) << p.name;
    }
}

TEST(ProgramInformation, ManualPageCarriesTheProgramVersion) {
    for (const Program& p : Programs()) {
        std::string title = p.name;
        // toupper is undefined for negative values, hence the cast to unsigned char first.
        for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string page = ManPage(p.name);
        EXPECT_TRUE(page.starts_with(".TH " + title + " 1 ")) << p.name;
        EXPECT_NE(page.find("\"kyrin-eval " KYRIN_PROJECT_VERSION "\""), std::string::npos) << p.name;
    }
}

TEST(ProgramInformation, CliManualPageDescribesEveryCommandOfTheHelp) {
    const std::set<std::string> commands = HelpCommands(RunProgram(KYRIN_CLI_PATH, "--help").text);
    // Two empty sets would compare equal below, so this first proves that the help text was really
    // parsed.
    EXPECT_TRUE(commands.contains("read") && commands.contains("flash"));
    EXPECT_EQ(PageCommands(ManPage("kyrin-cli")), commands);
}

}  // namespace
