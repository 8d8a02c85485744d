/*
 * Exercises the registry kept in a file, the process runner and the system information against the
 * real file system, shell and kernel. The registry tests work in a temporary directory of their
 * own and check what a second instance reads back from disk. The other tests need no set-up and
 * compare returned values directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/process_runner.h"
#include "platform/system_info.h"
#include "windows_emulation/registry.h"

namespace kyrin {
namespace {

class TempDir {
  public:
    // Only clears what an earlier run with the same seed and test name may have left. The
    // directory is not created here, so a test that writes into it directly has to create it
    // first.
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("kyrin-platform-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST(FileRegistry, KeepsValuesAcrossInstancesAndReplacesInPlace) {
    TempDir dir;
    const auto file = dir.path() / "sub" / "registry";
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\giveio";
    {
        // Neither the temporary directory nor sub exists yet, so the first Set has to create both.
        FileRegistry reg(file);
        EXPECT_FALSE(reg.Query(key, "Start"));
        ASSERT_TRUE(reg.Set(key, "Start", {RegistryTypeNumber, {3, 0, 0, 0}}));
        ASSERT_TRUE(reg.Set(key, "Name", {RegistryTypeText, {'a', 0}}));
        ASSERT_TRUE(reg.Set(key, "Start", {RegistryTypeNumber, {2, 0, 0, 0}}));
    }
    // The first instance is gone by now, so these values can only come from the file.
    FileRegistry again(file);
    const auto start = again.Query(key, "Start");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Type, RegistryTypeNumber);
    EXPECT_EQ(start->Data, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(again.Query(key, "Name")->Data, (std::vector<uint8_t>{'a', 0}));
    EXPECT_FALSE(again.Query(key, "start"));  // names are exact
    // A name that would break the line layout is refused, not stored.
    EXPECT_FALSE(again.Set(key, "bad\nname", {RegistryTypeText, {0}}));
}

TEST(FileRegistry, SkipsDamagedLines) {
    TempDir dir;
    std::filesystem::create_directories(dir.path());
    const auto file = dir.path() / "registry";
    // The fields are key, name, type and data in hex, parted by tabs. Only the first line is
    // whole: the second has no fields, the third has x for its type, and the fourth has a g among
    // its hex digits.
    std::ofstream(file) << "k\tv\t4\t02000000\ngarbage\nk\tw\tx\t00\nk\tz\t1\t0g\n";
    FileRegistry reg(file);
    ASSERT_TRUE(reg.Query("k", "v"));
    EXPECT_FALSE(reg.Query("k", "w"));
    EXPECT_FALSE(reg.Query("k", "z"));
}

TEST(PosixProcessRunner, ReturnsTheExitCodeAndMinusOneWhenNothingStarts) {
    PosixProcessRunner runner;
    EXPECT_EQ(runner.RunAndWait({"/bin/sh", "-c", "exit 3"}), 3);
    // Arguments reach the program as they are, without a shell reading them.
    EXPECT_EQ(runner.RunAndWait({"/bin/sh", "-c", "test \"$0\" = 'a b;\"c'", "a b;\"c"}), 0);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
    EXPECT_EQ(runner.RunAndWait({"/nonexistent/kyrin-program"}), -1);
    EXPECT_EQ(runner.RunAndWait({}), -1);
}

TEST(LinuxSystemInfo, ReportsTheFamilyThatNeedsNoDriverSetUp) {
    LinuxSystemInfo info("--simulate", 3);
    EXPECT_EQ(info.PlatformId(), 1);
    EXPECT_GT(info.BuildNumber(), 2000);
    EXPECT_EQ(info.ArgumentText(), "--simulate");
    EXPECT_TRUE(std::filesystem::exists(info.ProgramDirectory()));

    struct Case {
        const char* release;
        double version;
        // Major * 10000 + minor * 100 + patch: 5.15.2 gives 50000 + 1500 + 2 = 51502. Text without
        // a version gives 2222, which still passes the check for more than 2000 above.
        int32_t build;
    } cases[] = {{"6.1.0-18-amd64", 6.1, 60100}, {"5.15.2", 5.15, 51502}, {"junk", 0.0, 2222}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        double v = -1;
        int32_t b = -1;
        ParseKernelRelease(c.release, v, b);
        EXPECT_DOUBLE_EQ(v, c.version);
        EXPECT_EQ(b, c.build);
    }
}

}  // namespace
}  // namespace kyrin
