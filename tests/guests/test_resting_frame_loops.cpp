// SPDX-License-Identifier: GPL-2.0-or-later
// The desktops' frame loops at rest: the worker sleeps until input or the next due moment
// instead of waking every frame, and input still acts within a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FakeGuestContext.hpp"
#include "atari/GemSession.hpp"
#include "c64/C64Session.hpp"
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

// A mouse event that comes after the frame drained the mouse and before its rest begins ends
// that rest at once; left undrained, it does not keep the next rests from resting.
TEST(RestingFrameLoops, AMouseEventBeforeTheRestEndsItOnce) {
    FakeGuestContext ctx;
    ctx.mouse().setEnabled(true);
    ctx.mouse().drain();
    ctx.mouse().addButton(true, 0);
    const long long before = ctx.nowMs();
    ctx.restUntil(ctx.clock().now() + std::chrono::seconds(1));
    EXPECT_EQ(ctx.nowMs(), before);
    ctx.restUntil(ctx.clock().now() + std::chrono::seconds(1));
    EXPECT_EQ(ctx.nowMs(), before + 1000);
    // A drained event ends no rest.
    ctx.mouse().addMotion(3, 0);
    ctx.mouse().drain();
    ctx.restUntil(ctx.clock().now() + std::chrono::seconds(1));
    EXPECT_EQ(ctx.nowMs(), before + 2000);
}

// The GEM desktop with its pointer, as the boot leaves it.
void showGemDesktop(FakeGuestContext& ctx, GemSession& s) {
    ctx.screen().enterPixelMode(0, GemCanvas::width, GemCanvas::height);
    s.bg = GemBackground::desktop;
    s.menuTitlesVisible = s.iconsVisible = s.pointerVisible = true;
    s.pointer = GemPointer::arrow;
}

TEST(RestingFrameLoops, GemDesktopSleepsUntilThePointerMoves) {
    FakeGuestContext ctx(7, 771586200);
    ctx.settingsValue.soundEnabled = false;
    ctx.settingsValue.autorunEnabled = false;
    GemSession s(ctx, false, false);
    showGemDesktop(ctx, s);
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

// The ghost's pauses on the desktop sleep once their picture is shown, and a person's key or
// pointer still takes over within a frame.
TEST(RestingFrameLoops, GemGhostPausesWakeForTheirEndAndInput) {
    const struct {
        const char* name;
        bool byKey;
        GemTickResult result;
    } cases[] = {{"a key", true, GemTickResult::keyTakeover},
                 {"the pointer", false, GemTickResult::mouseTakeover}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGuestContext ctx(7, 771586200);
        ctx.settingsValue.soundEnabled = false;
        GemSession s(ctx, true, false);
        showGemDesktop(ctx, s);
        Rest rest{1000, 3000};
        rest.watch(ctx);
        ctx.mouse().setEnabled(true);
        if (c.byKey)
            ctx.keyAt(3500, DOSKey::ch('x'));
        else
            ctx.at(3500, [&] { ctx.mouse().addMotion(10, 0); });
        ctx.stopAt(20000);
        EXPECT_EQ(s.wait(10000, GemTickMode::normal), c.result);
        EXPECT_LE(rest.perSecond(), 2.0); // frames at 60 Hz would show 60
        EXPECT_LE(ctx.nowMs(), 3500 + 17);
    }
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

// The ghost's first wait outlasts the New Hardware moment: its frames sleep until that
// moment and the wait's end, and a key or pointer motion still takes over within a frame.
TEST(RestingFrameLoops, Windows95GhostPausesWakeForTheirMomentsAndInput) {
    const std::function<void(FakeGuestContext&)> inputs[] = {
        [](FakeGuestContext& ctx) { ctx.keyboard().inject(DOSKey::ch('x')); },
        [](FakeGuestContext& ctx) { ctx.mouse().addMotion(5, 0); },
    };
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        FakeGuestContext ctx(5);
        ctx.settingsValue.soundEnabled = false;
        ctx.settingsValue.autorunEnabled = false;
        ctx.mouse().setEnabled(true);
        W95Session s(ctx, true);
        Rest rest{6500, 9000}; // after the boot's hourglass, before the New Hardware dialog
        rest.watch(ctx);
        // The New Hardware dialog still opens within a frame of its moment.
        bool dialogBefore = true, dialogSoonAfter = false;
        ctx.at(7000, [&] {
            ASSERT_TRUE(s.hardwareAt);
            const auto due = static_cast<long long>(std::ceil(*s.hardwareAt * 1000));
            ctx.at(due - 1, [&] { dialogBefore = s.dialog.has_value(); });
            ctx.at(due + 17, [&] { dialogSoonAfter = s.dialog.has_value(); });
        });
        bool ghostBeforeInput = false, ghostSoonAfter = true;
        ctx.at(9400, [&] { ghostBeforeInput = s.ghost; });
        ctx.at(9401, [&, i] { inputs[i](ctx); });
        // Seen at once: the frame that saw it ends and the ghost gives up.
        ctx.at(9401 + 17, [&] { ghostSoonAfter = s.ghost; });
        ctx.keyAt(9500, DOSKey::ctrlC());
        ctx.stopAt(20000);
        EXPECT_EQ(s.run(), W95SessionExit::dosPrompt) << i;
        EXPECT_LE(rest.perSecond(), 2.0) << i; // frames at 60 Hz would show 60
        EXPECT_FALSE(dialogBefore) << i;
        EXPECT_TRUE(dialogSoonAfter) << i;
        EXPECT_TRUE(ghostBeforeInput) << i;
        EXPECT_FALSE(ghostSoonAfter) << i;
    }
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

// The ghost's pauses sleep between the moments they show something, and a person's key still
// takes over within one 15 ms look.
TEST(RestingFrameLoops, QLGhostPausesWakeForTheirEndAndKeys) {
    FakeGuestContext ctx;
    ctx.settingsValue.soundEnabled = false;
    QLSession s(ctx, true);
    Rest rest{1000, 2000}; // the ghost's 1.5 s wait at the F1/F2 screen, which has no cursor
    rest.watch(ctx);
    bool ghostBeforeKey = false, ghostSoonAfter = true;
    ctx.at(2002, [&] { ghostBeforeKey = s.ghost; });
    ctx.keyAt(2003, DOSKey::ch('x'));
    ctx.at(2003 + 16, [&] { ghostSoonAfter = s.ghost; });
    ctx.stopAt(3000);
    EXPECT_EQ(s.run(), QLExit::stopped);
    EXPECT_LE(rest.perSecond(), 2.0); // a look every 15 ms would show 66
    EXPECT_TRUE(ghostBeforeKey);
    EXPECT_FALSE(ghostSoonAfter);
}

// The C64's script waits in 50 ms steps; the worker wakes only for the steps that change the
// picture (the blink, the next line), and the cursor still blinks at its pace.
TEST(RestingFrameLoops, C64PausesWakeOnlyForTheBlinkAndTheScript) {
    FakeGuestContext ctx;
    ctx.settingsValue.autorunEnabled = false;
    ctx.screen().enterPixelMode(1, C64Session::frameWidth, C64Session::frameHeight);
    C64Session s(ctx, false);
    Rest banner{1000, 3800}; // the 3 s pause after the banner, no cursor
    banner.watch(ctx);
    Rest ready{4000, 4800}; // the 1 s pause after READY., the cursor blinking
    ready.watch(ctx);
    std::vector<std::uint64_t> generations;
    for (long long ms : {4100, 4450, 4750})
        ctx.at(ms, [&] { generations.push_back(ctx.screen().pixelGeneration()); });
    ctx.keyAt(5000, DOSKey::escape());
    EXPECT_THROW(s.show(), C64ExitSignal);
    EXPECT_LE(banner.perSecond(), 1.0); // steps of 50 ms would show 20
    EXPECT_LE(ready.perSecond(), 4.0);  // 3 phase flips a second
    ASSERT_EQ(generations.size(), 3u);
    EXPECT_NE(generations[1], generations[0]);
    EXPECT_NE(generations[2], generations[1]);
    EXPECT_LE(ctx.nowMs(), 5050); // Escape still ends the script within its step
}

} // namespace
