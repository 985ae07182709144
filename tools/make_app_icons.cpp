// SPDX-License-Identifier: GPL-2.0-or-later
// Draws the application's menu icons: a monitor showing "C:\>", each size on its own pixel
// grid, so that no size is a blurred scaling of another. Every pixel is one colour of a small
// palette, fully opaque or fully transparent. Writes <out>/<n>x<n>/apps/pelmora.png for each
// size and <out>/scalable/apps/pelmora.svg, the 128-pixel drawing as pixel rectangles.
//   make_app_icons <out folder>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Glyph = std::vector<std::string_view>;

// The letters of the tray icon: seven pixels high and one thick, or nine high and two thick.
const std::vector<Glyph> kSmall{
    Glyph{".###", "#...", "#...", "#...", "#...", "#...", ".###"},
    Glyph{".", ".", "#", ".", "#", ".", "."},
    Glyph{"#..", "#..", ".#.", ".#.", ".#.", "..#", "..#"},
    Glyph{"...", "#..", ".#.", "..#", ".#.", "#..", "..."},
};
const std::vector<Glyph> kLarge{
    Glyph{".###.", "##..#", "##...", "##...", "##...", "##...", "##...", "##..#", ".###."},
    Glyph{"..", "..", "##", "##", "..", "..", "##", "##", ".."},
    Glyph{"##...", "##...", ".##..", ".##..", "..##.", "..##.", "...##", "...##", "....#"},
    Glyph{"##...", ".##..", "..##.", "...##", "....#", "...##", "..##.", ".##..", "##..."},
};

struct Colour {
    std::uint8_t r, g, b, a;
    bool operator==(const Colour&) const = default;
};
constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kCase{0xd8, 0xd2, 0xbd, 0xff};
constexpr Colour kCaseEdge{0x8a, 0x84, 0x6f, 0xff};
constexpr Colour kScreen{0x1a, 0x1d, 0x1a, 0xff};
constexpr Colour kScreenEdge{0x5b, 0x57, 0x4a, 0xff};
constexpr Colour kLetters{0xd8, 0xd8, 0xd8, 0xff};
constexpr Colour kLamp{0x3f, 0xbf, 0x4f, 0xff};

struct Image {
    int size;
    std::vector<Colour> pixels;
    explicit Image(int n) : size(n), pixels(static_cast<std::size_t>(n * n), kClear) {}
    Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y * size + x)]; }
    void fill(int x, int y, int w, int h, Colour c) {
        for (int j = std::max(0, y); j < std::min(size, y + h); ++j)
            for (int i = std::max(0, x); i < std::min(size, x + w); ++i)
                at(i, j) = c;
    }
    // A rectangle with its corners cut to a quarter circle of `radius` pixels, every pixel
    // wholly in or out, and an edge `edge` pixels thick in another colour.
    void roundedBox(int x, int y, int w, int h, int radius, int edge, Colour inside, Colour rim) {
        auto in = [&](int i, int j, int inset) {
            const int left = x + inset, top = y + inset, right = x + w - inset, bottom = y + h - inset;
            if (i < left || i >= right || j < top || j >= bottom) return false;
            const int r = std::max(0, radius - inset);
            // Distance from the corner's centre, measured at the pixel's centre (doubled).
            const int cx = i < left + r     ? 2 * (left + r) - 1 - 2 * i
                           : i >= right - r ? 2 * i + 1 - 2 * (right - r)
                                            : 0;
            const int cy = j < top + r       ? 2 * (top + r) - 1 - 2 * j
                           : j >= bottom - r ? 2 * j + 1 - 2 * (bottom - r)
                                             : 0;
            return cx <= 0 || cy <= 0 || cx * cx + cy * cy <= (2 * r - 1) * (2 * r - 1);
        };
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (in(i, j, 0)) at(i, j) = in(i, j, edge) ? inside : rim;
    }
};

struct Letters {
    const std::vector<Glyph>* glyphs;
    int scale;
    int width() const {
        int w = -1;
        for (const Glyph& g : *glyphs)
            w += static_cast<int>(g[0].size()) + 1;
        return w * scale;
    }
    int height() const { return static_cast<int>((*glyphs)[0].size()) * scale; }
    void draw(Image& image, int x, int y) const {
        for (const Glyph& g : *glyphs) {
            for (int row = 0; row < static_cast<int>(g.size()); ++row)
                for (int col = 0; col < static_cast<int>(g[0].size()); ++col)
                    if (g[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#')
                        image.fill(x + col * scale, y + row * scale, scale, scale, kLetters);
            x += (static_cast<int>(g[0].size()) + 1) * scale;
        }
    }
};

// The largest whole multiple of either set that fits `room` across with a cell to spare on
// each side; the thick letters unless the thin ones fill clearly more (as the tray decides).
Letters lettersFor(int room) {
    auto best = [&](const std::vector<Glyph>& glyphs) {
        Letters l{&glyphs, 1};
        while (Letters{&glyphs, l.scale + 1}.width() + 2 * (l.scale + 1) <= room)
            ++l.scale;
        return l;
    };
    const Letters small = best(kSmall), large = best(kLarge);
    if (large.width() + 2 * large.scale <= room && small.width() * 5 <= large.width() * 6) return large;
    return small;
}

Image draw(int size) {
    Image image(size);
    if (size < 20) {
        // No room for a case: the screen itself, as the tray shows it, on a small stand.
        const Letters letters{&kSmall, 1};
        const int screenW = letters.width() + 2, screenH = letters.height() + 4;
        const int top = (size - screenH - 3) / 2, left = (size - screenW) / 2;
        image.roundedBox(left, top, screenW, screenH, 1, 0, kScreen, kScreen);
        letters.draw(image, left + 1, top + 2);
        image.fill(size / 2 - 2, top + screenH, 4, 1, kCaseEdge);
        image.fill(size / 2 - 5, top + screenH + 1, 10, 2, kCaseEdge);
        return image;
    }
    const int pad = size >= 48 ? size / 32 : 0;
    const int width = size - 2 * pad;
    const int bezel = size >= 48 ? width / 10 : (width + 4) / 8;
    const int edge = std::max(1, size / 64);
    const int screenW = width - 2 * bezel;
    const Letters letters = lettersFor(screenW - 2 * edge);
    const int screenH = std::max(letters.height() + 2 * letters.scale + 2 * edge, (screenW * 7 + 5) / 10);
    const int caseH = screenH + 2 * bezel;
    const int neckH = std::max(1, size / 16), footH = std::max(2, size / 12);
    const int top = (size - caseH - neckH - footH) / 2;
    const int radius = std::max(1, size / 24);

    // The stand first: the case covers the top of the neck.
    const int neckW = std::max(4, width / 4 + (width / 4) % 2 + (width % 2));
    const int neckX = (size - neckW) / 2;
    image.fill(neckX, top + caseH - edge, neckW, neckH + 2 * edge, kCaseEdge);
    image.fill(neckX + edge, top + caseH - edge, neckW - 2 * edge, neckH + 2 * edge, kCase);
    const int footW = width * 9 / 16 + (width * 9 / 16 + size) % 2;
    image.roundedBox((size - footW) / 2, top + caseH + neckH, footW, footH, std::max(0, radius / 2), edge,
                     kCase, kCaseEdge);

    image.roundedBox(pad, top, width, caseH, radius, edge, kCase, kCaseEdge);
    const int screenX = pad + bezel, screenY = top + bezel;
    image.roundedBox(screenX, screenY, screenW, screenH, std::max(0, radius / 2), edge, kScreen, kScreenEdge);
    letters.draw(image, screenX + (screenW - letters.width()) / 2,
                 screenY + (screenH - letters.height()) / 2);
    // The power lamp on the bezel under the screen's right corner.
    const int lampW = std::max(2, bezel / 2), lampH = std::max(1, bezel / 4);
    image.fill(screenX + screenW - lampW, screenY + screenH + (bezel - lampH) / 2, lampW, lampH, kLamp);
    return image;
}

bool writePng(const Image& image, const std::filesystem::path& path) {
    std::vector<std::uint8_t> rgba;
    for (const Colour& c : image.pixels)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.size);
    png.height = static_cast<png_uint_32>(image.size);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), image.size * 4, nullptr) != 0;
}

std::string hex(const Colour& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r, c.g, c.b);
    return out;
}

// The drawing as rectangles: runs of one colour in a row, stretched down while the rows below
// hold the same run.
std::string svgOf(const Image& image) {
    const int n = image.size;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(n) +
                      "\" height=\"" + std::to_string(n) + "\" viewBox=\"0 0 " + std::to_string(n) + " " +
                      std::to_string(n) + "\" shape-rendering=\"crispEdges\">\n";
    std::vector<bool> done(static_cast<std::size_t>(n * n));
    auto pixel = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * n + x)]; };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n;) {
            const Colour c = pixel(x, y);
            if (c.a == 0 || done[static_cast<std::size_t>(y * n + x)]) {
                ++x;
                continue;
            }
            int w = 1;
            while (x + w < n && pixel(x + w, y) == c && !done[static_cast<std::size_t>(y * n + x + w)])
                ++w;
            int h = 1;
            auto rowRepeats = [&](int row) {
                for (int i = x; i < x + w; ++i)
                    if (!(pixel(i, row) == c) || done[static_cast<std::size_t>(row * n + i)]) return false;
                return true;
            };
            while (y + h < n && rowRepeats(y + h))
                ++h;
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + w; ++i)
                    done[static_cast<std::size_t>(j * n + i)] = true;
            out += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                   std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + hex(c) + "\"/>\n";
            x += w;
        }
    }
    return out + "</svg>\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_app_icons <out folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const auto folder = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        if (!writePng(draw(size), folder / "pelmora.png")) {
            std::fprintf(stderr, "make_app_icons: cannot write %s\n", (folder / "pelmora.png").c_str());
            return 1;
        }
    }
    const auto scalable = out / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    std::ofstream svg(scalable / "pelmora.svg", std::ios::binary);
    svg << svgOf(draw(128));
    if (!svg.flush()) {
        std::fprintf(stderr, "make_app_icons: cannot write %s\n", (scalable / "pelmora.svg").c_str());
        return 1;
    }
    return 0;
}
