// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSFont.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DOSColors.hpp"
#include "ResourceBundle.hpp"
#include "SafeFile.hpp"

namespace {

// Turns a PNG atlas into glyph bits and paints characters from them. Both the constructors and the
// process-wide table go through readAtlas and then glyphBitsFrom, but each keeps its own copy: a
// font object holds optional masks, while the shared table is plain bytes built once. A failed
// load is printed and leaves the glyphs absent or zero, so drawing still fills cells with
// background.
constexpr std::uint32_t kLargestAtlasSide = 8192;
constexpr std::size_t kLargestAtlasBytes = 64 << 20;

std::optional<std::filesystem::path> bundleAtlas() {
    return ResourceBundle::resource("cp437_8x16", "png");
}

} // namespace

std::optional<RGBAImage> DOSFont::readAtlas(const std::filesystem::path& path) {
    // Read whole first, so that a FIFO or a folder in its place is refused, never waited on.
    const auto bytes = SafeFile::readRegular(path, kLargestAtlasBytes);
    if (!bytes) return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) return std::nullopt;
    // The header's size is checked before the pixel buffer is allocated, which bounds it at 8192 *
    // 8192 * 4 bytes, or 256 MiB. The image must be freed here because the read has begun but not
    // finished.
    if (image.width == 0 || image.height == 0 || image.width > kLargestAtlasSide ||
        image.height > kLargestAtlasSide) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    RGBAImage out(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 tells libpng the rows are packed, which matches the width * 4 indexing
    // used on the result.
    if (!png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::array<std::uint8_t, 4096> DOSFont::glyphBitsFrom(const RGBAImage& atlas) {
    std::array<std::uint8_t, 4096> bits{};
    for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < kCellHeight; ++r) {
            // Glyph 65 sits at column 1 and row 4 of the grid, so its top left pixel is x = 8, y =
            // 64.
            const int y = (g / 16) * kCellHeight + r;
            if (y >= atlas.height) continue;
            for (int c = 0; c < kCellWidth; ++c) {
                const int x = (g % 16) * kCellWidth + c;
                if (x >= atlas.width) continue;
                const std::size_t alpha = (static_cast<std::size_t>(y) * atlas.width + x) * 4 + 3;
                // Column 0 maps to 0x80, so the leftmost pixel lands in bit 7.
                if (atlas.data[alpha] >= 128) bits[16 * g + r] |= static_cast<std::uint8_t>(0x80 >> c);
            }
        }
    }
    return bits;
}

// The font is made at launch, so a missing bundle stops the program there and never later.
DOSFont::DOSFont() : DOSFont(ResourceBundle::require() / "cp437_8x16.png") {}

DOSFont::DOSFont(const std::optional<std::filesystem::path>& atlas) {
    loadAtlas(atlas);
}

void DOSFont::loadAtlas(const std::optional<std::filesystem::path>& atlas) {
    if (atlas) atlasImage_ = readAtlas(*atlas);
    // On failure every mask stays empty, which drawGlyph treats as a blank.
    if (!atlasImage_) {
        std::printf("ERROR: Could not load cp437_8x16.png from bundle\n");
        std::fflush(stdout);
        return;
    }
    const auto bits = glyphBitsFrom(*atlasImage_);
    for (int g = 0; g < 256; ++g) {
        DOSGlyphMask mask;
        std::copy_n(bits.begin() + 16 * g, 16, mask.begin());
        glyphMasks_[g] = mask;
    }
}

void DOSFont::drawGlyph(std::uint8_t ch, std::uint8_t fg, std::uint8_t bg, double x, double y,
                        double cellWidth, double cellHeight, RGBAImage& into) const {
    // The negated comparisons also reject NaN sizes.
    if (!(cellWidth > 0) || !(cellHeight > 0) || into.width <= 0 || into.height <= 0) return;
    // The pixels whose centres lie in the cell rectangle.
    auto span = [](double from, double size, int limit) {
        // The range is half open: from 8 with size 8 gives 8 to 16, and the next cell starts at
        // 16, so neighbours neither overlap nor leave a gap. Clamping comes before the cast, since
        // an out-of-range double has no defined int value.
        const double lo = std::ceil(from - 0.5), hi = std::ceil(from + size - 0.5);
        return std::pair<int, int>(static_cast<int>(std::clamp(lo, 0.0, double(limit))),
                                   static_cast<int>(std::clamp(hi, 0.0, double(limit))));
    };
    const auto [x0, x1] = span(x, cellWidth, into.width);
    const auto [y0, y1] = span(y, cellHeight, into.height);
    const auto back = DOSColors::bytes(bg & 15);
    const auto fore = DOSColors::bytes(fg & 15);
    const auto& mask = glyphMasks_[ch];
    const bool glyph = mask.has_value() && ch != 32;
    for (int py = y0; py < y1; ++py) {
        // Samples at the pixel's centre: with a cell 32 high at y = 0, py = 5 gives 5.5 / 32 * 16
        // = 2.75, so row 2.
        const int row =
            std::clamp(static_cast<int>((py + 0.5 - y) / cellHeight * kCellHeight), 0, kCellHeight - 1);
        for (int px = x0; px < x1; ++px) {
            const int col =
                std::clamp(static_cast<int>((px + 0.5 - x) / cellWidth * kCellWidth), 0, kCellWidth - 1);
            const bool set = glyph && ((*mask)[row] & (0x80 >> col));
            const auto& c = set ? fore : back;
            std::uint8_t* p = into.pixel(px, py);
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    }
}

const std::array<std::uint8_t, 4096>& DOSFont::glyphBits() {
    // Initialised once even with several threads calling; a failed load is kept too, so the file
    // is not tried again.
    static const std::array<std::uint8_t, 4096> bits = [] {
        const auto path = bundleAtlas();
        std::optional<RGBAImage> atlas;
        if (path) atlas = readAtlas(*path);
        if (!atlas) {
            std::printf("ERROR: Could not load cp437_8x16.png for glyph bits\n");
            std::fflush(stdout);
            return std::array<std::uint8_t, 4096>{};
        }
        return glyphBitsFrom(*atlas);
    }();
    return bits;
}
