// SPDX-License-Identifier: GPL-2.0-or-later
// The desktops' frame loops at rest: the worker sleeps until input or the next due moment
// instead of waking every frame, and input still acts within a frame.
#include <gtest/gtest.h>

#include "FakeGuestContext.hpp"
#include "atari/GemSession.hpp"
#include "ql/QLSession.hpp"
#include "windows95/W95Session.hpp"

namespace {

// The worker's timed waits between two moments of a session that sits untouched.
struct Rest {
    long long from, to;
    std::uint64_t waitsAtFrom = 0, waitsAtTo = 0;
    void watch(FakeGuestContext& ctx) {
        ctx.at(from, [this, &ctx] { waitsAtFrom = ctx.virtualClock().waits(); });
        ctx.at(to, [this, &ctx] { waitsAtTo = ctx.virtualClock().waits(); });
    }
    double perSecond() const { return (waitsAtTo - waitsAtFrom) * 1000.0 / (to - from); }
};

TEST(RestingFrameLoops, GemDesktopSleepsUntilThePointerMoves) {
    FakeGuestContext ctx(7, 771586200);
    ctx.settingsValue.soundEnabled = false;
    ctx.settingsValue.autorunEnabled = false;
    ctx.screen().enterPixelMode(0, GemCanvas::width, GemCanvas::height);
    GemSession s(ctx, false, false);
    s.bg = GemBackground::desktop;
    s.menuTitlesVisible = s.iconsVisible = s.pointerVisible = true;
    s.pointer = GemPointer::arrow;
    Rest rest{2000, 9000};
    rest.watch(ctx);
    ctx.mouse().setEnabled(true);
    ctx.at(10000, [&] { ctx.mouse().addMotion(5, 0); });
    double pointerSoonAfter = 0;
    std::uint64_t generationBefore = 0, generationSoonAfter = 0;
    ctx.at(9990, [&] { generationBefore = ctx.screen().pixelGeneration(); });
    ctx.at(10017, [&] {
        pointerSoonAfter = s.px;
        generationSoonAfter = ctx.screen().pixelGeneration();
    });
    ctx.stopAt(11000);
    EXPECT_EQ(s.interactiveLoop(), GemExit::stop);
    EXPECT_LE(rest.perSecond(), 2.0); // a frame loop polling at 60 Hz would show 60
    EXPECT_EQ(pointerSoonAfter, 325);
    EXPECT_NE(generationSoonAfter, generationBefore); // and the moved pointer was presented
}

TEST(RestingFrameLoops, Windows95DesktopSleepsUntilAKey) {
    FakeGuestContext ctx(5);
    ctx.settingsValue.soundEnabled = false;
    ctx.settingsValue.autorunEnabled = false;
    W95Session s(ctx, false);
    Rest rest{20000, 30000}; // past the boot and the New Hardware dialog
    rest.watch(ctx);
    ctx.keyAt(40000, DOSKey::ctrlC());
    ctx.stopAt(100000);
    EXPECT_EQ(s.run(), W95SessionExit::dosPrompt);
    EXPECT_LE(rest.perSecond(), 2.0);
    EXPECT_LE(ctx.nowMs(), 40000 + 17);
}

TEST(RestingFrameLoops, SuperBasicPromptWakesOnlyForTheCursorAndKeys) {
    FakeGuestContext ctx;
    ctx.settingsValue.soundEnabled = false;
    ctx.settingsValue.autorunEnabled = false;
    ctx.keyAt(1000, DOSKey::ext(DOSExtendedKey::f1));
    Rest rest{6000, 16000};
    rest.watch(ctx);
    // The cursor still blinks at its pace: the frame changes within each 0.4 s phase.
    std::vector<std::uint64_t> generations;
    for (long long ms = 6000; ms < 8000; ms += 400)
        ctx.at(ms + 200, [&] { generations.push_back(ctx.screen().pixelGeneration()); });
    // A key is echoed within a frame (no cursor phase changes between 16.99 s and 17.016 s).
    std::uint64_t beforeKey = 0, afterKey = 0;
    ctx.at(16990, [&] { beforeKey = ctx.screen().pixelGeneration(); });
    ctx.keyAt(17000, DOSKey::ch('x'));
    ctx.at(17016, [&] { afterKey = ctx.screen().pixelGeneration(); });
    ctx.stopAt(18000);
    EXPECT_EQ(qlRunSession(ctx, false), QLExit::stopped);
    EXPECT_LE(rest.perSecond(), 3.5); // 2.5 phase changes a second and a little
    ASSERT_EQ(generations.size(), 5u);
    for (std::size_t i = 1; i < generations.size(); ++i)
        EXPECT_NE(generations[i], generations[i - 1]) << i;
    EXPECT_NE(afterKey, beforeKey);
}

} // namespace
