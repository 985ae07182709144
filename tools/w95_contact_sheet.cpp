// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a contact sheet of the Windows 95 guest's font and sprites as a PNG for review, and
// with --picture the bundle's pictures as PNGs:
//   w95_contact_sheet sheet.png [--picture <bundle dir> <out dir>]
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windows95/W95Graphics.hpp"

namespace {

// Expands each palette index to three RGB bytes and repeats it zoom times both ways, one row at a
// time. The caller must pass at least w * h indices, each below the palette's size, since neither
// is checked here.
bool writePng(const std::filesystem::path& path, int w, int h, const std::vector<std::uint8_t>& indices,
              const std::vector<std::array<std::uint8_t, 3>>& palette, int zoom) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any later png_ call releases the
    // structs, closes the file and returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w * zoom, h * zoom, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w * zoom * 3));
    for (int y = 0; y < h * zoom; ++y) {
        for (int x = 0; x < w * zoom; ++x) {
            // Integer division repeats source pixels: at zoom 2 and w 640, output (5, 3) reads
            // column 2 of row 1, index 642.
            const auto& c = palette[indices[static_cast<std::size_t>((y / zoom) * w + x / zoom)]];
            for (int k = 0; k < 3; ++k)
                row[static_cast<std::size_t>(x * 3 + k)] = c[static_cast<std::size_t>(k)];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides success too.
    return std::fclose(file) == 0;
}

void sheet(W95Canvas& c) {
    c.fill({0, 0, 640, 480}, 7);
    c.text("Font, regular, bold and doubled:", 8, 6, 4, true);
    std::string all;
    for (const W95Glyph& g : w95FontArt())
        all.push_back(static_cast<char>(g.ch));
    // The glyphs are split over two lines at 48. The font needs at least that many, because
    // substr(48) throws on a shorter string.
    c.text(all.substr(0, 48), 8, 24, 0);
    c.text(all.substr(48), 8, 38, 0);
    c.text(all.substr(0, 48), 8, 56, 0, true);
    c.text(all.substr(48), 8, 70, 0, true);
    c.text("The quick brown fox jumps over the lazy dog. 3\xBD Floppy (A:)", 8, 88, 0, false, 2);
    int x = 8, y = 126;
    for (const W95SpriteRows& art : w95SpriteArt()) {
        const W95Sprite& s = W95Art::get(art.name);
        // x steps by 78 from 8, so the eighth tile sits at 554 and a ninth at 632 would pass the
        // edge and wraps. Five rows of eight fit before the tiles reach the controls at y 440.
        if (x + 72 > 640) {
            x = 8;
            y += 62;
        }
        c.fill({x, y, 36, 36}, 6);
        c.blit(s, x + 2, y + 2);
        c.text(std::string(art.name).substr(0, 13), x, y + 39, 0);
        x += 78;
    }
    c.raised({8, 440, 75, 23}, true);
    // Between them the three buttons switch on each of the four flags once.
    c.button("OK", {96, 440, 75, 23}, true, false, true, false);
    c.button("Cancel", {180, 440, 75, 23}, false, true, false, false);
    c.button("Help", {264, 440, 75, 23}, false, false, false, true);
    c.caption({350, 440, 280, 18}, "Caption", "folder16", true, {"min", "max", "close"});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: w95_contact_sheet sheet.png [--picture <bundle dir> <out dir>]\n");
        return 2;
    }
    W95Canvas c;
    sheet(c);
    if (!writePng(argv[1], 640, 480, c.px, w95Palette(), 2)) return 1;
    if (argc == 5) {
        for (const char* name : {"start", "shutdown", "safe"}) {
            std::ifstream in(std::filesystem::path(argv[3]) / (std::string("win95_") + name + ".bin"),
                             std::ios::binary);
            // A file that can't be opened gives an empty vector here, and the outcome then rests
            // on decode.
            const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
            const auto picture = W95Picture::decode(data);
            // The first failure ends the run with 1 and leaves the PNGs already written. The
            // output folder must exist, as fopen creates none.
            if (!picture || !writePng(std::filesystem::path(argv[4]) / (std::string(name) + ".png"), 640, 480,
                                      picture->pixels, picture->palette, 1))
                return 1;
        }
    }
    return 0;
}
