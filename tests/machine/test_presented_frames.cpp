// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "DOSScreen.hpp"
#include "PresentedFrames.hpp"

namespace {

using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;

void paint(std::vector<std::uint8_t>& px, int width, const DOSPixelBox& b, std::uint8_t v) {
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            px[static_cast<std::size_t>(y) * width + x] = v;
}

} // namespace

// Frames are let go in any order and after any while, some of them pictures changed all over:
// every frame made holds the pixels of its moment, and keeps them while it is held.
TEST(PresentedFrames, EveryFrameHoldsItsPixelsWhateverIsLetGoWhen) {
    constexpr int kW = 24, kH = 10;
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    PresentedFrames frames;
    std::vector<std::uint8_t> px(kW * kH, 0);
    std::deque<std::pair<Frame, std::vector<std::uint8_t>>> held;
    for (int step = 1; step <= 400; ++step) {
        Frame f;
        if (pick(0, 19) == 0) {
            for (auto& p : px)
                p = static_cast<std::uint8_t>(pick(0, 255));
            f = frames.make(px);
        } else {
            // Boxes past the edges too: only the part on the frame counts.
            const DOSPixelBox b{pick(-2, kW - 1), pick(-2, kH - 1), pick(1, 8), pick(1, 5)};
            paint(px, kW, b.intersected({0, 0, kW, kH}), static_cast<std::uint8_t>(step));
            f = frames.make(px, kW, b);
        }
        ASSERT_EQ(*f, px) << "at step " << step;
        held.emplace_back(std::move(f), px);
        // A screen and a view hold a frame or two, now and then a good many more.
        while (held.size() > static_cast<std::size_t>(pick(0, 12))) {
            const auto at = held.begin() + pick(0, static_cast<int>(held.size()) - 1);
            ASSERT_EQ(*at->first, at->second) << "at step " << step;
            held.erase(at);
        }
    }
}

// What the screen itself draws over a guest's frame lands in a copy: the frame given back to its
// guest later is still the one the guest made.
TEST(PresentedFrames, TheScreenNeverDrawsIntoAFrameItWasLent) {
    DOSScreen screen;
    screen.enterPixelMode(0, 4, 4);
    PresentedFrames frames;
    std::vector<std::uint8_t> px(16, 1);
    screen.presentPixels(frames.make(px), 4, 4, {0, 0, 4, 4});
    screen.setPixel(0, 0, 9);
    for (int i = 1; i <= 3; ++i) {
        px[15] = static_cast<std::uint8_t>(i);
        const Frame f = frames.make(px, 4, {3, 3, 1, 1});
        ASSERT_EQ(*f, px) << "frame " << i;
        screen.presentPixels(f, 4, 4, {3, 3, 1, 1});
    }
}
