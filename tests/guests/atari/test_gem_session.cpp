// SPDX-License-Identifier: GPL-2.0-or-later
// The session in virtual time: the boot show, the frame loop's keys and mouse, waits, bombs,
// the ghost's whole script, the hand-over to the user and the ghost's return when left idle.
#include <gtest/gtest.h>

#include <map>

#include "GemTestSupport.hpp"
#include "atari/GemArt.hpp"
#include "atari/GemGhostScript.hpp"
#include "atari/GemTexts.hpp"

namespace {

using gem_test::Desk;

// What the session shows at chosen virtual moments.
struct Watch {
    // A snapshot of the session's public state. The pointer is kept in whole pixels, since the
    // session itself holds fractions.
    struct Seen {
        GemBackground bg;
        bool titles, icons, pointerVisible;
        GemPointer pointer;
        int px, py;
    };
    // Keyed by the virtual millisecond asked for. Reading a moment that never came with [] adds a
    // zeroed entry instead of failing, so the run must last past every moment a test reads.
    std::map<long long, Seen> at;
    void on(Desk& d, std::initializer_list<long long> moments) {
        // The callbacks run later, while the session advances virtual time, and they hold this
        // object and the desk by reference. Both must therefore outlive the run.
        for (long long ms : moments)
            d.ctx.at(ms, [this, &d, ms] {
                at[ms] = {d.s.bg,      d.s.menuTitlesVisible,    d.s.iconsVisible,        d.s.pointerVisible,
                          d.s.pointer, static_cast<int>(d.s.px), static_cast<int>(d.s.py)};
            });
    }
};

// The moments fall inside the five waits, whose ends add up to 300, 1900, 2600, 2750 and 3150 ms:
// 100 is in the black screen, 1000 in the white one, 2200 in the bare desktop, 2700 after the
// titles appear and 3000 after the icons.
TEST(GemSession, BootShow) {
    Desk d;
    Watch w;
    w.on(d, {100, 1000, 2200, 2700, 3000, 3200});
    EXPECT_FALSE(d.s.boot());
    // Each wait ends at the first frame past its time.
    EXPECT_GE(d.ctx.nowMs(), 300 + 1600 + 700 + 150 + 400);
    // Each of the five waits may overrun by up to one frame, rounded up to 17 ms, so the show ends
    // between 3150 and 3235 ms.
    EXPECT_LE(d.ctx.nowMs(), 300 + 1600 + 700 + 150 + 400 + 5 * 17);
    EXPECT_EQ(w.at[100].bg, GemBackground::black);
    EXPECT_EQ(w.at[1000].bg, GemBackground::white);
    EXPECT_EQ(w.at[2200].bg, GemBackground::desktop);
    EXPECT_FALSE(w.at[2200].titles);
    EXPECT_TRUE(w.at[2200].pointerVisible);
    EXPECT_EQ(w.at[2200].pointer, GemPointer::bee);
    EXPECT_EQ(w.at[2200].px, 320);
    EXPECT_TRUE(w.at[2700].titles);
    EXPECT_FALSE(w.at[2700].icons);
    EXPECT_TRUE(w.at[3000].icons);
    EXPECT_EQ(w.at[3000].pointer, GemPointer::bee);
    // The bee was still up at 3000 ms, so the change to the arrow belongs to the end of the show.
    // Boot sets the state, and it takes another present to put it on the screen.
    EXPECT_EQ(d.s.pointer, GemPointer::arrow);
    // The next frame shows the desktop with the arrow.
    d.s.present();
    const auto px = gem_test::screenPixels(d.ctx);
    ASSERT_EQ(px.size(), 256000u);
    // The pointer rests at (320, 200), the arrow's tip. The tip is paper, and ink shows one pixel
    // right and five down.
    EXPECT_EQ(px[200 * 640 + 320], 15);
    EXPECT_EQ(px[205 * 640 + 321], 0);
}

TEST(GemSession, WaitsFollowTheWarpFactor) {
    // The expected times show the divisor: 1 at warp 1, 1.5 at warp 4 (900 to 600) and 4 at warp 8
    // (900 to 225). Warp 9 gives the same as 8. The upper bound allows one frame more, and even a
    // wait of 0 ms lasts one frame.
    const struct {
        int warp;
        double ms;
        long long low, high;
    } cases[] = {
        {1, 900, 900, 917}, {4, 900, 600, 617}, {8, 900, 225, 242},
        {9, 900, 225, 242}, {1, 1, 16, 17},     {9, 0, 16, 17},
    };
    for (const auto& c : cases) {
        Desk d;
        d.ctx.settingsValue.warpFactor = c.warp;
        EXPECT_EQ(d.s.wait(c.ms, GemTickMode::normal), GemTickResult::proceed);
        EXPECT_GE(d.ctx.nowMs(), c.low) << c.warp << " " << c.ms;
        EXPECT_LE(d.ctx.nowMs(), c.high) << c.warp << " " << c.ms;
    }
}

TEST(GemSession, KeysDuringTheBootShow) {
    {
        // A ghost session ends at once and leaves the key.
        Desk d(true, true);
        // The key stays in the keyboard buffer after the takeover, so whoever runs next can still
        // read it; the count of 1 below checks that. The limit of 1020 ms leaves about one frame
        // to notice the key.
        d.ctx.keyAt(1000, DOSKey::ch('x'));
        EXPECT_EQ(d.s.run(), GemExit::takeover);
        EXPECT_LE(d.ctx.nowMs(), 1020);
        EXPECT_EQ(d.ctx.keyboard().count(), 1u);
    }
    {
        // A user's session reads it: letters only click, Escape quits.
        Desk d;
        // Both keys come before the boot show is over at about 3150 ms. They are taken out of the
        // buffer, which is why the count ends at 0, unlike in the ghost's case.
        d.ctx.keyAt(1000, DOSKey::ch('x'));
        d.ctx.keyAt(2000, DOSKey::escape());
        EXPECT_EQ(d.s.run(), GemExit::quit);
        EXPECT_NEAR(d.ctx.nowMs(), 2000, 20);
        EXPECT_EQ(d.ctx.keyboard().count(), 0u);
    }
    {
        Desk d;
        // At 5000 ms the boot show is over, so this key reaches the interactive loop, where Ctrl-C
        // quits just as Escape does.
        d.ctx.keyAt(5000, DOSKey::ctrlC());
        EXPECT_EQ(d.s.run(), GemExit::quit);
    }
}

TEST(GemSession, TheUsersPointerStopsAtTheEdges) {
    Desk d;
    d.up();
    // The motions build on each other, since one desk serves all four. The last starts from (639,
    // 0): 639 - 10.5 is 628.5, which reads as 628, and 1000 down stops at 399.
    for (const auto& [dx, dy, x, y] : std::vector<std::tuple<double, double, int, int>>{
             {-900, 0, 0, 200}, {2000, 0, 639, 200}, {0, -500, 639, 0}, {-10.5, 1000, 628, 399}}) {
        d.ctx.mouse().setEnabled(true);
        d.ctx.mouse().addMotion(dx, dy);
        d.s.tick(GemTickMode::normal);
        EXPECT_EQ(static_cast<int>(d.s.px), x);
        EXPECT_EQ(static_cast<int>(d.s.py), y);
    }
    // Presses while busy are dropped; a release only lets the button go.
    d.ctx.mouse().addButton(true, 1.0);
    d.s.tick(GemTickMode::busy);
    EXPECT_FALSE(d.s.buttonDown);
    // Set by hand, because the busy tick above dropped the press. Without it the release would
    // have nothing to let go.
    d.s.buttonDown = true;
    d.ctx.mouse().addButton(false, 1.1);
    d.s.tick(GemTickMode::busy);
    EXPECT_FALSE(d.s.buttonDown);
    // The bombs freeze the pointer.
    d.s.pointerFrozen = true;
    // A frozen pointer ignores the motion, so x stays at the 628 left by the last case of the
    // loop.
    d.ctx.mouse().addMotion(-100, -100);
    d.s.tick(GemTickMode::normal);
    EXPECT_EQ(static_cast<int>(d.s.px), 628);
}

TEST(GemSession, BombCounts) {
    // How often each number of bombs came up over the 400 seeds.
    std::map<int, int> seen;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Desk d(false, false, seed);
        d.up();
        int shown = 0;
        // Read in the middle of the sequence, because the count is back at 0 by the time
        // bombSequence returns.
        d.ctx.at(1000, [&] { shown = d.s.bombs; });
        EXPECT_EQ(d.s.bombSequence(), GemExit::reboot);
        ++seen[shown];
        EXPECT_EQ(d.s.bombs, 0);
        EXPECT_EQ(d.s.bg, GemBackground::black);
        EXPECT_FALSE(d.s.pointerVisible);
        // The sequence lasts 2700 ms in two waits, each of which may run over by a frame.
        EXPECT_GE(d.ctx.nowMs(), 2700);
        EXPECT_LE(d.ctx.nowMs(), 2700 + 2 * 17);
    }
    int total = 0;
    for (const auto& [n, times] : seen) {
        EXPECT_GE(n, 2);
        EXPECT_LE(n, 8);
        total += times;
    }
    EXPECT_EQ(total, 400);
    // The centres correspond to 40, 35 and 15 percent of 400 runs. The remaining tenth, about 40
    // runs, is shared by five to eight bombs.
    EXPECT_NEAR(seen[2], 160, 40);
    EXPECT_NEAR(seen[3], 140, 40);
    EXPECT_NEAR(seen[4], 60, 25);
    // Two to eight bombs make seven keys. The reads above could add a missing 2, 3 or 4, but their
    // lower bounds rule out a zero, so this check is really about 5 to 8 each turning up at least
    // once.
    EXPECT_EQ(seen.size(), 7u);
}

TEST(GemSession, TheBombsEndByTheirLastWait) {
    // Keys at 1000 ms come early in the sequence, those at 2600 ms just before its 2700 ms are up.
    // Escape quits a user's session and a letter changes nothing there, while in a ghost session a
    // letter means takeover even that late.
    const struct {
        long long at;
        DOSKey key;
        bool ghost;
        GemExit exit;
    } cases[] = {
        {1000, DOSKey::escape(), false, GemExit::quit},   {2600, DOSKey::escape(), false, GemExit::quit},
        {2600, DOSKey::ch('a'), false, GemExit::reboot},  {1000, DOSKey::ch('a'), true, GemExit::takeover},
        {2600, DOSKey::ch('a'), true, GemExit::takeover},
    };
    for (const auto& c : cases) {
        Desk d(c.ghost);
        d.up();
        d.ctx.keyAt(c.at, c.key);
        EXPECT_EQ(d.s.bombSequence(), c.exit) << c.at << " " << c.ghost;
    }
    Desk d;
    d.up();
    // A stop from the host wins over the reboot that would otherwise end the sequence.
    d.ctx.stopAt(1500);
    EXPECT_EQ(d.s.bombSequence(), GemExit::stop);
}

TEST(GemSession, TheStopEndsEveryPhase) {
    // The times reach from the black boot screen, through the white one and the icons, into the
    // ghost's script. Wherever the session is waiting, it must return within about one frame of
    // the stop.
    for (long long at : {100LL, 1200LL, 3000LL, 8000LL, 20000LL, 31000LL}) {
        Desk d(true, true);
        d.ctx.stopAt(at);
        EXPECT_EQ(d.s.run(), GemExit::stop) << at;
        EXPECT_LE(d.ctx.nowMs(), at + 20);
    }
    Desk d;
    d.ctx.stopAt(70000);
    EXPECT_EQ(d.s.run(), GemExit::stop);
}

TEST(GemSession, GrowBoxEndsEarlyOnAKey) {
    Desk d(true);
    d.up();
    d.ctx.keyAt(40, DOSKey::ch('k'));
    EXPECT_EQ(d.s.growBox({28, 28, 32, 32}, {104, 36, 456, 300}), GemExit::takeover);
    // The early return has to clear the outline too, or later frames would go on drawing it over
    // the scene.
    EXPECT_FALSE(d.s.growOutline);
}

// What the desktop shows, in a word, as the test watches the ghost's script.
std::string phaseOf(const GemSession& s) {
    // The order of the tests matters, since several states hold at once. Bombs stand on a black
    // background, so they must be asked about before black.
    if (s.bombs > 0) return "bombs";
    if (s.bg == GemBackground::black) return "black";
    if (s.bg == GemBackground::white) return "white";
    // Dialogs lie over open windows, so they are asked about before the windows.
    if (s.dialog && s.dialog->kind == GemDialog::Kind::deskInfo) return "desk info";
    if (s.dialog && s.dialog->kind == GemDialog::Kind::controlPanel)
        return s.keyClick ? "control panel" : "key click off";
    if (s.dialog) return "alert";
    // A drag and the text view both happen with a window open. Asked after the window's path,
    // neither would ever be reported.
    if (std::holds_alternative<GemDrags::Move>(s.drag)) return "drag";
    if (s.viewAsText) return "text view";
    // The expected story has no such phase, so a folder that opened in a second window instead of
    // the first would make the test fail.
    if (s.windows.size() > 1) return "two windows";
    if (!s.windows.empty() && s.windows[0].path == "A:\\GAMES\\") return "GAMES";
    if (!s.windows.empty()) return "A:\\";
    return "desktop";
}

TEST(GemSession, TheGhostsWholeScriptEndsInARestart) {
    int withTextView = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Desk d(true, true, seed);
        d.ctx.settingsValue.soundEnabled = true;
        std::vector<std::string> story;
        GemRect before{}, after{};
        // Samples every 20 ms, well past the longest run of 42000 ms. A phase shorter than that
        // could be missed.
        for (int ms = 0; ms < 60000; ms += 20)
            d.ctx.at(ms, [&] {
                const std::string phase = phaseOf(d.s);
                // Only changes are recorded, so the story does not depend on how long a phase
                // lasts.
                if (story.empty() || story.back() != phase) story.push_back(phase);
                // A width of 0 means not yet taken, so the first sample of the drag is kept. The
                // frame after the drag is overwritten with each sample of the GAMES phase, and the
                // last one counts.
                if (phase == "drag" && before.w == 0) before = d.s.windows[0].frame;
                if (phase == "GAMES") after = d.s.windows[0].frame;
            });
        EXPECT_EQ(d.s.run(), GemExit::reboot);
        std::vector<std::string> expected = {"black", "white",         "desktop",       "A:\\", "desk info",
                                             "A:\\",  "control panel", "key click off", "A:\\"};
        // The first nine phases, 0 to 8, are the same in each run. Entry 9 is either the optional
        // text view or already the drag, and the size test keeps a story that broke off early from
        // being read past its end.
        if (story.size() > 9 && story[9] == "text view") {
            ++withTextView;
            expected.insert(expected.end(), {"text view", "A:\\"});
        }
        expected.insert(expected.end(), {"drag", "A:\\", "GAMES", "bombs", "black"});
        EXPECT_EQ(story, expected);
        // The drag moved the window by (-80 to 40, 10 to 40).
        EXPECT_GE(after.x - before.x, -80);
        EXPECT_LE(after.x - before.x, 40);
        EXPECT_GE(after.y - before.y, 10);
        EXPECT_LE(after.y - before.y, 40);
        EXPECT_EQ(after.w, 456);
        // About half a minute of show at warp factor 1.
        EXPECT_GE(d.ctx.nowMs(), 28000);
        EXPECT_LE(d.ctx.nowMs(), 42000);
    }
    // Among the twelve seeds both forms of the script must occur, or one of them would go
    // untested.
    EXPECT_GT(withTextView, 0);
    EXPECT_LT(withTextView, 12);
}

// The frame a present hands over, composed afresh: the scene, the outline, the pointer.
std::vector<std::uint8_t> composed(const GemSession& s) {
    // Built without the session's own composing code, from its public state, so it can serve as a
    // second opinion. The order counts: the outline inverts the scene first, then the pointer
    // covers both.
    GemCanvas c;
    c.copyFrom(s.scene);
    c.resetClip();
    // A grow outline takes precedence over that of a drag, so at most one outline is drawn.
    if (s.growOutline)
        c.xorDotted(*s.growOutline);
    else if (const auto* move = std::get_if<GemDrags::Move>(&s.drag))
        c.xorDotted(move->outline);
    else if (const auto* size = std::get_if<GemDrags::Size>(&s.drag))
        c.xorDotted(size->outline);
    const int x = static_cast<int>(s.px), y = static_cast<int>(s.py);
    // The pointer is drawn on the desktop background alone: not on the black and white boot
    // screens, nor over a shown document.
    if (s.pointerVisible && s.bg == GemBackground::desktop && !s.showLines) {
        if (s.pointer == GemPointer::arrow) c.blit(gemArtArrow(), x, y);
        // The bee and the hand are centred 8 pixels in from their corner, while the arrow's
        // position is its top left corner.
        if (s.pointer == GemPointer::bee) c.blit(gemArtBee(), x - 8, y - 8);
        if (s.pointer == GemPointer::hand) c.blit(gemArtHand(), x - 8, y - 8);
    }
    return c.pixels();
}

// Frames are made up from the last one where only the outline and the pointer moved, and come
// with the box they changed: each must still be the whole composition, and no pixel may change
// outside its box.
TEST(GemSession, EveryFrameOfTheGhostDemoIsWholeAndInsideItsBox) {
    for (std::uint64_t seed : {3, 4}) {
        SCOPED_TRACE(seed);
        Desk d(true, true, seed);
        DOSScreen& screen = d.ctx.screen();
        // The picture before the first frame is the baseline. From then on each frame is compared
        // with the one before it, by pixels and by generation number.
        std::vector<std::uint8_t> last = gem_test::screenPixels(d.ctx);
        std::uint64_t lastGeneration = screen.pixelGeneration();
        int frames = 0, boxed = 0, outlined = 0;
        screen.setChangeHandler([&] {
            screen.takeChanges();
            const auto frame = screen.snapshotPixelFrame();
            // A notice without a new pixel generation brings no new picture and must not count as
            // a frame.
            if (!frame || frame->generation == lastGeneration) return;
            ++frames;
            // A failed ASSERT leaves just this lambda, not the test. The baseline then stays at
            // the last good frame, and the later frames are still checked.
            ASSERT_EQ(*frame->pixels, composed(d.s)) << "frame " << frames;
            if (const auto box = screen.pixelChanges(lastGeneration, frame->generation)) {
                ++boxed;
                const auto changed = dosChangedBox(last.data(), frame->pixels->data(), GemCanvas::width,
                                                   {0, 0, GemCanvas::width, GemCanvas::height});
                if (changed) {
                    // Uniting the reported box with the pixels that really changed must leave it
                    // as it was, which means it contains them. A box that is too large passes; one
                    // that is too small would leave stale pixels on a screen that redraws just the
                    // box.
                    EXPECT_EQ(box->united(*changed), *box) << "frame " << frames;
                }
            }
            if (d.s.growOutline || !std::holds_alternative<GemDrags::None>(d.s.drag)) ++outlined;
            last = *frame->pixels;
            lastGeneration = frame->generation;
        });
        screen.takeChanges();
        EXPECT_EQ(d.s.run(), GemExit::reboot);
        // The handler refers to locals declared after the desk, which are destroyed before it, so
        // it must be gone by then.
        screen.setChangeHandler(nullptr);
        EXPECT_GT(frames, 300);
        // Without this the test could pass on a run that hardly drew an outline, the very case
        // where frames are made from the last one.
        EXPECT_GT(outlined, 20);
        EXPECT_EQ(boxed, frames);
    }
}

TEST(GemSession, TheGhostChoosesFromTheMenuItOpened) {
    // Before the pointer kept off the other titles, the way from "Desk" to "Desktop Info..."
    // often brushed "File" and the click chose "Open" there.
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        Desk d(true, false, seed);
        d.up();
        d.s.icons[0].selected = true; // "Open" would be enabled
        // The middle of drive A's icon: it starts at 28 and is 32 wide, so 28 + 16 = 44.
        d.s.px = 44;
        d.s.py = 44;
        using namespace GemGhostSteps;
        for (const GemGhostStep& step : {move(menuTitle("Desk")), wait(500),
                                         move(menuItem("Desk", "Desktop Info...")), wait(350), click()})
            ASSERT_EQ(d.s.ghostStep(step), GemGhostResult::next);
        ASSERT_TRUE(d.s.dialog) << seed;
        EXPECT_EQ(d.s.dialog->kind, GemDialog::Kind::deskInfo) << seed;
        EXPECT_FALSE(d.s.pending) << seed;
    }
}

TEST(GemSession, TheFullScriptIsBuiltFromItsThreeParts) {
    int withText = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Desk d(true, true, seed);
        const auto steps = d.s.fullScript();
        // The optional text view part adds twelve steps to the forty others.
        ASSERT_TRUE(steps.size() == 40u || steps.size() == 52u) << steps.size();
        withText += steps.size() == 52u;
        EXPECT_EQ(steps.front(), GemGhostSteps::wait(1500));
        // Step 28 comes before the optional part, so its index is the same in both forms.
        EXPECT_EQ(steps[28], GemGhostSteps::wait(600));
        // Counted from the end, because the optional part shifts it: step 31 of 40 or step 43 of
        // 52.
        const GemGhostStep& drag = steps[steps.size() - 9];
        ASSERT_EQ(drag.kind, GemGhostStep::Kind::drag);
        EXPECT_GE(drag.dx, -80);
        EXPECT_LE(drag.dx, 40);
        EXPECT_GE(drag.dy, 10);
        EXPECT_LE(drag.dy, 40);
        EXPECT_EQ(steps.back().kind, GemGhostStep::Kind::doubleClick);
    }
    EXPECT_GT(withText, 8);
    EXPECT_LT(withText, 32);
}

TEST(GemSession, ResumeScriptsTidyUpFirst) {
    using namespace GemGhostSteps;
    using K = GemTarget::Kind;
    Desk d;
    d.up();
    // With nothing open there is nothing to tidy, so the script goes straight to opening the drive
    // and starting a program from it.
    EXPECT_EQ(d.s.resumeScript(),
              (std::vector<GemGhostStep>{wait(800), move(deskIcon(0)), wait(250), doubleClick(), wait(900),
                                         move(plain(K::topProgram)), wait(500), doubleClick()}));
    d.openWindow();
    d.s.menuOpen = 1;
    d.s.showLines = gemReadme();
    d.s.openAlert(GemAlerts::document(VornFile{}));
    // Things are closed from front to back: first the menu, then the document, then the alert by
    // its Cancel button. The document has to go before the alert, since a click closes a shown
    // document first. A window is already open, so the steps for the drive icon are left out.
    EXPECT_EQ(d.s.resumeScript(),
              (std::vector<GemGhostStep>{wait(800), move(plain(K::menuCloseSpot)), click(), wait(400),
                                         click(), wait(400), move(dialogButton("Cancel")), wait(300), click(),
                                         wait(500), move(plain(K::topProgram)), wait(500), doubleClick()}));
    d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
    d.s.menuOpen.reset();
    d.s.showLines.reset();
    // Step 0 is the opening wait, so step 1 is where the tidying starts. It aims at the control
    // panel's closer, as that dialog has no button to find by name.
    EXPECT_EQ(d.s.resumeScript()[1], move(plain(K::controlCloser)));
    d.s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
    EXPECT_EQ(d.s.resumeScript()[1], move(dialogButton("OK")));
}

TEST(GemSession, GhostTargets) {
    Desk d(true);
    d.up();
    using namespace GemGhostSteps;
    using K = GemTarget::Kind;
    // Targets are scattered at random around their middle, so fifty draws are tried. The icon's
    // middle is 44, give or take 3, and the title varies sideways but keeps y at 9.
    for (int i = 0; i < 50; ++i) {
        const auto a = d.s.resolve(deskIcon(0));
        ASSERT_TRUE(a);
        EXPECT_GE(a->x, 41);
        EXPECT_LE(a->x, 47);
        EXPECT_GE(a->y, 41);
        EXPECT_LE(a->y, 47);
        const auto title = d.s.resolve(menuTitle("Options"));
        EXPECT_GE(title->x, 190);
        EXPECT_LE(title->x, 202);
        EXPECT_EQ(title->y, 9);
        const auto spot = d.s.resolve(plain(K::menuCloseSpot));
        EXPECT_GE(spot->x, 590);
        EXPECT_LE(spot->y, 394);
    }
    EXPECT_FALSE(d.s.resolve(deskIcon(3)));
    EXPECT_FALSE(d.s.resolve(menuTitle("Edit")));
    EXPECT_FALSE(d.s.resolve(menuItem("Desk", "Control Panel"))); // the menu is not open
    d.s.menuOpen = 0;
    const auto item = d.s.resolve(menuItem("Desk", "Control Panel"));
    ASSERT_TRUE(item);
    // Control Panel is the third row: 19 for the menu bar, two rows of 16 above it, and 9 for the
    // box's line and half a row, which gives 60.
    EXPECT_EQ(item->y, 19 + 32 + 9);
    // The box starts at 16 and the text 16 further in. Thirteen letters of 8 pixels are 104 wide,
    // half of which is 52, so the middle is at 84.
    EXPECT_NEAR(item->x, 16 + 16 + 52, 8);
    // This entry is not in the open Desk menu, and a name that is not found gives no point.
    EXPECT_FALSE(d.s.resolve(menuItem("Desk", "Format...")));
    EXPECT_FALSE(d.s.resolve(plain(K::controlCloser)));
    EXPECT_FALSE(d.s.resolve(plain(K::topMover)));
    EXPECT_FALSE(d.s.resolve(plain(K::topProgram)));
    EXPECT_FALSE(d.s.resolve(dialogButton("OK")));
    d.s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
    // Desktop information has a single button, so the name asked for is not looked at. In an alert
    // the name must match, as the two lines with Print and OK show.
    EXPECT_NEAR(d.s.resolve(dialogButton("whatever"))->y, 297, 2);
    d.s.openAlert(GemAlerts::document(VornFile{}));
    EXPECT_NEAR(d.s.resolve(dialogButton("Print"))->x, 344, 8);
    EXPECT_FALSE(d.s.resolve(dialogButton("OK")));
    d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
    EXPECT_FALSE(d.s.resolve(dialogButton("OK")));
    EXPECT_NEAR(d.s.resolve(plain(K::controlKeyClick))->x, 178, 2);
}

TEST(GemSession, EntryPointsScrollTheirEntryIntoView) {
    Desk d(true);
    d.up();
    d.s.viewAsText = true;
    GemWindow& w = d.openWindow("A:\\");
    // 120 high, less 43 above the list and 20 below it, leaves 57 pixels, which hold three whole
    // lines of 16.
    w.frame = {10, 30, 200, 120}; // three lines
    w.scroll = 5;
    const auto games = d.s.entryPoint("GAMES");
    ASSERT_TRUE(games);
    // GAMES is the second entry. Scrolled to 5 it lay above the view, so the list moves back just
    // far enough to make it the top line, whose middle is 43 + 8 below the window's top.
    EXPECT_EQ(d.s.windows[0].scroll, 1);
    EXPECT_EQ(games->y, 30 + 43 + 8);
    EXPECT_GE(games->x, 11 + 40);
    EXPECT_LE(games->x, 11 + 70);
    d.s.entryPoint("README.TXT");
    // Ten entries with three in view allow a scroll of at most 7.
    EXPECT_EQ(d.s.windows[0].scroll, 7); // clamped
    EXPECT_FALSE(d.s.entryPoint("CHESS.PRG"));
    // Drive B's window lists drive A's programs.
    d.s.windows[0].path = "B:\\UTILITY\\";
    d.s.windows[0].frame = {104, 36, 456, 300};
    d.s.viewAsText = false;
    for (int i = 0; i < 20; ++i) {
        const auto p = d.s.resolve(GemGhostSteps::plain(GemTarget::Kind::topProgram));
        ASSERT_TRUE(p);
        // In the icon view the first row starts 47 below the window's top, at 83. The middle of a
        // 32 pixel icon is 16 further down, give or take 3.
        EXPECT_GE(p->y, 83 + 13);
        EXPECT_LE(p->y, 83 + 19);
    }
    d.s.windows[0].path = "A:\\AUTO\\";
    EXPECT_TRUE(d.s.resolve(GemGhostSteps::plain(GemTarget::Kind::topProgram)));
    // A path that the floppy does not have gives no point instead of an error.
    d.s.windows[0].path = "A:\\NOTHING\\";
    EXPECT_FALSE(d.s.resolve(GemGhostSteps::plain(GemTarget::Kind::topProgram)));
}

TEST(GemSession, GlidesAndTheirLength) {
    // The lengths follow 300 ms plus 1.1 ms for each pixel, but not under 350. For 100 pixels that
    // is 410, for the whole diagonal of about 753 pixels 1128, and standing still gives 350. Warp
    // 9 divides the result by four.
    const struct {
        int warp;
        int fromX, fromY, toX, toY;
        double expectMs;
    } cases[] = {
        {1, 100, 100, 100, 100, 350}, {1, 0, 0, 639, 399, 1128},     {1, 100, 100, 200, 100, 410},
        {9, 0, 0, 639, 399, 282},     {9, 100, 100, 100, 100, 87.5},
    };
    for (const auto& c : cases) {
        Desk d(true);
        d.up();
        d.ctx.settingsValue.warpFactor = c.warp;
        d.s.px = c.fromX;
        d.s.py = c.fromY;
        EXPECT_EQ(d.s.glide({c.toX, c.toY}), GemGhostResult::next);
        EXPECT_EQ(static_cast<int>(d.s.px), c.toX);
        EXPECT_EQ(static_cast<int>(d.s.py), c.toY);
        EXPECT_GE(d.ctx.nowMs(), c.expectMs - 1) << c.toX;
        // The frame that reaches the end is still shown for its own frame.
        EXPECT_LE(d.ctx.nowMs(), c.expectMs + 34) << c.toX;
    }
    // A drag of 1200 ms at warp 9 takes 0.3 s; no glide is shorter than 0.05 s.
    Desk d(true);
    d.up();
    d.ctx.settingsValue.warpFactor = 9;
    d.openWindow();
    // A point on the title bar of the window at (104, 36), where a drag moves the window. Going by
    // (-30, 20) leaves it at (74, 56).
    d.s.px = 200;
    d.s.py = 45;
    EXPECT_EQ(d.s.ghostStep(GemGhostSteps::drag(-30, 20)), GemGhostResult::next);
    EXPECT_GE(d.ctx.nowMs(), 300);
    EXPECT_LE(d.ctx.nowMs(), 334);
    EXPECT_EQ(d.s.windows[0].frame.x, 74);
    EXPECT_EQ(d.s.windows[0].frame.y, 56);
    EXPECT_FALSE(d.s.buttonDown);
    const long long t = d.ctx.nowMs();
    // 10 ms divided by four would be 2.5 ms, less than a frame, so the lower limit of 50 ms
    // applies.
    EXPECT_EQ(d.s.glide({200, 200}, 10), GemGhostResult::next);
    EXPECT_GE(d.ctx.nowMs() - t, 50);
}

TEST(GemSession, TheGhostsDoubleClickIsQuickEnoughForEverySpeed) {
    Desk d(true);
    d.up();
    // The two clicks must fall within the time this speed allows. If they came too slowly, they
    // would count as single clicks and no window would open.
    d.s.dblClick = 5;
    d.s.px = 44;
    d.s.py = 44;
    EXPECT_EQ(d.s.ghostClicks(2), GemGhostResult::next);
    ASSERT_EQ(d.s.windows.size(), 1u); // the drive opened at once
    EXPECT_EQ(d.s.pointer, GemPointer::arrow);
}

TEST(GemSession, AKeyEndsAnyGhostStep) {
    Desk d(true, true);
    d.up();
    d.ctx.keyAt(100, DOSKey::ch('q'));
    // A glide this long takes several hundred milliseconds, so ending by 117 ms shows that the key
    // at 100 broke it off within a frame. The key stays in the buffer for the taker.
    EXPECT_EQ(d.s.glide({600, 300}), GemGhostResult::takeover);
    EXPECT_LE(d.ctx.nowMs(), 117);
    EXPECT_EQ(d.ctx.keyboard().count(), 1u);
}

TEST(GemSession, TheUsersMouseDuringAGlideHandsOver) {
    Desk d(true, true);
    d.up();
    d.ctx.mouse().setEnabled(true);
    d.ctx.at(600, [&] { d.ctx.mouse().addMotion(10, 0); });
    // Escape comes after the hand-over, to end the interactive loop in the last line.
    d.ctx.at(800, [&] { d.ctx.keyboard().inject(DOSKey::escape()); });
    // This test calls a step directly instead of run, so it sets the marks of a running ghost
    // itself. becomeInteractive must clear the flag again.
    d.ctx.ghost = true;
    d.s.ghostStarted = d.s.now();
    // The ghost holds the button while it drags.
    d.openWindow();
    d.s.px = 200;
    d.s.py = 45;
    // The drag lasts 1200 ms at warp 1, so the motion at 600 ms arrives while the button is down.
    EXPECT_EQ(d.s.ghostStep(GemGhostSteps::drag(-100, 100)), GemGhostResult::handOver);
    EXPECT_NEAR(d.ctx.nowMs(), 617, 17);
    EXPECT_FALSE(d.s.buttonDown); // released before the hand-over
    // Taken before becomeInteractive, which adds the recorded motion. The user's 10 pixels
    // continue from where the ghost left the pointer.
    const int x = static_cast<int>(d.s.px);
    d.s.becomeInteractive();
    EXPECT_FALSE(d.ctx.ghost);
    EXPECT_EQ(static_cast<int>(d.s.px), x + 10); // the recorded motion replayed
    EXPECT_EQ(d.s.interactiveLoop(), GemExit::quit);
}

TEST(GemSession, MouseMotionDuringTheBootHandsOverAtTheFirstNormalFrame) {
    Desk d(true, true);
    d.ctx.mouse().setEnabled(true);
    // This falls in the white screen of the boot show, which goes on to its end. The motion is
    // kept until then and added to the starting position: 320 + 30 = 350.
    d.ctx.at(1000, [&] { d.ctx.mouse().addMotion(30, 30); });
    d.ctx.at(5000, [&] { d.ctx.keyboard().inject(DOSKey::escape()); });
    EXPECT_EQ(d.s.run(), GemExit::quit); // Escape ends the user's session
    EXPECT_FALSE(d.s.ghost);
    EXPECT_EQ(static_cast<int>(d.s.px), 350); // the motion was replayed
    // The hand-over came before the ghost had opened anything.
    EXPECT_TRUE(d.s.windows.empty());
}

TEST(GemSession, TheGhostReturnsAfterIdleTime) {
    // A session started by autorun waits for the autotype delay, but at least 5 seconds: 3 becomes
    // 5, and 20 stays 20. One the user started waits 60 seconds whatever the delay, even 90. With
    // autorun off the ghost does not return.
    const struct {
        bool autorun;
        bool fromAutorun;
        int autoTypeStart;
        double resumeAfterSeconds; // negative: never
    } cases[] = {
        {true, true, 3, 5},    {true, true, 20, 20}, {true, false, 3, 60},
        {true, false, 90, 60}, {false, true, 3, -1}, {false, false, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autorun << c.fromAutorun << " " << c.autoTypeStart);
        Desk d(false, c.fromAutorun);
        d.up();
        d.ctx.settingsValue.autorunEnabled = c.autorun;
        d.ctx.settingsValue.autoTypeStart = c.autoTypeStart;
        long long resumedAt = -1;
        for (int ms = 0; ms < 70000; ms += 10)
            d.ctx.at(ms, [&d, &resumedAt, ms] {
                if (d.s.ghost && resumedAt < 0) resumedAt = ms;
            });
        // Ends the cases without a return. The 60 second cases must finish before it as well, so
        // the resumed script has less than ten seconds.
        d.ctx.stopAt(70000);
        const GemExit exit = d.s.interactiveLoop();
        if (c.resumeAfterSeconds < 0) {
            EXPECT_EQ(exit, GemExit::stop);
            EXPECT_EQ(resumedAt, -1);
        } else {
            EXPECT_EQ(exit, GemExit::reboot); // the resumed ghost opens drive A and starts a program
            EXPECT_GT(resumedAt, c.resumeAfterSeconds * 1000);
            // The margin covers the frame that notices the idle time and the 10 ms between
            // samples.
            EXPECT_LE(resumedAt, c.resumeAfterSeconds * 1000 + 30);
            EXPECT_FALSE(d.s.windows.empty());
        }
    }
}

TEST(GemSession, AResumedGhostWithoutAProgramStillEndsInBombs) {
    Desk d(false, true);
    d.up();
    d.ctx.settingsValue.autoTypeStart = 3;
    // The folder does not exist, so the script's program cannot be found. The session must still
    // end in a restart and not hang until the stop at 30000 ms.
    d.openWindow("A:\\NOTHING\\");
    d.ctx.stopAt(30000);
    EXPECT_EQ(d.s.interactiveLoop(), GemExit::reboot);
    EXPECT_EQ(d.s.windows.size(), 1u);
    // The ghost returns after 5 seconds, the lower limit for its delay, which leaves under seven
    // for the script and the bombs.
    EXPECT_LT(d.ctx.nowMs(), 12000);
}

TEST(GemSession, KeysAndClicksOnlyCloseADocument) {
    Desk d;
    d.up();
    d.s.openAlert(GemAlerts::vt52());
    d.s.showLines = gemReadme();
    d.ctx.keyboard().inject(DOSKey::enter());
    d.s.tick(GemTickMode::normal);
    EXPECT_FALSE(d.s.showLines);
    EXPECT_TRUE(d.s.dialog); // the Enter went to the document, not the alert
}

TEST(GemSession, InputPutsOffTheGhostsReturn) {
    Desk d(false, true);
    d.up();
    d.ctx.settingsValue.autoTypeStart = 3;
    d.ctx.mouse().setEnabled(true);
    // Each input comes before the 5 idle seconds are up and starts them again: the motion at 4000
    // moves the return from 5000 to 9000, and the key at 8000 moves it to 13000.
    d.ctx.at(4000, [&] { d.ctx.mouse().addMotion(1, 0); });
    d.ctx.at(8000, [&] { d.ctx.keyboard().inject(DOSKey::ch('a')); });
    long long resumedAt = -1;
    for (int ms = 0; ms < 20000; ms += 10)
        d.ctx.at(ms, [&d, &resumedAt, ms] {
            if (d.s.ghost && resumedAt < 0) resumedAt = ms;
        });
    d.ctx.stopAt(20000);
    d.s.interactiveLoop();
    EXPECT_GT(resumedAt, 13000);
    EXPECT_LE(resumedAt, 13050);
}

TEST(GemSession, TheControlPanelClockIsRedrawnEachMinute) {
    Desk d;
    d.up();
    d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
    d.s.tick(GemTickMode::normal);
    const long long first = d.s.lastClockMinute;
    // The virtual clock starts at 1994-06-14 09:30 UTC, exactly on a minute, so the first change
    // is a full 60 seconds away.
    EXPECT_EQ(first, (771586200 + 0) / 60);
    int renders = 0;
    // 4200 frames at about 60 a second are some 70 seconds, long enough to pass one minute and too
    // short for a second.
    for (int i = 0; i < 60 * 70; ++i) {
        d.s.tick(GemTickMode::normal);
        renders += d.s.lastClockMinute != first + renders;
    }
    EXPECT_EQ(d.s.lastClockMinute, first + 1);
}

} // namespace
