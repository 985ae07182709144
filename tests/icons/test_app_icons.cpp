// SPDX-License-Identifier: GPL-2.0-or-later
// The installed menu icons: every hicolor size is there at its exact size, drawn on its pixel
// grid (each pixel fully opaque or clear and one colour of a small palette, not a blend), with
// the "C:\>" letters a whole multiple of the tray's pixel letters, and the scalable SVG draws
// the 128-pixel icon pixel for pixel.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgba; // 0xRRGGBBAA
    std::uint32_t at(int x, int y) const { return rgba[static_cast<std::size_t>(y * width + x)]; }
};

bool readPng(const fs::path& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < out.rgba.size(); ++i)
        out.rgba[i] = std::uint32_t(bytes[4 * i]) << 24 | std::uint32_t(bytes[4 * i + 1]) << 16 |
                      std::uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];
    return true;
}

fs::path iconRoot() {
    const char* root = std::getenv("PELMORA_ICON_ROOT");
    return root ? fs::path(root) : fs::path();
}

int brightness(std::uint32_t c) {
    return int(c >> 24) + int((c >> 16) & 0xff) + int((c >> 8) & 0xff);
}

const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

TEST(AppIcons, EverySizeIsDrawnOnItsPixelGrid) {
    ASSERT_FALSE(iconRoot().empty()) << "PELMORA_ICON_ROOT names the installed hicolor folder";
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const fs::path file =
            iconRoot() / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "pelmora.png";
        Picture p;
        ASSERT_TRUE(readPng(file, p)) << file;
        EXPECT_EQ(p.width, size);
        EXPECT_EQ(p.height, size);

        // Crisp edges: no pixel half covered, no colour mixed from two.
        std::set<std::uint32_t> colours;
        int partial = 0;
        for (std::uint32_t c : p.rgba) {
            const std::uint32_t alpha = c & 0xff;
            if (alpha != 0 && alpha != 0xff) ++partial;
            if (alpha == 0xff) colours.insert(c);
        }
        EXPECT_EQ(partial, 0) << "pixels neither opaque nor clear";
        EXPECT_LE(colours.size(), 8u) << "blended colours: the drawing was scaled";

        // The letters are the lightest colour; their box, cut into k by k cells, is one colour
        // per cell: a whole multiple of pixel letters seven or nine cells high, without seams.
        std::uint32_t letters = 0;
        for (std::uint32_t c : colours)
            if (brightness(c) > brightness(letters)) letters = c;
        int left = size, top = size, right = -1, bottom = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (p.at(x, y) == letters) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "no letters";
        const int w = right - left + 1, h = bottom - top + 1;
        int cell = 0;
        for (int k = 1; k <= h; ++k) {
            if (w % k || h % k) continue;
            bool whole = true;
            for (int y = 0; y < h && whole; ++y)
                for (int x = 0; x < w && whole; ++x)
                    whole = (p.at(left + x, top + y) == letters) ==
                            (p.at(left + x / k * k, top + y / k * k) == letters);
            if (whole) cell = k;
        }
        ASSERT_GT(cell, 0);
        EXPECT_TRUE(h / cell == 7 || h / cell == 9)
            << "letters " << w << " by " << h << " in cells of " << cell;
        EXPECT_GE(w, size * 2 / 5) << "letters too small to read";
        EXPECT_GE(w / cell, 14) << "all four of C:\\> are there";
    }
}

TEST(AppIcons, TheScalableIconIsThe128PixelDrawing) {
    const fs::path svg = iconRoot() / "scalable" / "apps" / "pelmora.svg";
    std::ifstream installed(svg), kept(PELMORA_SOURCE_ICON);
    ASSERT_TRUE(installed) << svg;
    ASSERT_TRUE(kept) << PELMORA_SOURCE_ICON;
    std::stringstream a, b;
    a << installed.rdbuf();
    b << kept.rdbuf();
    EXPECT_EQ(a.str(), b.str()) << "Resources/icons/pelmora.svg differs from the generator's; copy it over";
    EXPECT_NE(a.str().find("shape-rendering=\"crispEdges\""), std::string::npos);

    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert is not installed";
    const fs::path drawn = fs::path(PELMORA_TEST_ARTEFACTS) / "pelmora-svg-128.png";
    fs::create_directories(drawn.parent_path());
    ASSERT_EQ(std::system(
                  ("rsvg-convert -w 128 -h 128 '" + svg.string() + "' -o '" + drawn.string() + "'").c_str()),
              0);
    Picture fromSvg, png;
    ASSERT_TRUE(readPng(drawn, fromSvg));
    ASSERT_TRUE(readPng(iconRoot() / "128x128" / "apps" / "pelmora.png", png));
    EXPECT_EQ(fromSvg.rgba, png.rgba);
}

} // namespace
