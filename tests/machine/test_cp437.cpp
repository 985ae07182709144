// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "Cp437.hpp"
#include "DOSLogic.hpp"

// fromScalars uses a character's code point itself as the byte, with no glyph lookup, so U+00DB
// gives 0xDB although that byte displays as a full block.
TEST(Cp437, HostTextMapsScalarsToBytes) {
    EXPECT_EQ(Cp437::fromScalars("A\xC3\x9B"), std::string("A\xDB")); // U+00DB -> 219
    EXPECT_EQ(Cp437::fromScalars("\xE2\x98\xBA"), "?");               // U+263A above 255
    EXPECT_EQ(Cp437::fromScalars("\xFF"), "?");                       // malformed
}

TEST(Cp437, GlyphTableEnds) {
    EXPECT_EQ(Cp437::toUnicode(219), U'\u2588');
    EXPECT_EQ(Cp437::toUnicode(196), U'\u2500');
    EXPECT_EQ(Cp437::toUnicode(255), U'\u00A0');
    EXPECT_EQ(Cp437::toUnicode(132), U'\u00E4');
    EXPECT_EQ(Cp437::toUnicode(1), U'\u263A');
    // Here the glyph decides: U+2500 gives 196 and U+00E4 gives 132, reversing the toUnicode
    // checks above.
    EXPECT_EQ(Cp437::fromUnicodeGlyphs("\xE2\x94\x80\xC3\xA4"), std::string("\xC4\x84"));
}

TEST(Cp437, RepeatBuildsBoxLines) {
    EXPECT_EQ(DOSLogic::cp437(196), std::string(1, '\xC4'));
    EXPECT_EQ(DOSLogic::cp437repeat(205, 3), std::string(3, '\xCD'));
    // A negative count yields an empty string.
    EXPECT_EQ(DOSLogic::cp437repeat(205, -1), "");
}
