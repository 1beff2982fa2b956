/*
 * Pins down how iniGroup reads one group out of INI text.
 */
#include "platform/desktop/IniGroup.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(IniGroup, KeysOfTheNamedGroupOnly) {
    // [Main] comes twice and its keys are merged; the first A stays, so "two" is lost, and "[Main
    // extra]" is another group.
    const auto keys = iniGroup("A=outside\n# note\n[Other]\nA=other\n [Main] \r\n; note\nA = one \r\nA=two\nno pair\n"
                               "[Main extra]\nB=x\n[Main]\nC=three",
                               "Main");
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::map<std::string, std::string>{{"A", "one"}, {"C", "three"}}));
    EXPECT_EQ(iniGroup("[Main]\n", "Main"), (std::map<std::string, std::string>{}));
    EXPECT_FALSE(iniGroup("[Mai]\nA=1\n[Main x]\nA=2\nA=3\n", "Main"));
}

} // namespace
} // namespace ovra
