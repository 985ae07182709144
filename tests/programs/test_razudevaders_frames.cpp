// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeGuestContext.hpp"
#include "RazuDevadersProgram.hpp"

namespace {

// Every game frame has the green line under the head-up text and the one under the cannon
// (shots drawn later may cross them, but nothing there is left black).
bool wholeGameFrame(const std::vector<std::uint8_t>& px) {
    for (int x = 0; x < 320; ++x)
        if (px[static_cast<std::size_t>(14 * 320 + x)] == 0 ||
            px[static_cast<std::size_t>(190 * 320 + x)] == 0)
            return false;
    return true;
}

// A title frame is whole once the cannon under the score table is drawn (late in the frame);
// the black frame the game starts on counts as whole too.
bool wholeTitleFrame(const std::vector<std::uint8_t>& px) {
    bool any = false, cannon = false;
    for (std::size_t i = 0; i < px.size(); ++i) {
        any = any || px[i] != 0;
        const int x = static_cast<int>(i % 320), y = static_cast<int>(i / 320);
        cannon = cannon || (px[i] == 10 && x >= 153 && x < 167 && y >= 158 && y < 166);
    }
    return !any || cannon;
}

// The view takes frames while the computer plays flat out: it sees title frames, then only
// whole game frames, never one the game is still drawing.
TEST(RazuDevadersFrames, TheViewNeverSeesAFrameHalfDrawn) {
    FakeGuestContext ctx;
    ctx.stopAt(1'800'000);           // half an hour of the game's own time, or until it is over
    ctx.keyAt(100, DOSKey::ch(' ')); // past the title
    std::atomic<bool> done{false};
    std::thread game([&] {
        RazuDevadersProgram(ctx).runRazuDevaders(true);
        done = true;
    });
    int gameFrames = 0, torn = 0;
    std::uint64_t lastGeneration = 0;
    while (!done) {
        const auto frame = ctx.screen().snapshotPixelFrame();
        if (!frame || !frame->pixels || frame->pixels->size() != 320u * 200u) continue;
        const std::uint64_t generation = ctx.screen().pixelGeneration();
        if (generation == lastGeneration) continue;
        lastGeneration = generation;
        if (wholeGameFrame(*frame->pixels))
            ++gameFrames;
        else if (gameFrames > 0 || !wholeTitleFrame(*frame->pixels))
            ++torn;
    }
    game.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(gameFrames, 10);
}

} // namespace
