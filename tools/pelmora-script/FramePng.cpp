// SPDX-License-Identifier: GPL-2.0-or-later
#include "FramePng.hpp"

#include <png.h>

#include <cstdio>
#include <vector>

#include "DOSColors.hpp"

namespace {

// Rows of `width` RGB pixels, top to bottom.
bool writeRgbPng(const std::vector<png_byte>& rgb, int width, int height, const std::filesystem::path& path) {
    // Opening with "wb" empties an existing file, so a later failure does not bring the old
    // picture back.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Changed after setjmp and read after a possible longjmp; without volatile its value would
    // then be indeterminate.
    volatile bool ok = false;
    // A libpng error in the block jumps back here with a non-zero result, which skips the block
    // and leaves ok false.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows are packed, width * 3 bytes each, with no padding.
        for (int y = 0; y < height; ++y)
            png_write_row(png, &rgb[static_cast<std::size_t>(y) * width * 3]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is false, and a failed final
    // flush counts as an error.
    return std::fclose(file) == 0 && ok;
}

} // namespace

// Turns each palette index into three bytes. The size check comes first because the loop trusts
// the pixel count to fit the rgb buffer.
bool writeFramePng(const DOSPixelFrame& frame, const std::filesystem::path& path) {
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 ||
        frame.pixels->size() !=
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        return false;
    std::vector<png_byte> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
    for (std::size_t i = 0; i < frame.pixels->size(); ++i) {
        const std::uint8_t index = (*frame.pixels)[i];
        // Stays black for an index beyond the end of the frame's palette.
        std::array<std::uint8_t, 3> c{};
        if (frame.palette && index < frame.palette->size())
            c = (*frame.palette)[index];
        else if (!frame.palette)
            c = DOSColors::bytes(index & 15);
        rgb[i * 3] = c[0], rgb[i * 3 + 1] = c[1], rgb[i * 3 + 2] = c[2];
    }
    return writeRgbPng(rgb, frame.width, frame.height, path);
}

bool writeImagePng(const RGBAImage& image, const std::filesystem::path& path) {
    if (image.width <= 0 || image.height <= 0 ||
        image.data.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return false;
    std::vector<png_byte> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
    // Four bytes in, three out: pixel 2 goes from offset 8 to offset 6.
    for (std::size_t i = 0; i < rgb.size() / 3; ++i)
        rgb[i * 3] = image.data[i * 4], rgb[i * 3 + 1] = image.data[i * 4 + 1],
                rgb[i * 3 + 2] = image.data[i * 4 + 2];
    return writeRgbPng(rgb, image.width, image.height, path);
}
