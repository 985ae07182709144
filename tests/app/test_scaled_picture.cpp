// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ScaledPicture.hpp"

namespace {

RGBAImage pattern(int w, int h, int seed) {
    RGBAImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 3 + seed);
            p[1] = static_cast<std::uint8_t>(y * 5 + seed);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
            p[3] = 255;
        }
    return img;
}

// Sharp-bilinear written the plain way: the picture enlarged by whole pixels to the smallest
// multiple at or above the scaled size, then sampled bilinear at each scaled pixel's centre.
std::array<double, 3> expected(const RGBAImage& src, int w, int h, int x, int y) {
    const int kx = std::max(1, (w + src.width - 1) / src.width),
              ky = std::max(1, (h + src.height - 1) / src.height);
    const int bigW = src.width * kx, bigH = src.height * ky;
    auto big = [&](int i, int j, int c) {
        return static_cast<double>(src.data[((j / ky) * src.width + i / kx) * 4 + c]);
    };
    const double u = std::clamp((x + 0.5) * bigW / w - 0.5, 0.0, bigW - 1.0);
    const double v = std::clamp((y + 0.5) * bigH / h - 0.5, 0.0, bigH - 1.0);
    const int i0 = static_cast<int>(u), j0 = static_cast<int>(v);
    const int i1 = std::min(i0 + 1, bigW - 1), j1 = std::min(j0 + 1, bigH - 1);
    const double fx = u - i0, fy = v - j0;
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        const double top = big(i0, j0, c) * (1 - fx) + big(i1, j0, c) * fx;
        const double bottom = big(i0, j1, c) * (1 - fx) + big(i1, j1, c) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
    return out;
}

// Scaled pixels more than three steps of a channel away from the plain way (the weights are
// 256ths, and each of the two passes rounds down).
int mismatches(const ScaledPicture& s, const RGBAImage& src) {
    int bad = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const std::uint32_t p = s.pixel(x, y);
            const auto e = expected(src, s.width(), s.height(), x, y);
            const double got[3] = {static_cast<double>(p >> 16 & 255), static_cast<double>(p >> 8 & 255),
                                   static_cast<double>(p & 255)};
            bool off = (p >> 24) != 255;
            for (int c = 0; c < 3; ++c)
                off = off || std::abs(got[c] - e[c]) > 3;
            bad += off;
        }
    return bad;
}

TEST(ScaledPicture, SharpBilinearAtEverySize) {
    struct Case {
        int srcW, srcH;
        double w, h;
    };
    const Case cases[] = {{640, 400, 1728, 1080}, {640, 400, 1600, 1000}, {320, 400, 1228.8, 768},
                          {320, 200, 1440, 1080}, {640, 480, 320, 240},   {7, 3, 10, 10},
                          {640, 400, 1280, 800}};
    for (const auto& c : cases) {
        const RGBAImage src = pattern(c.srcW, c.srcH, 1);
        ScaledPicture s;
        s.update(src, c.w, c.h, std::nullopt);
        EXPECT_EQ(s.width(), std::lround(c.w));
        EXPECT_EQ(s.height(), std::lround(c.h));
        EXPECT_EQ(mismatches(s, src), 0) << c.srcW << "x" << c.srcH << " to " << c.w << "x" << c.h;
    }
}

TEST(ScaledPicture, EveryPixelCoversTheSameAreaAtAnyScale) {
    // One lit pixel at each place of a row: its light on the scaled row is the scale, give or
    // take a fifth of a pixel, wherever it sits (whole-pixel sampling gives 2 or 3 at 2.7x).
    for (const int scaled : {1728, 3456, 1000}) {
        SCOPED_TRACE(scaled);
        const double scale = scaled / 640.0;
        double least = 1e9, most = 0;
        for (int lit = 0; lit < 640; lit += 7) {
            RGBAImage src(640, 1);
            for (int x = 0; x < 640; ++x) {
                const std::uint8_t v = x == lit ? 255 : 0;
                std::uint8_t* p = src.pixel(x, 0);
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
            ScaledPicture s;
            s.update(src, scaled, 1, std::nullopt);
            double light = 0;
            for (int x = 0; x < s.width(); ++x)
                light += (s.pixel(x, 0) & 255) / 255.0;
            least = std::min(least, light);
            most = std::max(most, light);
        }
        EXPECT_GT(least, scale - 0.2);
        EXPECT_LT(most, scale + 0.2);
    }
}

TEST(ScaledPicture, ChangedAreaAloneIsRedoneAndMatchesAFullScale) {
    RGBAImage src = pattern(640, 400, 1);
    ScaledPicture s;
    s.update(src, 1728, 1080, std::nullopt);
    // One cell changes; only it is given.
    const RGBAImage changed = pattern(640, 400, 99);
    for (int y = 48; y < 64; ++y)
        for (int x = 80; x < 88; ++x)
            std::copy_n(changed.data.data() + (y * 640 + x) * 4, 4, src.pixel(x, y));
    s.update(src, 1728, 1080, PixelArea{80, 48, 8, 16});
    EXPECT_EQ(mismatches(s, src), 0);
    const PixelArea done = s.lastUpdated();
    EXPECT_LE(done.width, 8 * 2.7 + 3);
    EXPECT_LE(done.height, 16 * 2.7 + 3);

    s.update(src, 1728, 1080, std::nullopt); // nothing changed: nothing redone
    EXPECT_TRUE(s.lastUpdated().empty());
    s.update(src, 1728, 1080, PixelArea{630, 390, 50, 50}); // clipped to the picture
    EXPECT_EQ(mismatches(s, src), 0);

    // Two cells far apart: each is redone on its own, and the whole equals a fresh scale.
    for (const auto& [x0, y0] : {std::pair{8, 16}, std::pair{600, 368}})
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 8; ++x)
                std::copy_n(changed.data.data() + (y * 640 + x) * 4, 4, src.pixel(x, y));
    PixelAreas both(PixelArea{8, 16, 8, 16});
    both.add(PixelArea{600, 368, 8, 16});
    ASSERT_EQ(both.size(), 2u);
    s.update(src, 1728, 1080, both);
    EXPECT_EQ(mismatches(s, src), 0);
    ScaledPicture fresh;
    fresh.update(src, 1728, 1080, std::nullopt);
    EXPECT_TRUE(std::equal(s.pixels(), s.pixels() + s.width() * s.height(), fresh.pixels()));
}

// Areas far apart stay apart; those that nearly touch, and more than a few, are joined.
TEST(ScaledPicture, ChangedAreasStayFewAndHoldEveryChange) {
    PixelAreas areas;
    areas.add(PixelArea{0, 0, 10, 10});
    areas.add(PixelArea{500, 300, 10, 10});
    EXPECT_EQ(areas.size(), 2u);
    areas.add(PixelArea{12, 0, 10, 10}); // next to the first
    EXPECT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas.bounding(), (PixelArea{0, 0, 510, 310}));
    for (int i = 0; i < 20; ++i)
        areas.add(PixelArea{(i * 97) % 600, (i * 53) % 380, 4, 4});
    EXPECT_LE(areas.size(), PixelAreas::kMost);
    for (int i = 0; i < 20; ++i) {
        const PixelArea one{(i * 97) % 600, (i * 53) % 380, 4, 4};
        EXPECT_TRUE(
            std::any_of(areas.begin(), areas.end(), [&](const PixelArea& a) { return a.united(one) == a; }));
    }
    // One that overlaps an area already there (a cell changed in two frames before a redraw)
    // joins it, so that nothing is drawn twice.
    const struct {
        PixelArea first, second, joined;
    } overlaps[] = {
        {{328, 176, 16, 16}, {328, 176, 8, 16}, {328, 176, 16, 16}},
        {{0, 0, 100, 16}, {50, 8, 100, 16}, {0, 0, 150, 24}},
    };
    for (const auto& o : overlaps) {
        PixelAreas two(o.first);
        two.add(o.second);
        EXPECT_EQ(two, PixelAreas(o.joined));
    }
}

// Bands of like pixels with sharp edges between them, as text has: both plain and blended rows.
RGBAImage bands(int w, int h, int seed) {
    RGBAImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            const int cell = (x / 3) * 7 + (y / 2) * 13 + seed;
            p[0] = static_cast<std::uint8_t>(cell * 37);
            p[1] = static_cast<std::uint8_t>(((x / 5) ^ (y / 3)) * 50 + seed);
            p[2] = static_cast<std::uint8_t>(cell % 3 == 0 ? 255 : 0);
            p[3] = 255;
        }
    return img;
}

std::vector<std::uint32_t> freshScale(const RGBAImage& src, int w, int h) {
    ScaledPicture fresh;
    fresh.update(src, w, h, std::nullopt);
    return {fresh.pixels(), fresh.pixels() + static_cast<std::size_t>(w) * h};
}

TEST(ScaledPicture, ScrolledPictureEqualsAFullScale) {
    const struct {
        int width, height;
    } sizes[] = {{1728, 1080}, {640, 400}, {432, 270}, {1000, 625}, {1283, 803}, {1920, 1200}};
    for (const auto& size : sizes)
        for (const int by : {16, 1, 48, 399, 400}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " up " +
                         std::to_string(by));
            RGBAImage src = bands(640, 400, 1);
            ScaledPicture s;
            s.update(src, size.width, size.height, std::nullopt);
            // The rows move up; new ones come in at the bottom.
            const RGBAImage incoming = bands(640, 400, 91);
            std::copy(src.data.begin() + by * 640 * 4, src.data.end(), src.data.begin());
            std::copy(incoming.data.end() - by * 640 * 4, incoming.data.end(), src.data.end() - by * 640 * 4);
            s.update(src, size.width, size.height, PixelArea{0, 400 - by, 640, by}, by);
            EXPECT_EQ(s.lastUpdated(), (PixelArea{0, 0, size.width, size.height}));
            EXPECT_TRUE(std::equal(s.pixels(), s.pixels() + size.width * size.height,
                                   freshScale(src, size.width, size.height).begin()));
        }
}

TEST(ScaledPicture, DrawnStraightAreasEqualAFullScale) {
    // A window's pixels, wider than the picture, painted piecewise as its repaints come: after
    // changes, a scroll and areas at the edges, every area drawn equals the full scale there.
    const int w = 1000, h = 625, stride = 1100;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(stride) * h, 0u);
    RGBAImage src = bands(640, 400, 3);
    ScaledPicture s;
    auto draw = [&](const PixelArea& area) { s.draw(src, area, window.data() + 50, stride); };
    EXPECT_TRUE(s.follow(src, w, h, 0, std::nullopt));
    draw({0, 0, w, h});
    const RGBAImage other = bands(640, 400, 77);
    // A cell changes; then the picture scrolls by a text row and a new row comes in.
    for (int y = 48; y < 64; ++y)
        std::copy_n(other.data.data() + (y * 640 + 80) * 4, 8 * 4, src.pixel(80, y));
    EXPECT_FALSE(s.follow(src, w, h, 0, PixelArea{80, 48, 8, 16}));
    draw({120, 70, 20, 40}); // more than the cell needs, less than the scale shows of it
    draw({100, 60, 60, 60});
    std::copy(src.data.begin() + 16 * 640 * 4, src.data.end(), src.data.begin());
    std::copy(other.data.end() - 16 * 640 * 4, other.data.end(), src.data.end() - 16 * 640 * 4);
    EXPECT_FALSE(s.follow(src, w, h, 16, PixelArea{0, 384, 640, 16}));
    draw({0, 0, w, 300});
    draw({-5, 300, w + 10, h}); // clipped to the picture
    // Rows change all across; their ends are drawn first, each on its own, then the middle.
    for (int y = 200; y < 210; ++y)
        std::copy_n(other.data.data() + (y * 640 + 20) * 4, 600 * 4, src.pixel(20, y));
    EXPECT_FALSE(s.follow(src, w, h, 0, PixelArea{20, 200, 600, 10}));
    draw({30, 300, 20, 30});
    draw({950, 300, 20, 30});
    draw({0, 300, w, 30});
    const auto expected = freshScale(src, w, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += window[static_cast<std::size_t>(y) * stride + 50 + x] !=
                     expected[static_cast<std::size_t>(y) * w + x];
    EXPECT_EQ(wrong, 0);
    // Nothing is written outside the picture's place.
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(window[static_cast<std::size_t>(y) * stride + 49], 0u);
        EXPECT_EQ(window[static_cast<std::size_t>(y) * stride + 50 + w], 0u);
    }
}

TEST(ScaledPicture, NewSizeRedoesEverything) {
    ScaledPicture s;
    const RGBAImage wide = pattern(640, 400, 3), narrow = pattern(320, 400, 4);
    s.update(wide, 1728, 1080, std::nullopt);
    s.update(narrow, 1728, 1080, PixelArea{0, 0, 1, 1}); // a new picture size ignores the area
    EXPECT_EQ(mismatches(s, narrow), 0);
    s.update(narrow, 1000, 625, std::nullopt);
    EXPECT_EQ(mismatches(s, narrow), 0);
    s.update(RGBAImage(), 1000, 625, std::nullopt);
    EXPECT_EQ(s.width(), 0);
}

} // namespace
