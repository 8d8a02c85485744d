#include "base/text_compare.h"

#include <gtest/gtest.h>

namespace kyrin {
namespace {

TEST(EqualsIgnoringCase, IgnoresTheCaseOfLettersOnly) {
    EXPECT_TRUE(EqualsIgnoringCase("ZGYRO_OFF", "zgyro_off"));
    EXPECT_TRUE(EqualsIgnoringCase("", ""));
    EXPECT_FALSE(EqualsIgnoringCase("ZGYRO_OFF", "ZGYRO_OF"));  // a prefix is not the name
    EXPECT_FALSE(EqualsIgnoringCase("A_B", "A-B"));
    EXPECT_FALSE(EqualsIgnoringCase("\xC4", "\xE4"));  // bytes above ASCII compare exactly
}

}  // namespace
}  // namespace kyrin
