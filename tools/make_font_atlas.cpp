// SPDX-License-Identifier: GPL-2.0-or-later
// Build-time tool: turns an 8x16 PSF1 console font (gzip-compressed, glyphs in code page 437
// order) into the 128x256 font atlas: a 16x16 grid of 8x16 cells, glyph i at column i mod 16,
// row i div 16; set pixels opaque white, everything else fully transparent.
//
//   make_font_atlas <font.psf.gz> <atlas.png>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Inflates the whole font into memory, checks its header and size, checks the glyph order when the
// font carries a Unicode table, and only then paints the atlas in an RGBA buffer and writes it as
// PNG. The checks come first because the drawing loop indexes the font bytes without bounds tests
// of its own. Wrong usage exits with 2 and every reported failure with 1, so a build step can stop
// on either.
constexpr int kGlyphs = 256;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kAtlasWidth = 16 * kCellWidth;
constexpr int kAtlasHeight = 16 * kCellHeight;

bool readGzip(const char* path, std::vector<std::uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    std::uint8_t chunk[16384];
    int n;
    while ((n = gzread(f, chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // gzread gives 0 at the end of the data and a negative value on an error, so a damaged stream
    // fails here even though `out` already holds the part that was read.
    const bool ok = n == 0;
    gzclose(f);
    return ok;
}

// The PSF1 Unicode table: for each glyph, the code points it stands for.
std::vector<std::vector<std::uint32_t>> unicodeTable(const std::vector<std::uint8_t>& font,
                                                     std::size_t offset, int glyphCount) {
    std::vector<std::vector<std::uint32_t>> table(glyphCount);
    int glyph = 0;
    // Entries are 16-bit little-endian, so a lone trailing byte is ignored. 0xFFFF closes a
    // glyph's list; 0xFFFE is skipped, and the code points after it join the same list.
    for (std::size_t i = offset; i + 1 < font.size() && glyph < glyphCount; i += 2) {
        const std::uint32_t v = font[i] | (font[i + 1] << 8);
        if (v == 0xFFFF)
            ++glyph;
        else if (v != 0xFFFE)
            table[glyph].push_back(v);
    }
    return table;
}

bool mapsTo(const std::vector<std::vector<std::uint32_t>>& table, int glyph, std::uint32_t cp) {
    for (auto v : table[glyph])
        if (v == cp) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <font.psf.gz> <atlas.png>\n", argv[0]);
        return 2;
    }
    std::vector<std::uint8_t> font;
    if (!readGzip(argv[1], font)) {
        std::fprintf(stderr, "make_font_atlas: cannot read %s (install console-data)\n", argv[1]);
        return 1;
    }
    if (font.size() < 4 || font[0] != 0x36 || font[1] != 0x04) {
        std::fprintf(stderr, "make_font_atlas: %s is not a PSF1 font\n", argv[1]);
        return 1;
    }
    const int mode = font[2];
    const int charSize = font[3];
    // Only the first 256 glyphs are drawn, but the full count is needed to check the size and find
    // the table: with 256 glyphs it starts at byte 4 + 256 * 16 = 4100.
    const int glyphCount = (mode & 0x01) ? 512 : 256;
    if (charSize != kCellHeight || font.size() < 4 + static_cast<std::size_t>(glyphCount) * charSize) {
        std::fprintf(stderr, "make_font_atlas: %s is not a complete 8x16 font\n", argv[1]);
        return 1;
    }
    // A font in another order would put wrong glyphs on the screen; refuse it rather than guess.
    if (mode & 0x02) {
        const auto table =
            unicodeTable(font, 4 + static_cast<std::size_t>(glyphCount) * charSize, glyphCount);
        // A sample of positions across the code page; a single mismatch rejects the font.
        const struct {
            int glyph;
            std::uint32_t cp;
        } anchors[] = {{0x01, 0x263A}, {0x41, 'A'},    {0x7F, 0x2302}, {0x81, 0x00FC},
                       {0xB0, 0x2591}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF}};
        for (const auto& a : anchors) {
            if (!mapsTo(table, a.glyph, a.cp)) {
                std::fprintf(stderr,
                             "make_font_atlas: glyph 0x%02X is not U+%04X: not in code page 437 order\n",
                             a.glyph, a.cp);
                return 1;
            }
        }
    }

    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight * 4, 0);
    for (int g = 0; g < kGlyphs; ++g) {
        const std::uint8_t* rows = font.data() + 4 + static_cast<std::size_t>(g) * charSize;
        const int x0 = (g % 16) * kCellWidth;
        const int y0 = (g / 16) * kCellHeight;
        for (int r = 0; r < kCellHeight; ++r) {
            for (int c = 0; c < kCellWidth; ++c) {
                // The high bit of a row byte is the leftmost pixel.
                if (!(rows[r] & (0x80 >> c))) continue;
                // Glyph 65 has x0 = 8 and y0 = 64, so its top left pixel starts at byte (64 * 128
                // + 8) * 4 = 32800.
                std::uint8_t* p =
                    rgba.data() + ((static_cast<std::size_t>(y0 + r) * kAtlasWidth) + x0 + c) * 4;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kAtlasWidth;
    image.height = kAtlasHeight;
    image.format = PNG_FORMAT_RGBA;
    // The row stride is 128 * 4 = 512 bytes, with no padding between rows.
    if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), kAtlasWidth * 4, nullptr)) {
        std::fprintf(stderr, "make_font_atlas: cannot write %s: %s\n", argv[2], image.message);
        return 1;
    }
    return 0;
}
