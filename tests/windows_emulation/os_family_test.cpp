#include "windows_emulation/os_family.h"

#include <gtest/gtest.h>

namespace kyrin {
namespace {

TEST(OsFamily, ComparisonsAreStrict) {
    struct Case {
        int32_t platform;
        double version;
        int32_t build;
        const char* name;
    } cases[] = {{1, 4.1, 1998, "Win95"}, {1, 4.1, 2000, "Win95"}, {1, 4.1, 2001, "Win98"},
                 {1, 4.9, 2222, "Win98"}, {2, 4.0, 1381, "WinNT"}, {2, 5.0, 2195, "WinNT"},
                 {2, 5.1, 2600, "WinXP"}, {2, 6.0, 6000, "WinXP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OsNameFor(c.platform, c.version, c.build), c.name);
    }
}

}  // namespace
}  // namespace kyrin
