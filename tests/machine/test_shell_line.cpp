// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "ShellLine.hpp"

namespace {

struct SplitCase {
    const char* typed;
    std::string verb;
    std::vector<std::string> params;
};

TEST(ShellLine, TypedLinesBecomeVerbAndParameters) {
    const SplitCase cases[] = {
        {"dir", "DIR", {}},
        {"Dir /w", "DIR", {"/w"}},
        {"   copy   a.txt    b.txt   ", "COPY", {"a.txt", "b.txt"}},
        {"\t dir \xFF", "DIR", {}}, // 0xFF: the no-break space
        {"\xA0", "\xA0", {}},       // 0xA0: a small a with acute, no blank
        {"cd..", "CD", {".."}},
        {"cd\\windows", "CD", {"\\windows"}},
        {"CHDIR\\DOS", "CHDIR", {"\\DOS"}},
        {"chdir..", "CHDIR", {".."}},
        {"cdrom", "CDROM", {}},
        {"cd ..", "CD", {".."}},
        {"DIR.EXE", "DIR.EXE", {}},
        {"dir\t/w", "DIR\t/W", {}}, // only the blank separates
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12",
         "W1",
         {"w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10", "w11 w12"}},
        // After the tenth piece the rest stands as typed, from just after one blank.
        {"a b c d e f g h i j   k  l", "A", {"b", "c", "d", "e", "f", "g", "h", "i", "j", "  k  l"}},
        {"a b c d e f g h i j k", "A", {"b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        {"d\x82l x", "D\x90L", {"x"}}, // e with acute and its capital
        {"\x84\x85", "\x8E\x85", {}},  // a umlaut has a capital, a grave has none
        {"stra\xE1"
         "e",
         "STRASSE",
         {}},
    };
    for (const auto& c : cases) {
        const auto cmd = ShellLine::parse(ShellLine::trim(c.typed));
        EXPECT_EQ(cmd.verb, c.verb) << c.typed;
        EXPECT_EQ(cmd.params, c.params) << c.typed;
    }
}

TEST(ShellLine, BlankLinesTrimToNothing) {
    EXPECT_EQ(ShellLine::trim("   \t  "), "");
    EXPECT_EQ(ShellLine::trim(""), "");
    EXPECT_EQ(ShellLine::trim(" a b "), "a b");
}

TEST(ShellLine, JoinUsesSingleBlanks) {
    EXPECT_EQ(ShellLine::join({}), "");
    EXPECT_EQ(ShellLine::join({"/w"}), "/w");
    EXPECT_EQ(ShellLine::join({"a.txt", "b.txt"}), "a.txt b.txt");
}

} // namespace
