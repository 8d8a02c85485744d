#include "base/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/test_context.h"

namespace kyrin {

void PrintTo(const Settings& s, std::ostream* out) {
    *out << "{" << s.Interface << ", " << s.PortAddress << ", " << s.Factory << ", " << s.Device << "}";
}

namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
  protected:
    SettingsFile() {
        std::random_device seed;
        do {
            dir = fs::temp_directory_path() / ("kyrin-settings-" + std::to_string(seed()));
        } while (!fs::create_directory(dir));
        file = dir / SettingsFileName;
    }
    ~SettingsFile() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
    std::string Get() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    Settings ReadBack(Settings start = {7, 7, 7, 7}) const {
        ReadSettings(start, file);
        return start;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(SettingsFile, WritesTheExactLines) {
    ASSERT_TRUE(WriteSettings({1, 888, 3, 27120}, file));
    EXPECT_EQ(Get(), "Interface =  1 \r\nPort Address =  888 \r\nFactory =  3 \r\nDevice =  27120 \r\n");
    ASSERT_TRUE(WriteSettings({0, -32768, -1, 0}, file));
    EXPECT_EQ(Get(), "Interface =  0 \r\nPort Address = -32768 \r\nFactory = -1 \r\nDevice =  0 \r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"CommPort.cfg"});  // no temporary file left
}

TEST_F(SettingsFile, RoundTripsEveryValue) {
    const Settings cases[] = {
        {0, 0, 0, 0}, {1, 888, 3, 27120}, {2, -200, 0, 27125}, {-32768, 32767, -32768, 32767}, {5, -1, 9, -7},
    };
    for (const Settings& s : cases) {
        ASSERT_TRUE(WriteSettings(s, file));
        EXPECT_EQ(ReadBack(), s);
    }
}

TEST_F(SettingsFile, MissingFileKeepsTheValues) {
    EXPECT_EQ(ReadBack({1, 2, 3, 4}), (Settings{1, 2, 3, 4}));
    fs::create_directory(file);  // a directory by that name is not a settings file either
    EXPECT_EQ(ReadBack({1, 2, 3, 4}), (Settings{1, 2, 3, 4}));
}

TEST_F(SettingsFile, ReadsOneLine) {
    struct Case {
        const char* line;
        int16_t interface;
    };  // 7: the line is skipped
    const Case cases[] = {
        {"Interface =  2 ", 2},
        {"Interface = 2", 2},
        {"   Interface =  2 ", 2},
        {"\tInterface = 2", 2},
        {"Interface =\t2\t", 2},
        {"Interface = +2", 2},
        {"Interface = -3 ", -3},
        {"Interface = 2.5", 2},
        {"Interface = 3.5", 4},
        {"Interface = -2.5", -2},
        {"Interface = 2.51", 3},
        {"Interface = .5", 0},
        {"Interface = 32767", 32767},
        {"Interface = -32768.4", -32768},
        {"Interface=2", 7},
        {"Interface= 2", 7},
        {"Interface  =  2", 7},
        {"interface =  2 ", 7},
        {"INTERFACE = 2", 7},
        {"Interfaces = 2", 7},
        {"Interface = ", 7},
        {"Interface =", 7},
        {"Interface = abc", 7},
        {"Interface = 1x", 7},
        {"Interface = 1 2", 7},
        {"Interface = 1 = 2", 7},
        {"Interface = 40000", 7},
        {"Interface = -32769", 7},
        {"Interface = 32767.5", 7},
        {"Interface = 1e1", 7},
        {"Interface = inf", 7},
        {"Interface = nan", 7},
        {"Interface = +-1", 7},
        {"Interface = --1", 7},
        {"= 2", 7},
        {"I= 2", 7},
        {"Interface", 7},
        {"", 7},
        {"Interface =  99999999999999999999999999 ", 7},
    };
    for (const Case& c : cases) {
        Put(c.line);
        EXPECT_EQ(ReadBack().Interface, c.interface) << '"' << c.line << '"';
    }
}

TEST_F(SettingsFile, ReadsEachKeyLastLineWins) {
    const std::vector<std::string> lines = {
        "Interface =  1 ",      "Port Address = -200 ", "garbage", "Factory =  3 ",
        "Interface = x",        "Device =  27120 ",     "=",       "Interface =  2 ",
        "Port Address = 40000",
    };
    for (const char* end : {"\r\n", "\r", "\n"}) {
        for (bool lastEnded : {true, false}) {
            SCOPED_TRACE(testing::Message() << "line end " << (end[0] == '\r' ? "CR" : "LF") << end[1]
                                            << (lastEnded ? "" : ", last line unended"));
            std::string text;
            for (const std::string& line : lines) text += line + end;
            if (!lastEnded) text.resize(text.size() - std::char_traits<char>::length(end));
            Put(text);
            EXPECT_EQ(ReadBack(), (Settings{2, -200, 3, 27120}));
        }
    }
}

TEST_F(SettingsFile, OverlongLinesAndHugeFilesAreSkipped) {
    Put("Interface =  2 " + std::string(2000, ' ') + "\r\nDevice =  27120 \r\n");
    EXPECT_EQ(ReadBack(), (Settings{7, 7, 7, 27120}));

    // A few MiB without a line end, then a setting the reader no longer reaches.
    Put("Factory =  3 \r\n" + std::string(3 << 20, 'x') + "\r\nDevice =  27120 \r\n");
    EXPECT_EQ(ReadBack(), (Settings{7, 7, 3, 7}));
}

TEST_F(SettingsFile, RandomBytesNeverSwallowTheNextLine) {
    std::mt19937 random(20261222);
    const std::string pieces[] = {
        "Interface", "Port Address",       "Factory", "Device", " ", "=", "\r", "\n", "-", ".", "5", "99999",
        "\t",        std::string(1, '\0'), "\xff"};
    for (int round = 0; round < 400; ++round) {
        std::string junk;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) {
            if (random() % 3 == 0) {
                junk.push_back(static_cast<char>(random() % 256));
            } else {
                junk += pieces[random() % std::size(pieces)];
            }
        }
        Put("Factory =  9 \r\n" + junk + "\r\nDevice =  27120 \r\n");
        const Settings s = ReadBack();
        ASSERT_EQ(s.Device, 27120) << "round " << round;
        if (junk.find("Factory") == std::string::npos) {
            ASSERT_EQ(s.Factory, 9) << "round " << round;
        }
        if (junk.find("Interface") == std::string::npos) {
            ASSERT_EQ(s.Interface, 7) << "round " << round;
        }
    }
}

TEST_F(SettingsFile, ReplacesTheWholeOldFile) {
    Put(std::string(500, 'z') + "\r\nInterface =  2 \r\n");
    ASSERT_TRUE(WriteSettings({1, 888, 0, 0}, file));
    EXPECT_EQ(Get(), "Interface =  1 \r\nPort Address =  888 \r\nFactory =  0 \r\nDevice =  0 \r\n");
}

TEST_F(SettingsFile, FailedWriteReportsFalseAndLeavesNoTrace) {
    EXPECT_FALSE(WriteSettings({1, 1, 1, 1}, dir / "missing" / SettingsFileName));

    // A directory in the file's place cannot be replaced; it and what it holds stay.
    fs::create_directory(file);
    std::ofstream(file / "keep") << "kept";
    EXPECT_FALSE(WriteSettings({1, 1, 1, 1}, file));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::exists(file / "keep"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"CommPort.cfg"});
}

TEST_F(SettingsFile, FactoryAndDeviceAreCarriedThrough) {
    Put("Interface =  1 \r\nPort Address =  888 \r\nFactory =  3 \r\nDevice =  27120 \r\n");
    test::TestContext t;
    t.ctx.AppSettings.PortAddress = 5;
    t.ctx.AppSettings.Factory = 9;
    t.ctx.AppSettings.Interface = 9;
    t.ctx.SetStartupDefaults();
    EXPECT_EQ(t.ctx.AppSettings, (Settings{0, 5, 0, 0}));
    ReadSettings(t.ctx.AppSettings, file);
    t.ctx.AppSettings.Interface = 2;  // changed during the run
    ASSERT_TRUE(WriteSettings(t.ctx.AppSettings, file));
    EXPECT_EQ(Get(), "Interface =  2 \r\nPort Address =  888 \r\nFactory =  3 \r\nDevice =  27120 \r\n");
}

}  // namespace
}  // namespace kyrin
