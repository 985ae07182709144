// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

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

// The view looks at the screen after every change the game makes (the screen's change handler
// runs on the game's thread once each change is released, as it wakes the real view), so it
// sees every state the screen passes through: title frames, then only whole game frames.
TEST(RazuDevadersFrames, TheViewNeverSeesAFrameHalfDrawn) {
    FakeGuestContext ctx;
    ctx.stopAt(1'800'000);           // half an hour of the game's own time, or until it is over
    ctx.keyAt(100, DOSKey::ch(' ')); // past the title
    int gameFrames = 0, torn = 0;
    std::uint64_t lastGeneration = 0;
    ctx.screen().setChangeHandler([&] {
        ctx.screen().takeChanges();
        const auto frame = ctx.screen().snapshotPixelFrame();
        if (!frame || !frame->pixels || frame->pixels->size() != 320u * 200u) return;
        if (frame->generation == lastGeneration) return;
        lastGeneration = frame->generation;
        if (wholeGameFrame(*frame->pixels))
            ++gameFrames;
        else if (gameFrames > 0 || !wholeTitleFrame(*frame->pixels))
            ++torn;
    });
    RazuDevadersProgram(ctx).runRazuDevaders(true);
    ctx.screen().setChangeHandler(nullptr);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(gameFrames, 10);
}

} // namespace
