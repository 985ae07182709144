// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "c64/C64Font.hpp"
#include "c64/C64Session.hpp"
#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;

// Boots the C64 guest on a simulated machine and checks its font, colours, script timing and ways
// of ending. The session tests first schedule snapshots, key presses or a stop at simulated
// milliseconds, then make one blocking call that runs the guest, and check the results once it
// returns. Captured frames are judged in two ways: readBack turns the pixels into text and a
// cursor position using the guest's own font, and hashOf condenses the palette indices into one
// number for an exact match. Because readBack relies on that font, the separate glyph table is
// what pins the font's bytes.
const std::string kBanner = "\nMicrosoft(R) MS-DOS(R) Version 4.0\n"
                            "             (C)Copyright Microsoft Corp 1981-1994.\n";

// The glyph bytes as published for the machine, checked against the drawing text.
const std::map<char, C64Glyph> kGlyphBytes = {
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'A', {0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00}},
    {'B', {0x7C, 0x66, 0x66, 0x7C, 0x66, 0x66, 0x7C, 0x00}},
    {'C', {0x3C, 0x66, 0x60, 0x60, 0x60, 0x66, 0x3C, 0x00}},
    {'D', {0x78, 0x6C, 0x66, 0x66, 0x66, 0x6C, 0x78, 0x00}},
    {'E', {0x7E, 0x60, 0x60, 0x78, 0x60, 0x60, 0x7E, 0x00}},
    {'F', {0x7E, 0x60, 0x60, 0x78, 0x60, 0x60, 0x60, 0x00}},
    {'G', {0x3C, 0x66, 0x60, 0x6E, 0x66, 0x66, 0x3C, 0x00}},
    {'H', {0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00}},
    {'I', {0x3C, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00}},
    {'J', {0x1E, 0x0C, 0x0C, 0x0C, 0x0C, 0x6C, 0x38, 0x00}},
    {'K', {0x66, 0x6C, 0x78, 0x70, 0x78, 0x6C, 0x66, 0x00}},
    {'L', {0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x7E, 0x00}},
    {'M', {0x63, 0x77, 0x7F, 0x6B, 0x63, 0x63, 0x63, 0x00}},
    {'N', {0x66, 0x76, 0x7E, 0x7E, 0x6E, 0x66, 0x66, 0x00}},
    {'O', {0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00}},
    {'P', {0x7C, 0x66, 0x66, 0x7C, 0x60, 0x60, 0x60, 0x00}},
    {'Q', {0x3C, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x0E, 0x00}},
    {'R', {0x7C, 0x66, 0x66, 0x7C, 0x78, 0x6C, 0x66, 0x00}},
    {'S', {0x3C, 0x66, 0x60, 0x3C, 0x06, 0x66, 0x3C, 0x00}},
    {'T', {0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},
    {'U', {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00}},
    {'V', {0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x00}},
    {'W', {0x63, 0x63, 0x63, 0x6B, 0x7F, 0x77, 0x63, 0x00}},
    {'X', {0x66, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0x66, 0x00}},
    {'Y', {0x66, 0x66, 0x66, 0x3C, 0x18, 0x18, 0x18, 0x00}},
    {'Z', {0x7E, 0x06, 0x0C, 0x18, 0x30, 0x60, 0x7E, 0x00}},
    {'0', {0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0x00}},
    {'1', {0x18, 0x18, 0x38, 0x18, 0x18, 0x18, 0x7E, 0x00}},
    {'2', {0x3C, 0x66, 0x06, 0x0C, 0x30, 0x60, 0x7E, 0x00}},
    {'3', {0x3C, 0x66, 0x06, 0x1C, 0x06, 0x66, 0x3C, 0x00}},
    {'4', {0x06, 0x0E, 0x1E, 0x66, 0x7F, 0x06, 0x06, 0x00}},
    {'5', {0x7E, 0x60, 0x7C, 0x06, 0x06, 0x66, 0x3C, 0x00}},
    {'6', {0x3C, 0x66, 0x60, 0x7C, 0x66, 0x66, 0x3C, 0x00}},
    {'7', {0x7E, 0x66, 0x0C, 0x18, 0x18, 0x18, 0x18, 0x00}},
    {'8', {0x3C, 0x66, 0x66, 0x3C, 0x66, 0x66, 0x3C, 0x00}},
    {'9', {0x3C, 0x66, 0x66, 0x3E, 0x06, 0x66, 0x3C, 0x00}},
    {'!', {0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x18, 0x00}},
    {'"', {0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x66, 0x66, 0xFF, 0x66, 0xFF, 0x66, 0x66, 0x00}},
    {'$', {0x18, 0x3E, 0x60, 0x3C, 0x06, 0x7C, 0x18, 0x00}},
    {'%', {0x63, 0x66, 0x0C, 0x18, 0x30, 0x66, 0xC6, 0x00}},
    {'&', {0x3C, 0x66, 0x3C, 0x38, 0x67, 0x66, 0x3F, 0x00}},
    {'\'', {0x06, 0x0C, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x0C, 0x18, 0x30, 0x30, 0x30, 0x18, 0x0C, 0x00}},
    {')', {0x30, 0x18, 0x0C, 0x0C, 0x0C, 0x18, 0x30, 0x00}},
    {'*', {0x00, 0x66, 0x3C, 0xFF, 0x3C, 0x66, 0x00, 0x00}},
    {'+', {0x00, 0x18, 0x18, 0x7E, 0x18, 0x18, 0x00, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x30}},
    {'-', {0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00}},
    {'/', {0x00, 0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0x00}},
    {':', {0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x00, 0x00}},
    {';', {0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x18, 0x30}},
    {'<', {0x0E, 0x18, 0x30, 0x60, 0x30, 0x18, 0x0E, 0x00}},
    {'=', {0x00, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00, 0x00}},
    {'>', {0x70, 0x18, 0x0C, 0x06, 0x0C, 0x18, 0x70, 0x00}},
    {'?', {0x3C, 0x66, 0x06, 0x0C, 0x18, 0x00, 0x18, 0x00}},
    {'@', {0x3C, 0x66, 0x6E, 0x6E, 0x60, 0x62, 0x3C, 0x00}},
    {'[', {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00}},
    {']', {0x3C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x3C, 0x00}},
};

// FNV-1a over the palette indices.
std::uint64_t hashOf(const std::vector<std::uint8_t>& px) {
    // XOR before multiply makes the result depend on the order of the pixels as well as their
    // values. Only indices go in, so a changed palette or frame size with the same index sequence
    // gives the same hash. Overflow wraps modulo 2^64, and an empty vector returns this start
    // value.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : px) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Writes a frame as PNG when PELMORA_FRAME_PNG names a folder, for a person to look at.
void maybeWritePng(const DOSPixelFrame& frame, const std::string& name) {
    const char* dir = std::getenv("PELMORA_FRAME_PNG");
    // Without the variable, or without a palette to turn indices into colours, the helper does
    // nothing, so ordinary test runs write no files. A file that can't be opened is ignored too
    // and fails no test.
    if (!dir || !frame.palette) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value. The branch then frees both
    // structs and closes the file, so a failed write ends the helper quietly.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    // Eight bits for each of three colour channels means three bytes per pixel, which is why the
    // row buffer below holds width * 3 bytes.
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> line(static_cast<std::size_t>(frame.width) * 3);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // Pixels are stored row by row as palette indices, so y * width + x finds the index
            // and the palette gives its colour. With the palette tested below, index 1 becomes the
            // bytes 165, 165, 255.
            const auto& rgb =
                (*frame.palette)[(*frame.pixels)[static_cast<std::size_t>(y * frame.width + x)]];
            for (int k = 0; k < 3; ++k)
                line[static_cast<std::size_t>(x * 3 + k)] = rgb[static_cast<std::size_t>(k)];
        }
        png_write_row(png, line.data());
    }
    // The end chunk must be written while the struct and the file are still open. libpng does not
    // close a file handed to png_init_io, so fclose comes last.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The 40 by 25 characters read back from a frame by their glyphs; the inverted cell is the
// cursor. Unknown cell patterns read as '?'.
struct ReadBack {
    // Empty rows above or between text stay as bare newlines, which is why some expected texts
    // begin with one.
    std::string text; // rows with trailing blanks and trailing empty rows dropped
    // Both stay -1 when no cell is inverted, which is how a test sees that the cursor is off.
    int cursorRow = -1;
    int cursorCol = -1;
};

// Cuts the frame into 8 by 8 cells and looks each one up in the font. px must hold a full frame
// 360 pixels wide, since indexing is unchecked. The text area starts at x 20, y 22, so row 6,
// column 8 has its top left pixel at y 70, x 84, which is index 70 * 360 + 84 = 25284. The 25 rows
// end at y 221, so the last three paper lines are not read.
ReadBack readBack(const std::vector<std::uint8_t>& px) {
    ReadBack out;
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
        std::string line;
        for (int c = 0; c < 40; ++c) {
            // The cell must start at zero because bits are only ever set. Index 1 counts as ink,
            // and the leftmost pixel goes to the top bit, 0x80, to match the font's byte layout.
            C64Glyph cell{};
            for (int gy = 0; gy < 8; ++gy)
                for (int bit = 0; bit < 8; ++bit)
                    if (px[static_cast<std::size_t>((22 + 8 * r + gy) * 360 + 20 + 8 * c + bit)] == 1)
                        cell[static_cast<std::size_t>(gy)] |= static_cast<std::uint8_t>(0x80 >> bit);
            char found = '?';
            for (const auto& [ch, glyph] : c64Font()) {
                C64Glyph inverse;
                // The complement is computed as an int, so the cast cuts it back to one byte: 0x18
                // gives 0xE7. An inverted cell still yields its character, and a solid block is an
                // inverted blank.
                for (std::size_t i = 0; i < 8; ++i)
                    inverse[i] = static_cast<std::uint8_t>(~glyph[i]);
                if (glyph == cell) found = ch;
                if (inverse == cell) {
                    found = ch;
                    out.cursorRow = r;
                    out.cursorCol = c;
                }
            }
            line += found;
        }
        // A cursor block on a blank reads as a space and is trimmed here, so its position survives
        // only in cursorRow and cursorCol.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        rows.push_back(line);
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    for (const auto& r : rows)
        out.text += r + "\n";
    return out;
}

// The last screen of the script with the cursor block on, as looked at in c64-final.png.
constexpr std::uint64_t kFinalFrameHash = 7788677893458223759ull;

// Copies the pixels out so they can be used after the snapshot is gone. With no frame to take, the
// result is empty.
std::vector<std::uint8_t> pixelsOf(DOSScreen& screen) {
    auto frame = screen.snapshotPixelFrame();
    return frame ? *frame->pixels : std::vector<std::uint8_t>();
}

// Map equality also fails on a missing or an extra character, not just on wrong bytes.
TEST(C64Font, BytesMatchThePublishedGlyphs) {
    EXPECT_EQ(c64Font(), kGlyphBytes);
    EXPECT_EQ(c64Font().count('a'), 0u); // no lower case
}

TEST(C64Font, RowRule) {
    // A '#' at position i sets bit 0x80 >> i, and other characters leave it clear: "#x#?...."
    // gives 0x80 + 0x20 = 0xA0. Positions past the eighth are ignored, and short rows count as
    // padded with clear pixels on the right.
    const std::vector<std::pair<const char*, std::uint8_t>> cases = {
        {"#.......", 0x80},   {".......#", 0x01}, {"##..##..", 0xCC}, {"#x#?....", 0xA0},
        {"........##", 0x00}, {"###", 0xE0},      {"", 0x00},
    };
    for (const auto& [row, byte] : cases)
        EXPECT_EQ(c64RowByte(row), byte) << row;
}

// The order matters: index 0 is the paper and index 1 the border and the ink, which readBack and
// the first frame test both depend on.
TEST(C64Font, Palette) {
    const DOSPalette expected = {{66, 66, 231}, {165, 165, 255}};
    EXPECT_EQ(c64Palette(), expected);
}

TEST(C64Session, FirstFrameIsBorderAroundEmptyPaper) {
    Machine m;
    std::optional<DOSPixelFrame> first;
    m.at(25, [&] { first = m.screen.snapshotPixelFrame(); });
    // Escape ends the session just after the snapshot, so the test doesn't play the whole script.
    m.keyAt(30, DOSKey::escape());
    m.logic.shell().executeCommand("BOOT", {"C64"});

    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 360);
    EXPECT_EQ(first->height, 248);
    ASSERT_TRUE(first->aspect);
    EXPECT_DOUBLE_EQ(*first->aspect, 360.0 / 248.0);
    EXPECT_EQ(first->palette, c64Palette());
    const auto& px = *first->pixels;
    // The size must be asserted before the loop, which indexes px unchecked.
    ASSERT_EQ(px.size(), 360u * 248u);
    int paper = 0;
    for (int y = 0; y < 248; ++y)
        for (int x = 0; x < 360; ++x) {
            // The paper covers x 20 to 339 and y 22 to 224, so 320 by 203 pixels. The assertion
            // stops at the first wrong pixel instead of reporting up to 89280 of them.
            const bool inner = x >= 20 && x < 340 && y >= 22 && y < 225;
            const std::uint8_t v = px[static_cast<std::size_t>(y * 360 + x)];
            ASSERT_EQ(v, inner ? 0 : 1) << x << "," << y;
            paper += inner;
        }
    EXPECT_EQ(paper, 320 * 203);
    maybeWritePng(*first, "c64-first");
}

TEST(C64Session, ScriptFramesAtKnownTimes) {
    Machine m;
    std::map<long long, ReadBack> seen;
    std::optional<DOSPixelFrame> last;
    // Script steps last 50 ms here, so the extra 25 ms puts each snapshot in the middle of a step,
    // away from a frame change. The lambda copies t because the loop variable is gone when it
    // runs.
    for (long long t : {2025, 6025, 24025})
        m.at(t, [&, t] { seen[t] = readBack(pixelsOf(m.screen)); });
    // ReadBack keeps only text and cursor, so the whole frame is saved separately for the hash and
    // the PNG.
    m.at(24025, [&] { last = m.screen.snapshotPixelFrame(); });
    m.logic.shell().executeCommand("BOOT", {"C64"});

    EXPECT_EQ(seen[2025].text, "\n    **** COMMODORE 64 BASIC V2 ****\n\n"
                               " 64K RAM SYSTEM  38911 BASIC BYTES FREE\n");
    EXPECT_EQ(seen[2025].cursorRow, -1);

    EXPECT_EQ(seen[6025].text, "\n    **** COMMODORE 64 BASIC V2 ****\n\n"
                               " 64K RAM SYSTEM  38911 BASIC BYTES FREE\n\nREADY.\n10 FOR N\n");
    // "10 FOR N" fills columns 0 to 7 of row 6, so the cursor waits in column 8.
    EXPECT_EQ(seen[6025].cursorRow, 6);
    EXPECT_EQ(seen[6025].cursorCol, 8);

    std::string hello;
    for (int i = 0; i < 10; ++i)
        hello += "HELLO WORLD\n";
    // These are 24 lines, which leaves row 24 for the cursor. READY. was on row 5 in the previous
    // snapshot and is now on row 0, so the screen has scrolled by five rows and the title is gone.
    EXPECT_EQ(seen[24025].text, "READY.\n10 FOR N=1 TO 10\n20 PRINT \"HELLO WORLD\"\n30 NEXT N\nLIST\n"
                                "10 FOR N=1 TO 10\n20 PRINT \"HELLO WORLD\"\n30 NEXT N\n\nREADY.\nRUN\n" +
                                    hello + "\nREADY.\nEXIT\n");
    EXPECT_EQ(seen[24025].cursorRow, 24); // a solid block on the blank last row
    EXPECT_EQ(seen[24025].cursorCol, 0);
    ASSERT_TRUE(last);
    // The hash also covers the border and the exact pixels, which the text comparison can't see.
    EXPECT_EQ(hashOf(*last->pixels), kFinalFrameHash);
    maybeWritePng(*last, "c64-final");

    // A finished script restarts the PC: self-test, menu, DOS.
    EXPECT_FALSE(m.screen.pixelModeActive());
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_NE(m.text().find("DOSKEY installed."), std::string::npos);
    // The script takes 488 * 50 = 24400 ms, and the restart up to DOS accounts for the other 31330
    // ms.
    EXPECT_EQ(m.nowMs(), 24400 + 31330);
}

// The division drops the remainder: warp 5 gives 50 * 5 / 9 = 27 ms a step, and warp 8 gives 100 /
// 9 = 11 ms. Warp 9 is a separate case with no wait, although the formula would give 5 ms.
TEST(C64Session, ScriptLengthFollowsTheWarpFactor) {
    // 488 steps of 50 ms: each lasts max(1, 50 * (10 - warp) / 9) ms, none above warp 8.
    const std::vector<std::pair<int, long long>> cases = {{1, 24400}, {5, 488 * 27}, {8, 488 * 11}, {9, 0}};
    for (const auto& [warp, ms] : cases) {
        Machine m;
        m.logic.runSettings().warpFactor = warp;
        // The session is driven directly instead of through BOOT, so the test enters pixel mode
        // itself, and the measured time holds the script alone without a PC restart.
        m.screen.enterPixelMode(1, 360, 248);
        C64Session session(m.logic.guestContext(), false);
        session.show();
        EXPECT_EQ(m.nowMs(), ms) << "warp " << warp;
        // Without waits the frames still reach the screen.
        if (warp == 9) {
            // Matching the hash of the timed run shows that the last frame does not depend on the
            // step length.
            EXPECT_EQ(hashOf(pixelsOf(m.screen)), kFinalFrameHash);
        }
    }
}

TEST(C64Session, HandStartedIgnoresLettersAndEndsOnEscape) {
    Machine m;
    m.logic.delayInterrupted() = true;  // left over: must not skip the pauses
    m.keyboard.inject(DOSKey::ch('q')); // typed before the start: flushed
    m.keyAt(5010, DOSKey::ch('a'));
    m.keyAt(5020, DOSKey::enter());
    // Starts at a value the check rejects, so the test also fails if the scheduled callback
    // doesn't run.
    std::size_t queuedAfterLetters = 99;
    // By 90 ms after Enter the running session must have taken both keys off the queue without
    // ending.
    m.at(5110, [&] { queuedAfterLetters = m.keyboard.count(); });
    m.keyAt(8010, DOSKey::escape());
    m.logic.shell().executeCommand("BOOT", {"C64"});

    EXPECT_EQ(queuedAfterLetters, 0u);
    EXPECT_GE(m.nowMs(), 8010);
    // Escape may be noticed up to one 50 ms step after it is pressed.
    EXPECT_LE(m.nowMs(), 8060);
    EXPECT_EQ(m.text(), kBanner);
    EXPECT_FALSE(m.screen.pixelModeActive());
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.keyboard.count(), 0u);
    // Ending by hand leaves no interrupt flag and no key behind, and the banner alone shows that
    // DOS came back without a PC restart.
    EXPECT_FALSE(m.logic.delayInterrupted());
}

// In a ghost run a letter is enough to end the session, again within one 50 ms step. The key stays
// queued and the interrupt flag stays set, so code after the session can still see that someone
// stepped in.
TEST(C64Session, GhostRunEndsOnAnyKeyAndLeavesIt) {
    Machine m;
    m.ghost();
    m.keyAt(5010, DOSKey::ch('x'));
    m.logic.shell().executeCommand("BOOT", {"C64"});

    EXPECT_LE(m.nowMs(), 5060);
    EXPECT_EQ(m.text(), kBanner); // no PC restart
    EXPECT_TRUE(m.logic.delayInterrupted());
    // Asserted first, so the key is read only when exactly one is waiting.
    ASSERT_EQ(m.keyboard.count(), 1u);
    EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('x'));
}

TEST(C64Session, GhostTypesBootC64AndALeftAloneRunRestartsThePC) {
    Machine m;
    m.ghost();
    std::string shown;
    bool pixels = false;
    m.at(15000, [&] {
        pixels = m.screen.pixelModeActive();
        shown = readBack(pixelsOf(m.screen)).text;
    });
    // Starts the guest through auto mode instead of calling BOOT directly. No key is injected, so
    // the script runs to its end and the PC restarts.
    m.logic.autoMode()->runGuest(*AutoGuests::fromId(m.logic.guests(), "c64"));

    EXPECT_TRUE(pixels);
    // Searches for a part of the screen instead of comparing it whole, so the check doesn't depend
    // on how far the script has got at 15000 ms.
    EXPECT_NE(shown.find("READY.\n10 FOR N=1 TO 10\n20 PRINT \"HELLO WORLD\"\n"), std::string::npos) << shown;
    EXPECT_FALSE(m.screen.pixelModeActive());
    EXPECT_NE(m.text().find("DOSKEY installed."), std::string::npos);
    EXPECT_FALSE(m.logic.delayInterrupted());
}

TEST(C64Session, StopRequestLeavesTheTextScreenAlone) {
    for (bool ghost : {false, true}) {
        Machine m;
        if (ghost) m.ghost();
        m.screen.write("BEFORE");
        // The stop comes from a scheduled action while the script is still running, once for a
        // hand started run and once for a ghost run.
        m.at(5010, [&] { m.logic.stop(); });
        m.logic.shell().executeCommand("BOOT", {"C64"});

        EXPECT_LE(m.nowMs(), 5010 + 200 + 90) << ghost; // stop()'s own 200 ms, then at once
        // The earlier text is still there with no banner after it, so a stop neither clears the
        // screen nor restarts DOS, unlike the Escape and key press endings.
        EXPECT_EQ(m.text(), "BEFORE\n") << ghost;
        EXPECT_FALSE(m.screen.pixelModeActive()) << ghost;
        EXPECT_TRUE(m.screen.cursorVisible()) << ghost;
    }
}

} // namespace
