// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include <array>
#include <cstdio>
#include <string>

#include "DOSView.hpp"

namespace {

// Made-up glyphs that differ per code and row; 0 and 200 are missing, as after a failed load.
DOSGlyphMasks testMasks() {
    DOSGlyphMasks masks{};
    for (int code = 1; code < 256; ++code) {
        if (code == 200) continue;
        DOSGlyphMask m{};
        // The cast keeps the low eight bits. Code 65 gives 2405 + 128 = 2533, stored as 229, in
        // row 0, and 2416, stored as 112, in row 1. The text checksums below depend on this
        // formula.
        for (int row = 0; row < 16; ++row)
            m[row] = static_cast<std::uint8_t>(code * 37 + row * 11 + (row == 0 ? 0x80 : 0));
        masks[code] = m;
    }
    return masks;
}

// Each byte is mixed in by XOR and then by a multiplication that wraps modulo 2^64. The start
// value, the multiplier and the order of the two steps are baked into the checksums of both
// GoldenPictures tests, so changing one of them invalidates those strings.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char buf[20];
    // Leading zeros keep the text at sixteen digits, as in the literals it is compared with; the
    // terminator makes 17 of the 20 bytes.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Four bytes to a pixel, row after row: at 640 wide, (7, 1) starts at byte (640 + 7) * 4 = 2588.
// The range is not checked, so callers must keep x and y inside the picture.
std::array<std::uint8_t, 4> px(const RGBAImage& img, int x, int y) {
    const std::uint8_t* p = img.data.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using RGBA = std::array<std::uint8_t, 4>;
constexpr RGBA kBlack{0, 0, 0, 255}, kBlue{0, 0, 170, 255}, kWhite{255, 255, 255, 255},
    kCyan{0, 170, 170, 255}, kYellow{255, 255, 85, 255}, kRed{170, 0, 0, 255};

// The fixed screen of the golden pictures: text in several colours, a blank, a missing glyph,
// and the cursor on the last cell.
DOSTextSnapshot fixedScreen(DOSTextMode mode) {
    DOSScreen s;
    s.textmode(mode);
    s.writeln();
    s.writeln("Microsoft(R) MS-DOS(R) Version 4.0");
    s.textcolor(14);
    s.textbackground(1);
    s.write(std::string("Box \xC9\xCD\xBB \xC8\xCD\xBC and \xC8", 12));
    s.textcolor(15);
    s.textbackground(4);
    s.gotoxy(1, 20);
    // Steps of five give 52 characters, too many for one 40-column row, and they include 200, the
    // code without a glyph.
    for (int c = 0; c < 256; c += 5)
        s.write(std::string(1, static_cast<char>(c ? c : 1)));
    s.textcolor(7);
    s.textbackground(0);
    s.gotoxy(s.columns(), 25);
    return s.snapshot();
}

// Each mode is drawn with the cursor on and off, so a change confined to the cursor bar breaks
// only the cases with the cursor on. The height stays 400, 25 rows of 16 lines, while the width
// follows the columns at 8 pixels each.
TEST(TextRenderer, GoldenPictures) {
    const auto masks = testMasks();
    struct Case {
        DOSTextMode mode;
        bool cursorOn;
        int width;
        const char* checksum;
    };
    const Case cases[] = {
        {DOSTextMode::co80, true, 640, "b9fa23ab5342d4a6"},
        {DOSTextMode::co80, false, 640, "b5267b2f20893fc6"},
        {DOSTextMode::co40, true, 320, "cd64592de364cc96"},
        {DOSTextMode::co40, false, 320, "46944266aba37eb6"},
    };
    for (const auto& c : cases) {
        auto img = DOSView::renderTextFrame(fixedScreen(c.mode), masks, c.cursorOn);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, 400);
        EXPECT_EQ(hex(fnv1a(img->data)), c.checksum)
            << (c.mode == DOSTextMode::co80 ? "80" : "40") << " columns, cursor " << c.cursorOn;
    }
}

TEST(TextRenderer, CellsGlyphsAndCursorLandOnTheirPixels) {
    DOSGlyphMasks masks{};
    masks['A'] = DOSGlyphMask{0x80, 0x01};             // leftmost pixel of row 0, rightmost of row 1
    masks[' '] = DOSGlyphMask{0xFF, 0xFF, 0xFF, 0xFF}; // a space never draws its glyph
    DOSScreen s;
    s.textcolor(15);
    s.textbackground(1);
    s.write("A ");
    s.putChar(0xDB, 80, 25, 14, 4); // no glyph in this font: only the background
    s.gotoxy(80, 25);
    auto img = DOSView::renderTextFrame(s.snapshot(), masks, true);
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 0, 0), kWhite);
    EXPECT_EQ(px(*img, 1, 0), kBlue);
    EXPECT_EQ(px(*img, 7, 1), kWhite);
    EXPECT_EQ(px(*img, 0, 1), kBlue);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(px(*img, 8 + 3, y), kBlue) << "space row " << y;
    EXPECT_EQ(px(*img, 16, 0), kBlack); // untouched cells: grey on black
    // The cursor bar: the bottom fifth of the last cell, (632, 396.8) to (640, 400), in its
    // cell's foreground colour.
    for (int x = 632; x < 640; ++x) {
        // Row 396 is covered only from 396.8 down, so it must keep the background unblended; rows
        // 397 to 399 are covered in full.
        EXPECT_EQ(px(*img, x, 396), kRed) << x;
        for (int y = 397; y < 400; ++y)
            EXPECT_EQ(px(*img, x, y), kYellow) << x << "," << y;
    }
    EXPECT_EQ(px(*img, 631, 399), kBlack);
}

// Cursor positions count from 1, so 0, column 81 and row 26 lie just outside the grid. Comparing
// whole pictures also catches a bar drawn in some other cell.
TEST(TextRenderer, CursorOffTheGridDrawsNoBar) {
    for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {5, 26}, {5, 0}}) {
        DOSTextSnapshot text;
        text.cursorX = x;
        text.cursorY = y;
        auto on = DOSView::renderTextFrame(text, {}, true);
        auto off = DOSView::renderTextFrame(text, {}, false);
        ASSERT_TRUE(on && off);
        EXPECT_EQ(on->data, off->data) << x << "," << y;
    }
    DOSTextSnapshot hidden;
    hidden.cursorVisible = false;
    EXPECT_EQ(DOSView::renderTextFrame(hidden, {}, true)->data,
              DOSView::renderTextFrame(hidden, {}, false)->data);
}

// The snapshot claims 200 columns but a row holds 80 cells, so the width is held at 80 * 8 = 640.
// The cursor at 150 is inside the claimed width yet outside the row.
TEST(TextRenderer, ColumnCountBeyondTheRowReadsOnlyTheRow) {
    DOSTextSnapshot text;
    text.cells[24][79] = DOSCell{' ', 15, 1};
    text.columns = 200;
    text.cursorX = 150;
    auto img = DOSView::renderTextFrame(text, testMasks(), true);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 640);
    EXPECT_EQ(px(*img, 639, 399), kBlue);
    for (int columns : {0, -3}) {
        text.columns = columns;
        EXPECT_FALSE(DOSView::renderTextFrame(text, testMasks(), true)) << columns;
    }
}

TEST(TextRenderer, ReadsTheScreenItIsGiven) {
    DOSScreen s;
    DOSFont font;
    s.textbackground(3);
    s.clrscr();
    auto img = DOSView::renderTextFrame(s, font, false);
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 320, 200), kCyan);
}

// The bytes wrap at 256, and i / 320 adds one more for each 320-pixel row: index 320 gives 2240 +
// 1, stored as 193. Sizes must not be negative, since the conversion to std::size_t would ask for
// a huge buffer.
DOSPixelFrame frame(int w, int h, std::optional<DOSPalette> palette = {}) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    DOSPixelFrame f;
    f.pixels = pixels;
    f.width = w;
    f.height = h;
    f.palette = std::move(palette);
    return f;
}

// Values wrap in the casts: entry 255 is (255, 0, 253), as 765 - 512 = 253, and entry 256 equals
// entry 0.
DOSPalette rampPalette(int entries) {
    DOSPalette p;
    for (int i = 0; i < entries; ++i)
        p.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                     static_cast<std::uint8_t>(i * 3)});
    return p;
}

TEST(PixelConversion, GoldenPictures) {
    auto plain = DOSView::makePixelImage(frame(320, 200));
    auto painted = DOSView::makePixelImage(frame(320, 200, rampPalette(256)));
    ASSERT_TRUE(plain && painted);
    EXPECT_EQ(plain->width, 320);
    EXPECT_EQ(plain->height, 200);
    EXPECT_EQ(hex(fnv1a(plain->data)), "cdf7de9f502fcf03");
    EXPECT_EQ(hex(fnv1a(painted->data)), "30f1be267b01c683");
}

TEST(PixelConversion, PaletteReplacesOnlyItsEntries) {
    DOSPixelFrame f = frame(4, 1);
    f.pixels = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{17, 2, 3, 255});
    auto plain = DOSView::makePixelImage(f);
    ASSERT_TRUE(plain);
    EXPECT_EQ(px(*plain, 0, 0), kBlue); // index 17 is colour 1 again
    EXPECT_EQ(px(*plain, 3, 0), kWhite);

    // Three entries replace indices 0 to 2 and nothing else. Index 17 stays blue although entry 1
    // is now (40, 50, 60): a replaced entry is not repeated every sixteen.
    f.palette = DOSPalette{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    auto three = DOSView::makePixelImage(f);
    ASSERT_TRUE(three);
    EXPECT_EQ(px(*three, 1, 0), (RGBA{70, 80, 90, 255}));
    EXPECT_EQ(px(*three, 2, 0), kCyan); // entry 3 keeps its text colour
    EXPECT_EQ(px(*three, 0, 0), kBlue);

    f.palette = rampPalette(300); // only the first 256 count
    auto many = DOSView::makePixelImage(f);
    ASSERT_TRUE(many);
    EXPECT_EQ(px(*many, 3, 0), (RGBA{255, 0, 253, 255}));
}

TEST(PixelConversion, EmptyOrShortFramesGiveNoPicture) {
    EXPECT_FALSE(DOSView::makePixelImage(frame(0, 200)));
    // The height is changed after the frame is built because frame() cannot allocate a negative
    // size.
    DOSPixelFrame negative = frame(320, 200);
    negative.height = -1;
    EXPECT_FALSE(DOSView::makePixelImage(negative));
    // 201 rows of 320 need 64320 bytes and the buffer has 64000, so reading them would run past
    // its end.
    DOSPixelFrame shortFrame = frame(320, 200);
    shortFrame.height = 201;
    EXPECT_FALSE(DOSView::makePixelImage(shortFrame));
    DOSPixelFrame none = frame(2, 2);
    none.pixels.reset();
    EXPECT_FALSE(DOSView::makePixelImage(none));
}

// Each entry packs red in the lowest byte, then green, blue and alpha, so on a little-endian
// machine its bytes lie in memory as R, G, B, A.
TEST(PixelConversion, DefaultTableRepeatsTheTextColours) {
    const auto& table = DOSView::paletteRGBA();
    EXPECT_EQ(table[0], 0xFF000000u);
    EXPECT_EQ(table[1], 0xFFAA0000u); // blue in the third byte
    EXPECT_EQ(table[6], 0xFF0055AAu); // brown: 170, 85, 0
    EXPECT_EQ(table[255], 0xFFFFFFFFu);
    for (int i = 16; i < 256; ++i)
        EXPECT_EQ(table[i], table[i % 16]) << i;
}

// Without an aspect the ratio is 1.6. For 2560 by 1440 the height limits: 1440 * 1.6 = 2304 wide,
// and half of the 256 left over is x = 128. For 1000 by 1000 the width limits: 625 high, with
// 187.5 floored to y = 187.
TEST(ContentRect, LargestCentredRectangleOfTheRatio) {
    struct Case {
        double w, h;
        std::optional<double> aspect;
        ViewRect expected;
    };
    const Case cases[] = {
        {1440, 900, std::nullopt, {0, 0, 1440, 900}},
        {1920, 1200, std::nullopt, {0, 0, 1920, 1200}},
        {2560, 1440, std::nullopt, {128, 0, 2304, 1440}},
        {1920, 1080, std::nullopt, {96, 0, 1728, 1080}},
        {2560, 1440, 4.0 / 3.0, {320, 0, 1920, 1440}},
        {1440, 900, 4.0 / 3.0, {120, 0, 1200, 900}},
        {1000, 1000, std::nullopt, {0, 187, 1000, 625}},
        {1001, 1000, 2.0, {0, 249, 1001, 500.5}}, // only the origin is floored
        {1366, 768, 1.6, {68, 0, 1228.8, 768}},
    };
    for (const auto& c : cases) {
        const ViewRect r = DOSView::contentRect(c.w, c.h, c.aspect);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        // Ratios such as 1.6 and 4 / 3 have no exact binary form, so the sizes get a tolerance;
        // the floored origins are whole numbers and need none.
        EXPECT_NEAR(r.width, c.expected.width, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(r.height, c.expected.height, 1e-9) << c.w << "x" << c.h;
    }
}

// 1920 by 1080 has 43.2 pixels to a row, cut to 43. The height is then 43 * 25 = 1075 and the
// width 1075 * 1.6 = 1720, and the leftovers of 200 and 5 are halved and floored to x = 100 and y
// = 2.
TEST(DOSViewContent, TextRowsAreWholeDevicePixelsAtTheRatioOfTheScreen) {
    struct Case {
        double w, h;
        ViewRect expected;
    };
    const Case cases[] = {
        {1920, 1200, {0, 0, 1920, 1200}},   // 48 to a row already: as it was
        {1920, 1080, {100, 2, 1720, 1075}}, // 43.2 to a row: 43
        {1366, 768, {83, 9, 1200, 750}},    {3840, 2160, {200, 5, 3440, 2150}},
        {1000, 1000, {0, 187, 1000, 625}}, // narrower than the ratio: 25 to a row
        {1001, 1000, {0, 187, 1000, 625}}, // 625.6 high: 625
        {20, 10, {2, 0, 16, 10}},          // too small for a whole row: the content rectangle
    };
    for (const auto& c : cases) {
        const ViewRect r = DOSView::textRect(c.w, c.h);
        EXPECT_EQ(r, c.expected) << c.w << "x" << c.h << ": " << r.x << "," << r.y << " " << r.width << "x"
                                 << r.height;
        if (r.height >= 25) {
            EXPECT_EQ(std::fmod(r.height, 25), 0) << c.w << "x" << c.h;
        }
    }
}

} // namespace
