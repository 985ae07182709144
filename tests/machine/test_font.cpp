// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DOSColors.hpp"
#include "DOSFont.hpp"
#include "ResourceBundle.hpp"

namespace {

namespace fs = std::filesystem;

// Pixels are four bytes, red, green, blue and alpha, so alpha sits at index 3 and at every fourth
// byte after it.
RGBAImage atlasOfAlpha(std::uint8_t alpha) {
    RGBAImage atlas(DOSFont::kAtlasWidth, DOSFont::kAtlasHeight);
    for (std::size_t i = 3; i < atlas.data.size(); i += 4)
        atlas.data[i] = alpha;
    return atlas;
}

// The process id in the name keeps test runs that execute at the same time from overwriting each
// other's files.
fs::path tempFile(const std::string& name) {
    return fs::temp_directory_path() / ("pelmora-font-" + std::to_string(::getpid()) + "-" + name);
}

// Uses libpng's simplified interface, which requires the version field to be set before the call.
// The row length passed is width times 4 because the pixels are RGBA bytes. A failed write is
// recorded, but the path is still returned.
fs::path writePng(const RGBAImage& image, const std::string& name) {
    const auto path = tempFile(name);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    EXPECT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, image.data.data(), image.width * 4, nullptr));
    return path;
}

// Leaves out alpha so that the result can be compared directly with DOSColors::bytes.
std::array<std::uint8_t, 3> pixelAt(RGBAImage& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

TEST(FontAtlas, TheBundleAtlasIsTheGridOfTheConsoleFont) {
    const auto path = ResourceBundle::resource("cp437_8x16", "png");
    ASSERT_TRUE(path) << "the build writes the atlas into the bundle";
    const auto atlas = DOSFont::readAtlas(*path);
    ASSERT_TRUE(atlas);
    // 16 columns of 8 pixels by 16 rows of 16 pixels hold the 256 glyphs. Code 65 is therefore in
    // column 1 and row 4, at x = 8 and y = 64.
    EXPECT_EQ(atlas->width, 128);
    EXPECT_EQ(atlas->height, 256);
    for (std::size_t i = 3; i < atlas->data.size(); i += 4)
        ASSERT_TRUE(atlas->data[i] == 0 || atlas->data[i] == 255) << "alpha is coverage, on or off";
    // "A": the apex of the letter in row 2 of the cell at x = 8, y = 64.
    EXPECT_EQ(atlas->data[((64 + 2) * 128 + 8 + 3) * 4 + 3], 255);
    // The pixel to the left of the apex is clear, so an atlas shifted by one pixel would fail
    // here.
    EXPECT_EQ(atlas->data[((64 + 2) * 128 + 8 + 2) * 4 + 3], 0);
}

TEST(FontAtlas, GlyphBitsHoldTheBlockTheBlanksAndTheLetterA) {
    // Each glyph takes 16 bytes, one per pixel row, so row r of glyph g is byte g * 16 + r.
    const auto& bits = DOSFont::glyphBits();
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(bits[219 * 16 + r], 0xFF) << "full block row " << r;
        EXPECT_EQ(bits[0 * 16 + r], 0) << "glyph 0 row " << r;
        EXPECT_EQ(bits[32 * 16 + r], 0) << "blank row " << r;
    }
    // Bit 7 is the leftmost pixel. Row 2 is 0x10, binary 00010000, which sets column 3 alone.
    const std::uint8_t letterA[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                      0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(bits[1040 + r], letterA[r]) << "row " << r;
    // Compares addresses: a second call must return the same table, not an equal copy.
    EXPECT_EQ(&DOSFont::glyphBits(), &bits); // built once
}

TEST(FontAtlas, MasksOfAFontMatchTheProcessTable) {
    DOSFont font;
    const auto& bits = DOSFont::glyphBits();
    for (int g = 0; g < 256; ++g) {
        // The mask has to be present before the inner loop dereferences it.
        ASSERT_TRUE(font.glyphMasks()[g]) << g;
        for (int r = 0; r < 16; ++r)
            ASSERT_EQ((*font.glyphMasks()[g])[r], bits[16 * g + r]) << g << " " << r;
    }
}

TEST(FontAtlas, GlyphBitsFromFollowOnlyTheAlphaThreshold) {
    // The values 127 and 128 sit on either side of the threshold: a pixel counts as set from 128
    // upwards.
    const struct { std::uint8_t alpha, want; } cases[] = {{0, 0x00}, {127, 0x00}, {128, 0xFF}, {255, 0xFF}};
    for (const auto& c : cases) {
        const auto bits = DOSFont::glyphBitsFrom(atlasOfAlpha(c.alpha)); // colour bytes stay black
        for (std::uint8_t b : bits)
            ASSERT_EQ(b, c.want) << "alpha " << int(c.alpha);
    }
    // Glyph 65's cell starts at x = 8, y = 64; its table entry at byte 1040, bit 7 leftmost.
    RGBAImage atlas = atlasOfAlpha(0);
    // Marks opposite corners of the cell. The top left pixel must become bit 7 of the first byte,
    // 0x80, and the bottom right one bit 0 of the last byte, 0x01.
    atlas.pixel(8, 64)[3] = 255;
    atlas.pixel(15, 79)[3] = 200;
    const auto bits = DOSFont::glyphBitsFrom(atlas);
    EXPECT_EQ(bits[1040], 0x80);
    EXPECT_EQ(bits[1040 + 15], 0x01);
    // Counting the bits of the whole table shows that no other glyph picked up a stray pixel.
    int set = 0;
    for (std::uint8_t b : bits)
        set += __builtin_popcount(b);
    EXPECT_EQ(set, 2);
    // A smaller picture leaves the glyphs outside it clear instead of reading past it.
    const auto small = DOSFont::glyphBitsFrom(RGBAImage(8, 16));
    EXPECT_EQ(small[0], 0);
}

TEST(FontAtlas, WithoutAnAtlasTheMasksAreEmptyAndTheFailureIsPrintedOnce) {
    const auto notPng = tempFile("not.png");
    // The temporary stream closes the file at the end of this statement, so the text is on disk
    // before a font tries to read it.
    std::ofstream(notPng) << "no picture here";
    // Three ways to have no atlas: no path at all, a file that is not a PNG, and a path where no
    // file exists.
    for (const std::optional<fs::path>& atlas : {std::optional<fs::path>(), std::optional<fs::path>(notPng),
                                                 std::optional<fs::path>(tempFile("missing.png"))}) {
        // Capturing starts before the constructor because the message is printed there. The exact
        // comparison also fails if the message appears twice.
        testing::internal::CaptureStdout();
        DOSFont font(atlas);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: Could not load cp437_8x16.png from bundle\n");
        for (const auto& m : font.glyphMasks())
            EXPECT_FALSE(m);
        EXPECT_FALSE(font.atlasImage());
        RGBAImage cell(8, 16);
        font.drawGlyph('A', 15, 1, 0, 0, 8, 16, cell);
        // With an atlas this pixel would be the apex of the letter, in colour 15.
        EXPECT_EQ(pixelAt(cell, 3, 2), DOSColors::bytes(1)); // background only
    }
    fs::remove(notPng);
}

TEST(FontDraw, PaintsTheBackgroundThenTheGlyphInTheForeground) {
    DOSFont font;
    RGBAImage image(16, 16);
    // The arguments are glyph, foreground, background, x, y, width, height and target image.
    font.drawGlyph('A', 15, 1, 8, 0, 8, 16, image);
    EXPECT_EQ(pixelAt(image, 8 + 3, 2), DOSColors::bytes(15));
    EXPECT_EQ(pixelAt(image, 8 + 2, 2), DOSColors::bytes(1));
    EXPECT_EQ(pixelAt(image, 8, 0), DOSColors::bytes(1));
    EXPECT_EQ(image.pixel(8, 0)[3], 255);
    EXPECT_EQ(image.pixel(7, 0)[3], 0) << "nothing outside the cell";
    // Colours use their low four bits.
    font.drawGlyph(219, 0x1C, 0xF2, 0, 0, 8, 16, image);
    // 0x1C has the low four bits 1100, which is 12. The full block covers the cell, so the
    // background does not show.
    EXPECT_EQ(pixelAt(image, 0, 0), DOSColors::bytes(12));
}

TEST(FontDraw, StretchesTheGlyphOverTheCellAndClipsAtTheEdges) {
    DOSFont font;
    RGBAImage image(16, 32);
    font.drawGlyph('A', 14, 0, 0, 0, 16, 32, image);
    // Row 2 of "A" has only column 3 set: pixels 6 and 7 of rows 4 and 5 at twice the size.
    for (int y : {4, 5})
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixelAt(image, x, y), DOSColors::bytes(x == 6 || x == 7 ? 14 : 0)) << x << "," << y;
    RGBAImage small(4, 4);
    // The cell reaches from -3.5 to 4.5 across and from -7.25 to 8.75 down, so it covers the whole
    // 4 by 4 picture while most of it lies outside.
    font.drawGlyph(219, 15, 0, -3.5, -7.25, 8, 16, small); // mostly outside: only what fits is drawn
    EXPECT_EQ(pixelAt(small, 3, 3), DOSColors::bytes(15));
    font.drawGlyph(219, 15, 0, 0, 0, 0, 16, small); // an empty cell draws nothing
}

TEST(FontDraw, ABlankCellShowsOnlyItsBackgroundWhateverTheAtlasHolds) {
    const auto path = writePng(atlasOfAlpha(255), "solid.png"); // every cell solid, 32 included
    DOSFont font(path);
    // The file can go before anything is drawn, since the font works from the atlas it has already
    // loaded.
    fs::remove(path);
    RGBAImage image(8, 16);
    // Code 32 skips its glyph, so the cell stays in colour 4 although the atlas has solid pixels
    // there.
    font.drawGlyph(32, 15, 4, 0, 0, 8, 16, image);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixelAt(image, x, y), DOSColors::bytes(4));
    // Code 0 gets no such exception. It looks blank with the normal atlas only because its glyph
    // is empty there.
    font.drawGlyph(0, 15, 4, 0, 0, 8, 16, image); // glyph 0 of this atlas is solid
    EXPECT_EQ(pixelAt(image, 0, 0), DOSColors::bytes(15));
}

} // namespace
