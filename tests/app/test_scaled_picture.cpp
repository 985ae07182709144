#include <gtest/gtest.h>

#include <cmath>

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

// Sampling at each scaled pixel's centre, written the plain way.
std::uint32_t expected(const RGBAImage& src, double exactW, double exactH, int x, int y) {
    const int sx = std::min(src.width - 1, static_cast<int>(std::floor((x + 0.5) * src.width / exactW)));
    const int sy = std::min(src.height - 1, static_cast<int>(std::floor((y + 0.5) * src.height / exactH)));
    const std::uint8_t* p = src.data.data() + (static_cast<std::size_t>(sy) * src.width + sx) * 4;
    return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
}

int mismatches(const ScaledPicture& s, const RGBAImage& src, double w, double h) {
    int bad = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            bad += s.pixel(x, y) != expected(src, w, h, x, y);
    return bad;
}

TEST(ScaledPicture, NearestSampleAtEverySize) {
    struct Case {
        int srcW, srcH;
        double w, h;
    };
    const Case cases[] = {{640, 400, 1728, 1080}, {640, 400, 1600, 1000}, {320, 400, 1228.8, 768},
                          {320, 200, 1440, 1080}, {640, 480, 320, 240},   {7, 3, 10, 10}};
    for (const auto& c : cases) {
        const RGBAImage src = pattern(c.srcW, c.srcH, 1);
        ScaledPicture s;
        s.update(src, c.w, c.h, std::nullopt);
        EXPECT_EQ(s.width(), std::lround(c.w));
        EXPECT_EQ(s.height(), std::lround(c.h));
        EXPECT_EQ(mismatches(s, src, c.w, c.h), 0) << c.srcW << "x" << c.srcH << " to " << c.w << "x" << c.h;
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
    EXPECT_EQ(mismatches(s, src, 1728, 1080), 0);
    const PixelArea done = s.lastUpdated();
    EXPECT_LE(done.width, 8 * 2.7 + 1);
    EXPECT_LE(done.height, 16 * 2.7 + 1);

    s.update(src, 1728, 1080, std::nullopt); // nothing changed: nothing redone
    EXPECT_TRUE(s.lastUpdated().empty());
    s.update(src, 1728, 1080, PixelArea{630, 390, 50, 50}); // clipped to the picture
    EXPECT_EQ(mismatches(s, src, 1728, 1080), 0);
}

TEST(ScaledPicture, NewSizeRedoesEverything) {
    ScaledPicture s;
    const RGBAImage wide = pattern(640, 400, 3), narrow = pattern(320, 400, 4);
    s.update(wide, 1728, 1080, std::nullopt);
    s.update(narrow, 1728, 1080, PixelArea{0, 0, 1, 1}); // a new picture size ignores the area
    EXPECT_EQ(mismatches(s, narrow, 1728, 1080), 0);
    s.update(narrow, 1000, 625, std::nullopt);
    EXPECT_EQ(mismatches(s, narrow, 1000, 625), 0);
    s.update(RGBAImage(), 1000, 625, std::nullopt);
    EXPECT_EQ(s.width(), 0);
}

} // namespace
