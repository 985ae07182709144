// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "FakeGuestContext.hpp"
#include "PasswordHash.hpp"
#include "QLTestSupport.hpp"
#include "machine/test_boot_support.hpp"
#include "ql/QLSession.hpp"

namespace {

// Runs whole QL sessions on a fake guest context that holds the clock, keyboard, screen and sound.
// A typical test first schedules its keys, its probes and the moment of the stop in milliseconds,
// then calls boot(), which blocks until the session ends, and afterwards reads the windows, the
// canvas and the context's counters. The schedule must therefore be complete before boot(), and
// something in it must end the run. Probes run inside the session, so they see its state at that
// moment and copy it into locals. The QLEntry tests take the longer way through the DOS shell
// instead.
const DOSKey kF1 = DOSKey::ext(DOSExtendedKey::f1);

// Types a line into the keyboard at `ms`, one key every 10 ms, then Enter; returns when done.
long long typeAt(FakeGuestContext& ctx, long long ms, std::string_view line) {
    // "RUN" typed at 2600 puts R at 2600, U at 2610, N at 2620 and Enter at 2630, and 2640 comes
    // back. Passing that result on as the next start keeps successive lines from overlapping.
    for (char c : line) {
        ctx.keyAt(ms, DOSKey::ch(static_cast<std::uint8_t>(c)));
        ms += 10;
    }
    ctx.keyAt(ms, DOSKey::enter());
    return ms + 10;
}

// A QL booted by hand: F1 at 1000 ms; the editor takes keys from 2600 ms (after the drive).
struct Session : ::testing::Test {
    // Declared before ql, so it is destroyed after the session that was built on it.
    FakeGuestContext ctx;
    // Null until boot() runs. Probes may name it earlier because they are only called from inside
    // the run.
    std::unique_ptr<QLSession> ql;
    QLExit exit = QLExit::stopped;
    static constexpr long long kEditor = 2600;

    // Otherwise the idle ghost could start typing in the middle of a test's own keys. Tests about
    // idling switch it back on.
    void SetUp() override { ctx.settingsValue.autorunEnabled = false; }
    // The session object outlives the run, so its windows, lastLine and ghost state can be read
    // after this returns.
    QLExit boot(bool ghost = false) {
        ql = std::make_unique<QLSession>(ctx, ghost);
        exit = ql->run();
        return exit;
    }
    void handStart() { ctx.keyAt(1000, kF1); }
    long long elapsed(const std::function<void()>& f) {
        const long long before = ctx.nowMs();
        f();
        return ctx.nowMs() - before;
    }
};

TEST_F(Session, PowerOnShowsNoiseThenTheChoice) {
    std::optional<DOSPixelFrame> noise, choice;
    // The session presents into the screen's frame, which the test reads; the frame was
    // switched on by qlRunSession normally, so switch it on here.
    ctx.screen().enterPixelMode(0, 512, 256, qlPalette(), 4.0 / 3.0);
    // The noise lasts 900 ms, so 100 lies inside it, while 950 falls after its end and before the
    // Escape at 1000.
    ctx.at(100, [&] { noise = ctx.screen().snapshotPixelFrame(); });
    ctx.at(950, [&] { choice = ctx.screen().snapshotPixelFrame(); });
    ctx.keyAt(1000, DOSKey::escape());
    EXPECT_EQ(boot(), QLExit::escape);
    ASSERT_TRUE(noise && choice);
    // The set reduces the 512 x 256 pixels to the distinct colours among them. The comparison then
    // fails for a missing colour as well as for an extra one.
    std::set<int> colours(noise->pixels->begin(), noise->pixels->end());
    EXPECT_EQ(colours, (std::set<int>{0, 2, 4, 7}));
    // The choice: white text on black, nothing else.
    QLCanvas expected;
    // The expected picture is drawn with the canvas's own text routine, so this checks wording,
    // position and colour, not the shape of the letters.
    expected.text("F1 ... monitor", 214, 190, 7);
    expected.text("F2 ... TV", 214, 202, 7);
    expected.text("\xA9 1983 Sinclair Research Ltd", 172, 230, 7);
    EXPECT_TRUE(std::equal(expected.px.begin(), expected.px.end(), choice->pixels->begin()));
}

TEST_F(Session, OnlyF1OrF2LeaveTheChoice) {
    ctx.keyAt(1000, DOSKey::ch(' '));
    ctx.keyAt(1010, DOSKey::enter());
    ctx.keyAt(1020, DOSKey::ext(DOSExtendedKey::f3));
    bool stillChoosing = false;
    // Pixel (258, 1) tells the two screens apart: it is 0 on the choice screen and 2 once #1 has
    // its paper.
    ctx.at(1500, [&] { stillChoosing = ql->canvas.at(258, 1) == 0; }); // no SuperBASIC yet
    ctx.keyAt(2000, DOSKey::ext(DOSExtendedKey::f2));
    // F2 leads to an editor that waits for keys, so only this stop ends the run. It leaves 3 s for
    // the start-up.
    ctx.stopAt(5000);
    EXPECT_EQ(boot(), QLExit::stopped);
    EXPECT_TRUE(stillChoosing);
    EXPECT_EQ(ql->canvas.at(256, 0), 0);  // the SuperBASIC screen: #1's border
    EXPECT_EQ(ql->canvas.at(258, 1), 2);  // #1's paper
    EXPECT_EQ(ql->canvas.at(2, 1), 7);    // #2's paper
    EXPECT_EQ(ql->canvas.at(10, 250), 0); // #0
}

// Numbered lines are stored, the others run at once. PRINT writes to #1, LIST to #2, and commands
// and errors appear in #0.
TEST_F(Session, LinesTypedAtTheEditorRunAndReadBack) {
    handStart();
    long long t = typeAt(ctx, kEditor, "10 FOR i = 1 TO 3");
    t = typeAt(ctx, t, "20 PRINT \"Hello \"; i");
    t = typeAt(ctx, t, "30 END FOR i");
    t = typeAt(ctx, t, "RUN");
    t = typeAt(ctx, t, "LIST 20");
    // An unknown name, answered with "bad name". That is the seventh line in #0, so the three
    // program lines are gone and four lines remain above the cursor's row.
    t = typeAt(ctx, t, "foo");
    ctx.stopAt(t + 500);
    boot();
    EXPECT_EQ(qlWindowText(ql->w1), "Hello 1\nHello 2\nHello 3\n");
    EXPECT_EQ(qlWindowText(ql->w2), "20 PRINT \"Hello \"; i\n");
    // The command window holds five rows: the first lines scrolled off.
    EXPECT_EQ(qlWindowText(ql->w0), "RUN\nLIST 20\nfoo\nbad name\n");
    // A line that failed is remembered just like one that worked.
    EXPECT_EQ(ql->lastLine, "foo");
}

TEST_F(Session, EditorKeys) {
    handStart();
    ctx.keyAt(kEditor, DOSKey::ch('p'));
    ctx.keyAt(kEditor + 10, DOSKey::ext(DOSExtendedKey::up)); // ignored: the buffer is not empty
    ctx.keyAt(kEditor + 20, DOSKey::backspace());
    ctx.keyAt(kEditor + 30, DOSKey::backspace()); // nothing left to erase
    long long t = typeAt(ctx, kEditor + 40, "PRINT 7");
    ctx.keyAt(t, DOSKey::enter()); // empty: lastLine stays
    // Up brings back "PRINT 7" because the buffer is empty here. The Enter at t + 40 runs it
    // again, which gives the second 7.
    ctx.keyAt(t + 10, DOSKey::ext(DOSExtendedKey::up));
    // Tab and Left must leave the recalled line as it is: it is echoed and run unchanged.
    ctx.keyAt(t + 20, DOSKey::tab());
    ctx.keyAt(t + 30, DOSKey::ext(DOSExtendedKey::left));
    ctx.keyAt(t + 40, DOSKey::enter());
    ctx.stopAt(t + 300);
    boot();
    EXPECT_EQ(qlWindowText(ql->w1), "7\n7\n");
    EXPECT_EQ(qlWindowText(ql->w0), "PRINT 7\nPRINT 7\n");
    EXPECT_EQ(ql->lastLine, "PRINT 7");
}

TEST_F(Session, EscapeAtTheEditorLeavesTheQL) {
    handStart();
    // Nothing else in this schedule ends the run, so Escape alone has to.
    ctx.keyAt(kEditor, DOSKey::escape());
    EXPECT_EQ(boot(), QLExit::escape);
}

// A nominal 900 ms pause is divided by 1 at warp 1, by 3 at warp 7 and by 4 at warp 8. Warp 9 gets
// no shorter than 8, so 225 ms is the floor here.
TEST_F(Session, TheDelayRule) {
    struct Case {
        int warp;
        long long ms;
    } cases[] = {{1, 900}, {7, 300}, {8, 225}, {9, 225}};
    for (const Case& c : cases) {
        FakeGuestContext fresh;
        fresh.settingsValue.warpFactor = c.warp;
        QLSession s(fresh, false);
        const long long before = fresh.nowMs();
        // pause() works without run(), since it needs only the context's clock and settings. It
        // may overshoot by one look of 15 ms, hence the tolerance.
        s.pause(900);
        EXPECT_NEAR(fresh.nowMs() - before, c.ms, 15) << c.warp;
    }
}

TEST_F(Session, AStopEndsEveryWaitWithinOneStep) {
    ctx.stopAt(500); // at the power-on noise
    EXPECT_EQ(boot(), QLExit::stopped);
    // 500 plus one 15 ms step. Waiting out the noise would end at 900 instead.
    EXPECT_LE(ctx.nowMs(), 515);
    FakeGuestContext c2;
    c2.keyAt(1000, kF1);
    // The drive runs between F1 at 1000 and the editor at 2600, so this stop hits a different wait
    // from the one above.
    c2.stopAt(1700); // during the drive's start
    QLSession s2(c2, false);
    EXPECT_EQ(s2.run(), QLExit::stopped);
    EXPECT_LE(c2.nowMs(), 1715);
}

TEST_F(Session, TheGhostBootsPressesF1AndTypesItsDemonstration) {
    ctx.ghost = true; // the DOS ghost writer started it
    // The flags start with the opposite of what is expected, so a probe that never fires fails the
    // test.
    bool superBasicAt2300 = true, superBasicAt3500 = false;
    ctx.at(2300, [&] { superBasicAt2300 = ql->canvas.at(258, 1) == 2; });
    ctx.at(3500, [&] { superBasicAt3500 = ql->canvas.at(258, 1) == 2; });
    ctx.stopAt(12000);
    boot(true);
    EXPECT_FALSE(superBasicAt2300); // 900 noise + 1500 wait: F1 comes only after that
    EXPECT_TRUE(superBasicAt3500);
    const std::string typed = qlWindowText(ql->w0);
    // "DIR mdv1_" and its line end make exactly ten characters. What the ghost typed later depends
    // on its pace and is left open.
    EXPECT_EQ(typed.substr(0, 10), "DIR mdv1_\n") << typed;
    EXPECT_TRUE(ql->ghost);
}

TEST_F(Session, ARealKeyTakesOverAndIsSwallowed) {
    ctx.ghost = true;
    ctx.interrupted = true;
    ctx.keyAt(5000, DOSKey::ch('z')); // while the ghost types
    // This key comes 1 ms after the one that takes over, so it is still waiting when the takeover
    // empties the queue.
    ctx.keyAt(5001, DOSKey::ch('y')); // flushed with the rest
    bool ghostAfter = true;
    // A value the queue cannot plausibly have, so a probe that did not run is not mistaken for an
    // empty keyboard.
    std::size_t queued = 99;
    ctx.at(5100, [&] {
        ghostAfter = ql->ghost;
        queued = ctx.keyboard().count();
    });
    // By now the person has control, and these keys must reach the editor as ordinary typing.
    long long t = typeAt(ctx, 6000, "PRINT 42");
    ctx.stopAt(t + 500);
    boot(true);
    EXPECT_FALSE(ghostAfter);
    EXPECT_EQ(queued, 0u);
    EXPECT_FALSE(ctx.ghost);       // the DOS ghost writer is off
    EXPECT_FALSE(ctx.interrupted); // and its delays are no longer cut short
    EXPECT_TRUE(ql->ghostQueue.empty());
    EXPECT_EQ(qlWindowText(ql->w1), "42\n");
    const std::string cmd = qlWindowText(ql->w0);
    // The key that took over only ends the ghost. If it also reached the editor, a z would stand
    // in front of PRINT 42.
    EXPECT_EQ(cmd.find('z'), std::string::npos) << cmd;
}

TEST_F(Session, ATakeoverErasesTheGhostsHalfTypedLine) {
    ctx.ghost = true;
    std::string atTakeover, afterTakeover;
    // A look 10 ms before the takeover, when the ghost has typed the start of its line but has not
    // pressed Enter.
    ctx.at(6600, [&] { atTakeover = qlWindowText(ql->w0); });
    ctx.keyAt(6610, DOSKey::ch('z')); // the ghost is typing "DIR mdv1_"
    ctx.at(6700, [&] { afterTakeover = qlWindowText(ql->w0); });
    const long long t = typeAt(ctx, 7000, "PRINT 42");
    ctx.stopAt(t + 500);
    boot(true);
    // An assertion, because finding the window empty later proves nothing unless the ghost had
    // typed something by now.
    ASSERT_EQ(atTakeover.substr(0, 2), "DI") << atTakeover;
    EXPECT_EQ(afterTakeover, "");
    EXPECT_EQ(qlWindowText(ql->w0), "PRINT 42\n");
    EXPECT_EQ(qlWindowText(ql->w1), "42\n");
    // The erased half line leaves no trace in the editor's memory either.
    EXPECT_EQ(ql->lastLine, "PRINT 42");
}

TEST_F(Session, EscapeAsTheTakeoverKeyLeavesTheQL) {
    ctx.keyAt(4000, DOSKey::escape());
    EXPECT_EQ(boot(true), QLExit::escape);
    // Escape is noticed at the next 15 ms look, and 5 ms are left as slack. The same key ends both
    // the ghost and the session.
    EXPECT_LE(ctx.nowMs(), 4020);
}

// The start setting is in seconds and counts from the last key. A start of 3 still waits about 5
// s, as the ghost is off at 4900 ms and on by 5300. A start of 30 falls between 29800 and 30300.
// With autorun off, nothing happens even after a minute.
TEST_F(Session, IdleEditorStartsTheGhost) {
    struct Case {
        bool autorun;
        int start;
        long long before, after; // ms after the last key: ghost off at `before`, on at `after`
    } cases[] = {{true, 3, 4900, 5300}, {true, 30, 29800, 30300}, {false, 3, 4900, 60000}};
    for (const Case& c : cases) {
        FakeGuestContext fresh;
        fresh.settingsValue.autorunEnabled = c.autorun;
        fresh.settingsValue.autoTypeStart = c.start;
        fresh.keyAt(1000, kF1);
        fresh.keyAt(kEditor, DOSKey::ch('a'));
        fresh.keyAt(kEditor + 10, DOSKey::ch('b'));
        fresh.keyAt(kEditor + 20, DOSKey::ch('c'));
        // The third letter comes at 2620, so the first case looks at 7520 and 7920.
        const long long last = kEditor + 20;
        QLSession s(fresh, false);
        bool before = true, after = false;
        // The probes capture s and the flags by reference, which holds because they run inside
        // s.run() below, while these locals are alive.
        fresh.at(last + c.before, [&] { before = s.ghost; });
        fresh.at(last + c.after, [&] { after = s.ghost; });
        fresh.stopAt(last + c.after + 10);
        s.run();
        EXPECT_FALSE(before) << c.start;
        EXPECT_EQ(after, c.autorun) << c.start;
    }
}

TEST_F(Session, TheIdleGhostFirstErasesWhatWasTyped) {
    ctx.settingsValue.autorunEnabled = true;
    ctx.settingsValue.autoTypeStart = 5;
    handStart();
    ctx.keyAt(kEditor, DOSKey::ch('a'));
    ctx.keyAt(kEditor + 10, DOSKey::ch('b'));
    ctx.keyAt(kEditor + 20, DOSKey::ch('c'));
    std::vector<QLGhostAction> queue;
    // This is 5080 ms after the last letter, just past the 5 s start. The queue is copied because
    // the session keeps taking actions from its front.
    ctx.at(kEditor + 5100, [&] { queue.assign(ql->ghostQueue.begin(), ql->ghostQueue.end()); });
    ctx.stopAt(kEditor + 5200);
    boot();
    // Checked first, because indexing a shorter vector would be undefined.
    ASSERT_GE(queue.size(), 5u);
    // The first Backspace is already being pressed; two more follow, then the demonstration.
    EXPECT_EQ(queue[0], QLGhostAction::press(DOSKey::backspace()));
    EXPECT_EQ(queue[1], QLGhostAction::press(DOSKey::backspace()));
    EXPECT_EQ(queue[2], QLGhostAction::wait(800));
    EXPECT_EQ(queue[3], QLGhostAction::type("DIR mdv1_"));
}

TEST_F(Session, TwoGhostRunsShowEachOfficeProgramOnce) {
    QLSession s(ctx, false);
    // Both scripts come from one session, which remembers between the calls what it has shown. Two
    // separate sessions would not test that.
    const QLGhostScript a = s.ghostDemo(), b = s.ghostDemo();
    auto showsEasel = [](const QLGhostScript& sc) {
        return std::find(sc.begin(), sc.end(), QLGhostAction::type("EXEC_W mdv1_easel")) != sc.end();
    };
    // Unequal means that exactly one of the two scripts starts Easel.
    EXPECT_NE(showsEasel(a), showsEasel(b));
    EXPECT_EQ(a.back(), QLGhostAction::press(DOSKey::enter()));
    // The demonstration ends by typing CALL 0 and pressing Enter, the command that crashes the QL.
    EXPECT_EQ(a[a.size() - 2], QLGhostAction::type("CALL 0"));
}

TEST_F(Session, ExitWithoutPasswordEndsTheShow) {
    handStart();
    typeAt(ctx, kEditor, "EXIT");
    // No stop is scheduled: EXIT itself has to make the context stop.
    EXPECT_EQ(boot(), QLExit::stopped);
    EXPECT_EQ(ctx.exitCalls, 1);
    EXPECT_TRUE(ctx.stopping());
}

TEST_F(Session, ExitPasswordGoesThroughTheHashedMatcher) {
    ctx.settingsValue.exitPassword = PasswordHash::hash("pw");
    handStart();
    long long t = typeAt(ctx, kEditor, "EXIT");
    // The wrong word is as long as the right one, so both show two asterisks and only the matcher
    // can tell them apart. The 100 ms gap lets the prompt appear first.
    t = typeAt(ctx, t + 100, "px"); // wrong
    std::string afterWrong;
    ctx.at(t + 50, [&] { afterWrong = qlWindowText(ql->w0); });
    t = typeAt(ctx, t + 100, "EXIT");
    ctx.keyAt(t + 100, DOSKey::ch('q'));
    ctx.keyAt(t + 110, DOSKey::escape()); // cancelled: the QL goes on
    t = typeAt(ctx, t + 200, "EXIT");
    ctx.keyAt(t + 100, DOSKey::ch('p'));
    ctx.keyAt(t + 110, DOSKey::ch('x'));
    // Backspace removes the x, so the matcher is handed "pw" although three letters were typed.
    ctx.keyAt(t + 120, DOSKey::backspace());
    ctx.keyAt(t + 130, DOSKey::ch('w'));
    std::string prompt;
    // Read between the last letter and Enter, on the cursor's row. The minimum keeps the index
    // within the window's five rows, 0 to 4.
    ctx.at(t + 135, [&] { prompt = qlReadWindow(ql->w0)[std::min(ql->w0.cy, 4)]; });
    ctx.keyAt(t + 140, DOSKey::enter());
    EXPECT_EQ(boot(), QLExit::stopped);
    EXPECT_EQ(prompt, "Password: **");
    // One call for "px" and one for "pw". The attempt cancelled with Escape never reaches the
    // matcher.
    EXPECT_EQ(ctx.matchCalls, 2);
    EXPECT_EQ(ctx.exitCalls, 1);
    EXPECT_EQ(afterWrong, "EXIT\nPassword: **\nwrong password\n");
    // Seven lines were written in all. The first three, up to "wrong password", have scrolled off,
    // and the single asterisk belongs to the cancelled attempt.
    EXPECT_EQ(qlWindowText(ql->w0), "EXIT\nPassword: *\nEXIT\nPassword: **\n");
}

TEST_F(Session, CallCrashesAndBootRestarts) {
    handStart();
    const long long t = typeAt(ctx, kEditor, "CALL 0");
    EXPECT_EQ(boot(), QLExit::crashed);
    // The crash runs for 2600 ms before the session returns. The wait counts from t, which is 10
    // ms after the Enter.
    EXPECT_NEAR(ctx.nowMs() - t, 5 * 280 + 1200, 40);

    FakeGuestContext c2;
    c2.keyAt(1000, kF1);
    const long long t2 = typeAt(c2, kEditor, "BOOT");
    QLSession s2(c2, false);
    bool black = false;
    // Halfway through the 400 ms that BOOT takes, the whole canvas must be colour 0.
    c2.at(t2 + 200, [&] {
        black = std::all_of(s2.canvas.px.begin(), s2.canvas.px.end(), [](auto p) { return p == 0; });
    });
    EXPECT_EQ(s2.run(), QLExit::bootDOS);
    EXPECT_TRUE(black);
    EXPECT_NEAR(c2.nowMs() - t2, 400, 30);
}

TEST_F(Session, KeysTypedWhileAProgramRunsReachTheEditorAfterwards) {
    handStart();
    // PAUSE 100 lasts 2000 ms and a key would cut it short, so the typing starts at 2100. Twenty
    // circles at about 45 ms each keep the program busy for some 900 ms, and the eight keys arrive
    // within 70 ms of that.
    long long t = typeAt(ctx, kEditor, "PAUSE 100 : FOR i = 1 TO 20 : CIRCLE 50,50,i");
    ctx.keyAt(t + 2100, DOSKey::ch('P'));
    ctx.keyAt(t + 2110, DOSKey::ch('R'));
    ctx.keyAt(t + 2120, DOSKey::ch('I'));
    ctx.keyAt(t + 2130, DOSKey::ch('N'));
    ctx.keyAt(t + 2140, DOSKey::ch('T'));
    ctx.keyAt(t + 2150, DOSKey::ch(' '));
    ctx.keyAt(t + 2160, DOSKey::ch('5'));
    ctx.keyAt(t + 2170, DOSKey::enter());
    ctx.stopAt(t + 5000);
    boot();
    // The circles are drawn in the same window as the text, so only the first two characters are
    // compared.
    EXPECT_EQ(qlWindowText(ql->w1).substr(0, 2), "5\n");
}

TEST_F(Session, BeepSoundsOnTheSoundDevice) {
    auto out = std::make_shared<CapturingAudioOutput>();
    ctx.sound().setOutput(out);
    handStart();
    const long long t = typeAt(ctx, kEditor, "BEEP 10000, 0");
    // The stop comes long before the tone is over. The full 720 ms counted below show that ending
    // the session does not cut it.
    ctx.stopAt(t + 100);
    boot();
    const auto pcm = out->pull(44100);
    std::size_t sounding = 0, flips = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        sounding += pcm[i] != 0.0f;
        // Both neighbours must be non-zero, so the steps into and out of silence do not count as
        // sign changes.
        if (i > 0 && (pcm[i] > 0) != (pcm[i - 1] > 0) && pcm[i] != 0 && pcm[i - 1] != 0) ++flips;
    }
    // 720 x 441 / 10 is 31752 samples, computed exactly in integers. The pull of 44100 covers a
    // whole second and so contains the tone's end.
    EXPECT_EQ(sounding, 720u * 441 / 10); // 720 ms at 44.1 kHz
    // Two sign changes per period: about 1080 Hz over 0.72 s.
    EXPECT_NEAR(static_cast<double>(flips) / 2 / 0.72, 11447 / 10.6, 3);
}

TEST_F(Session, BeepIsSilentWithTheQLBeepOff) {
    auto out = std::make_shared<CapturingAudioOutput>();
    ctx.sound().setOutput(out);
    // Set before boot(), so it already holds when BEEP runs.
    ctx.settingsValue.soundEffects[SoundEffect::qlBeep] = false;
    handStart();
    const long long t = typeAt(ctx, kEditor, "BEEP 10000, 0");
    ctx.stopAt(t + 100);
    boot();
    const auto pcm = out->pull(44100);
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](float s) { return s == 0.0f; }));
    // BEEP still counts as carried out: no error follows the command.
    EXPECT_EQ(qlWindowText(ql->w0), "BEEP 10000, 0\n");
}

TEST_F(Session, AFrameIsHandedOverOnlyWhenItChanged) {
    ctx.screen().enterPixelMode(0, 512, 256, qlPalette(), 4.0 / 3.0);
    handStart();
    std::uint64_t g0 = 0, g1 = 0, p0 = 0, p1 = 0;
    // At the editor only the cursor's blink changes the frame: 0.4 s on, 0.4 s off.
    ctx.at(4000, [&] { g0 = ctx.screen().pixelGeneration(); });
    ctx.at(12000, [&] { g1 = ctx.screen().pixelGeneration(); });
    const long long t = typeAt(ctx, 12100, "PAUSE");
    // During PAUSE there is no cursor and nothing changes.
    ctx.at(t + 1000, [&] { p0 = ctx.screen().pixelGeneration(); });
    ctx.at(t + 9000, [&] { p1 = ctx.screen().pixelGeneration(); });
    ctx.stopAt(t + 9100);
    boot();
    // The 8 s between the probes hold 20 phases of 0.4 s. One more or less depends on where the
    // probes fall within a phase.
    EXPECT_NEAR(static_cast<double>(g1 - g0), 20, 1);
    EXPECT_EQ(p1, p0);
}

TEST_F(Session, CursorBlinksInTheFrameButNotOnTheCanvas) {
    ctx.screen().enterPixelMode(0, 512, 256, qlPalette(), 4.0 / 3.0);
    handStart();
    std::optional<DOSPixelFrame> on, off;
    std::uint8_t canvasAtCursor = 99;
    // Phase: whole part of seconds * 2.5 even shows the cursor.
    ctx.at(4100, [&] {
        on = ctx.screen().snapshotPixelFrame();
        canvasAtCursor = ql->canvas.at(1, 207);
    });
    // At 4.1 s the product is 10.25, whole part 10, so the cursor shows. At 4.5 s it is 11.25,
    // whole part 11, so it is hidden.
    ctx.at(4500, [&] { off = ctx.screen().snapshotPixelFrame(); });
    ctx.stopAt(4600);
    boot();
    ASSERT_TRUE(on && off);
    // The frame is stored row by row, 512 pixels to a row, so this is column 1 of row 207, the
    // same point the canvas probe reads.
    EXPECT_EQ((*on->pixels)[207 * 512 + 1], 4);
    EXPECT_EQ((*off->pixels)[207 * 512 + 1], 0);
    // The canvas was read in the phase when the cursor shows, so the cursor is laid over the
    // presented frame only.
    EXPECT_EQ(canvasAtCursor, 0);
}

// The shell's entry.
using boot_test::Machine;

TEST(QLEntry, EscapeReturnsToTheDOSPrompt) {
    Machine m;
    // Set beforehand so that the last check can show that the QL command clears it.
    m.logic.delayInterrupted() = true;
    m.keyboard.inject(DOSKey::ch('q')); // typed before the start: flushed
    m.keyAt(1000, DOSKey::escape());
    std::optional<DOSPixelFrame> frame;
    m.at(950, [&] { frame = m.screen.snapshotPixelFrame(); });
    // Returns only after the session has ended, so the checks below see the screen as DOS gets it
    // back.
    m.logic.shell().executeCommand("QL", {});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 512);
    EXPECT_EQ(frame->height, 256);
    EXPECT_EQ(frame->palette, qlPalette());
    // A frame without an aspect gives 0 and fails the comparison instead of throwing.
    EXPECT_DOUBLE_EQ(frame->aspect.value_or(0), 4.0 / 3.0);
    EXPECT_FALSE(m.screen.pixelModeActive());
    EXPECT_TRUE(m.screen.cursorVisible());
    // The exact text also shows that the q typed beforehand did not turn up at the prompt.
    EXPECT_EQ(m.text(),
              "\nMicrosoft(R) MS-DOS(R) Version 4.0\n             (C)Copyright Microsoft Corp 1981-1994.\n");
    EXPECT_FALSE(m.logic.delayInterrupted());
}

TEST(QLEntry, TheDemoArgumentInAnyCaseStartsTheGhost) {
    Machine m;
    bool superBasic = false;
    // The ghost presses F1 1.5 s after the noise; by 4 s SuperBASIC shows.
    m.at(4000, [&] {
        const auto f = m.screen.snapshotPixelFrame();
        // Row 1, column 258: the pixel of #1's paper, read from the presented frame because the
        // session object is out of reach here.
        superBasic = f && (*f->pixels)[1 * 512 + 258] == 2;
    });
    m.at(4100, [&] { m.logic.requestStop(); });
    m.logic.shell().executeCommand("QL", {"dEmO"});
    EXPECT_TRUE(superBasic);
}

} // namespace

// The DOS keyboard delivers code page 437 (ä is 132); the QL reads the Latin-1 character.
TEST_F(Session, TypedLettersBeyondAsciiArriveAsLatin1) {
    handStart();
    HostKeyEvent umlaut;
    // The two UTF-8 bytes of ä, as the host delivers the letter.
    umlaut.text = "\xC3\xA4";
    const auto key = DOSKeyboard::translateEvent(umlaut);
    ASSERT_TRUE(key);
    long long t = kEditor;
    for (DOSKey k : {DOSKey::ch('P'), DOSKey::ch('R'), DOSKey::ch('I'), DOSKey::ch('N'), DOSKey::ch('T'),
                     DOSKey::ch(' '), DOSKey::ch('"'), *key, DOSKey::ch('"'), DOSKey::enter()}) {
        ctx.keyAt(t, k);
        t += 10;
    }
    ctx.stopAt(t + 500);
    boot();
    // E4 is 228, the Latin-1 code of ä, so code 132 was converted on its way into the line.
    EXPECT_EQ(ql->lastLine, "PRINT \"\xE4\"") << qlWindowText(ql->w0);
}
