// SPDX-License-Identifier: GPL-2.0-or-later
// Reads a screenshot of a running show and checks which text cells carry ink: every cell of an
// expected row whose character is not a blank must show lit pixels, every blank must be dark.
// Usage: screenshot_check <png> <row>:<text> ...   ("?" in a text: either way, e.g. the cursor)
// Exits 77 (skipped) when the font atlas is missing, since text is then invisible by design.
// With --exact <png> <column>,<row> <row>:<text> ... the whole screenshot must equal, pixel for
// pixel, the text screen holding those rows (grey on black, every other cell blank, the cursor
// at column,row either on or off) scaled sharp-bilinear to the screenshot's size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "DOSFont.hpp"
#include "DOSView.hpp"
#include "ScaledPicture.hpp"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    int lum(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return (p[0] + p[1] + p[2]) / 3;
    }
};

bool readPng(const char* path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return false;
    return true;
}

// How many pixels of the screenshot differ from the scaled picture, and by how much at most.
std::pair<long, int> differences(const Picture& shot, const RGBAImage& frame) {
    const ViewRect r = DOSView::textRect(shot.width, shot.height);
    ScaledPicture scaled;
    scaled.update(frame, r.width, r.height, std::nullopt);
    const int left = static_cast<int>(r.x), top = static_cast<int>(r.y);
    long differing = 0;
    int most = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const int sx = x - left, sy = y - top;
            std::uint32_t want = 0xFF000000u;
            if (sx >= 0 && sy >= 0 && sx < scaled.width() && sy < scaled.height())
                want = scaled.pixel(sx, sy);
            const std::uint8_t* got = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(static_cast<int>((want >> (16 - 8 * c)) & 0xFF) - got[c]));
            if (worst) ++differing;
            most = std::max(most, worst);
        }
    return {differing, most};
}

int exact(int argc, char** argv, const DOSFont& font) {
    Picture shot;
    if (argc < 4 || !readPng(argv[2], shot)) {
        std::fprintf(stderr, "usage: %s --exact <png> <column>,<row> <row>:<text> ...\n", argv[0]);
        return 2;
    }
    DOSTextSnapshot text;
    if (std::sscanf(argv[3], "%d,%d", &text.cursorX, &text.cursorY) != 2) return 2;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        const int row = std::atoi(arg.substr(0, colon).c_str());
        const std::string line = arg.substr(colon + 1);
        for (std::size_t col = 0; col < line.size() && col < 80 && row >= 1 && row <= 25; ++col)
            text.cells[row - 1][col].character = static_cast<std::uint8_t>(line[col]);
    }
    bool matched = false;
    for (const bool cursorOn : {true, false}) {
        const auto frame = DOSView::renderTextFrame(text, font.glyphMasks(), cursorOn);
        if (!frame) return 2;
        const auto [differing, most] = differences(shot, *frame);
        std::printf("%dx%d, cursor %s: %ld pixels differ (by %d at most)\n", shot.width, shot.height,
                    cursorOn ? "on" : "off", differing, most);
        matched = matched || differing == 0;
    }
    return matched ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--exact") {
        DOSFont font;
        if (!font.glyphMasks()['C']) {
            std::printf("no font atlas: text cannot be seen, check skipped\n");
            return 77;
        }
        return exact(argc, argv, font);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <png> <row>:<text> ...\n", argv[0]);
        return 2;
    }
    DOSFont font;
    if (!font.glyphMasks()['C']) {
        std::printf("no font atlas: text cannot be seen, check skipped\n");
        return 77;
    }
    Picture shot;
    if (!readPng(argv[1], shot)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const ViewRect r = DOSView::textRect(shot.width, shot.height);
    const double cw = r.width / 80, ch = r.height / 25;
    int wrong = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        const int row = std::atoi(arg.substr(0, colon).c_str());
        const std::string text = arg.substr(colon + 1);
        std::string seen;
        for (int col = 0; col < 80; ++col) {
            // The cell's inside, clear of the neighbours' scaled edges.
            const int x0 = static_cast<int>(r.x + col * cw) + 1,
                      x1 = static_cast<int>(r.x + (col + 1) * cw) - 1;
            const int y0 = static_cast<int>(r.y + (row - 1) * ch) + 1,
                      y1 = static_cast<int>(r.y + row * ch) - 1;
            bool ink = false;
            for (int y = y0; y < y1 && !ink; ++y)
                for (int x = x0; x < x1 && !ink; ++x)
                    ink = shot.lum(x, y) > 60;
            const char want = col < static_cast<int>(text.size()) ? text[col] : ' ';
            seen += ink ? '#' : '.';
            if (want != '?' && ink != (want != ' ')) ++wrong;
        }
        std::printf("row %2d want |%-80s|\n       seen |%s|\n", row, text.c_str(), seen.c_str());
    }
    if (wrong) std::printf("%d cells differ\n", wrong);
    return wrong ? 1 : 0;
}
