// SPDX-License-Identifier: GPL-2.0-or-later
// Whole Windows 95 sessions on virtual time with a fixed seed: the exits, the devices after
// them, the ghost's scripts and endings, the takeover rule and the idle hand-back.
#include <gtest/gtest.h>

#include "DebugLog.hpp"
#include "FakeGuestContext.hpp"
#include "windows95/W95Art.hpp"
#include "windows95/W95Guest.hpp"

#include <set>
#include <stdexcept>

namespace {

struct Machine {
    FakeGuestContext ctx{5};
    W95Memory memory;                  // what the guest keeps between its runs
    std::vector<std::string> pictures; // every picture the session asked for
    Machine() {
        ctx.settingsValue.soundEnabled = false;
        ctx.settingsValue.autorunEnabled = false;
        ctx.stopAt(10'000'000); // a test that went wrong ends instead of hanging
    }
    std::string row(int r) {
        std::string s;
        for (int c = 1; c <= 80; ++c)
            s += static_cast<char>(ctx.screen().getCell(c, r).character);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    void expectDevicesRestored() {
        EXPECT_FALSE(ctx.mouse().enabled());
        EXPECT_FALSE(ctx.mouse().aspect());
        EXPECT_FALSE(ctx.screen().pixelModeActive());
        EXPECT_TRUE(ctx.screen().cursorVisible());
        EXPECT_FALSE(ctx.sound().muted); // the DOS switch is on
    }
};

// A session of our own with a hook into the frames (the exit table's cases without a ghost).
W95SessionExit runSession(Machine& r, bool ghost) {
    W95Session s(r.ctx, ghost, &r.memory);
    s.loadPicture = [&r](std::string_view name) {
        r.pictures.emplace_back(name);
        return W95Picture::load(name);
    };
    return s.run();
}

} // namespace

TEST(W95Run, CtrlCLeavesForTheDosPrompt) {
    Machine r;
    r.ctx.settingsValue.systemSound[SoundSystem::win95] = false;
    bool mutedDuring = false;
    r.ctx.at(9000, [&] {
        mutedDuring = r.ctx.sound().muted;
        EXPECT_TRUE(r.ctx.mouse().enabled());
        EXPECT_EQ(r.ctx.mouse().aspect(), 4.0 / 3.0);
        EXPECT_FALSE(r.ctx.screen().cursorVisible());
        r.ctx.keyboard().inject(DOSKey::ctrlC());
    });
    EXPECT_EQ(runW95Guest(r.ctx, false), W95SessionExit::dosPrompt);
    EXPECT_TRUE(mutedDuring);
    r.expectDevicesRestored();
}

TEST(W95Run, TheEntryEndsMsDosModeAtTheBannerOnACleanScreen) {
    Machine r;
    r.ctx.screen().writeln("left over");
    r.ctx.at(9000, [&] { r.ctx.keyboard().inject(DOSKey::ctrlC()); });
    EXPECT_EQ(windows95Entry().enter(r.ctx, {}), GuestEnd::returned);
    EXPECT_EQ(r.ctx.bannerCalls, 1);
    EXPECT_EQ(r.row(1), "");
    EXPECT_EQ(r.row(2), "MS-DOS banner");
    EXPECT_EQ(r.ctx.screen().getCell(1, 2).foreground, 7);
}

TEST(W95Run, AStopDuringTheMenusHalfSecondStartsNoSession) {
    Machine r;
    r.ctx.stopAt(300);
    EXPECT_EQ(windows95Entry().enter(r.ctx, {}), GuestEnd::stopped);
    EXPECT_LE(r.ctx.nowMs(), 300 + 100);
    EXPECT_TRUE(r.ctx.screen().cursorVisible()) << "the session never hid the cursor";
    EXPECT_EQ(r.ctx.bannerCalls, 0);
}

TEST(W95Run, AStopEndsItWithinAFrame) {
    Machine r;
    r.ctx.stopAt(12000);
    EXPECT_EQ(runW95Guest(r.ctx, false), W95SessionExit::stopped);
    EXPECT_LE(r.ctx.nowMs(), 12000 + 20);
    r.expectDevicesRestored();
}

TEST(W95Run, BootShowsTheStartPictureThenTheDesktop) {
    Machine r;
    std::uint64_t generations = 0;
    std::optional<DOSPalette> palette;
    r.ctx.at(2000, [&] {
        generations = r.ctx.screen().pixelGeneration();
        palette = r.ctx.screen().snapshotPixelFrame()->palette;
    });
    r.ctx.at(4200 + 2000 + 100, [&] { r.ctx.requestStop(); });
    EXPECT_EQ(runSession(r, false), W95SessionExit::stopped);
    EXPECT_EQ(r.pictures, std::vector<std::string>{"start"});
    // Frames of the colour bar at one per 80 ms at least.
    EXPECT_GE(generations, 20u);
    EXPECT_LE(generations, 26u);
    ASSERT_TRUE(palette);
    EXPECT_NE(*palette, w95Palette());
}

TEST(W95Run, ThePicturesShortenAtWarpNine) {
    Machine r;
    r.ctx.settingsValue.warpFactor = 9;
    W95Session s(r.ctx, false, &r.memory);
    s.loadPicture = [&](std::string_view name) {
        r.pictures.emplace_back(name);
        return W95Picture::load(name);
    };
    s.boot();
    // 1050 ms of picture (in whole frames of at least 80 ms), then 500 ms of hourglass.
    EXPECT_GE(r.ctx.nowMs(), 1550);
    EXPECT_LE(r.ctx.nowMs(), 1550 + 120);
    ASSERT_TRUE(s.hardwareAt);
    EXPECT_NEAR(*s.hardwareAt - s.now(), 0.75, 1e-6);
}

TEST(W95Run, WithoutPicturesTheDesktopFollowsAtOnce) {
    Machine r;
    W95Session s(r.ctx, false, &r.memory);
    s.loadPicture = [](std::string_view) { return std::nullopt; };
    s.boot();
    EXPECT_LE(r.ctx.nowMs(), 2000 + 20);
    EXPECT_EQ(r.ctx.screen().snapshotPixelFrame()->palette, w95Palette());
    // Shut down without pictures ends at once with a restart.
    const long long before = r.ctx.nowMs();
    try {
        s.shutDownSequence(false);
    } catch (const W95Signal& signal) {
        EXPECT_EQ(signal.exit, W95SessionExit::reboot);
    }
    EXPECT_EQ(r.ctx.nowMs(), before);
}

// The ghost's boot script with the launch ending: it opens drive C: and starts a program,
// which crashes into the blue screen; the PC then starts again after 4 s.
TEST(W95Ghost, BootScriptWithTheLaunchEnding) {
    Machine r;
    r.ctx.ghost = true;
    r.memory.ghostEndsWithBluescreen = false;
    std::vector<std::string> titles;
    std::string bluescreenTitle;
    r.ctx.at(30000, [&] {}); // keeps the horizon moving in steps
    W95SessionExit exit = W95SessionExit::stopped;
    {
        W95Session s(r.ctx, true, &r.memory);
        exit = s.run();
        for (const auto& w : s.windows)
            titles.push_back(w.title);
        EXPECT_TRUE(s.hardwareDone); // the wizard was cancelled
        EXPECT_TRUE(s.ghost);
    }
    EXPECT_EQ(exit, W95SessionExit::bluescreen);
    EXPECT_EQ(titles, (std::vector<std::string>{"My Computer", "Ms-dos (C:)"}));
    EXPECT_EQ(r.memory.ghostEndsWithBluescreen, true);
    EXPECT_TRUE(r.ctx.ghost);

    // The blue screen after it, in text mode.
    const long long before = r.ctx.nowMs();
    w95Bluescreen(r.ctx, true);
    EXPECT_EQ(r.ctx.nowMs() - before, 4000);
}

// Frames where only the pointer or the drag outline moved come with the box they changed: no
// pixel may change outside it.
TEST(W95Ghost, EveryFrameChangesOnlyInsideItsBox) {
    Machine r;
    r.ctx.ghost = true;
    DOSScreen& screen = r.ctx.screen();
    std::vector<std::uint8_t> last;
    std::uint64_t lastGeneration = 0;
    int frames = 0, small = 0;
    screen.setChangeHandler([&] {
        screen.takeChanges();
        const auto frame = screen.snapshotPixelFrame();
        if (!frame || !frame->pixels || frame->generation == lastGeneration) return;
        const DOSPixelBox whole{0, 0, frame->width, frame->height};
        if (const auto box = screen.pixelChanges(lastGeneration, frame->generation);
            box && last.size() == frame->pixels->size()) {
            ++frames;
            small += box->width * box->height < whole.width * whole.height / 4;
            const auto changed = dosChangedBox(last.data(), frame->pixels->data(), frame->width, whole);
            if (changed) {
                EXPECT_EQ(box->united(*changed), *box) << "frame " << frames;
            }
        }
        last = *frame->pixels;
        lastGeneration = frame->generation;
    });
    r.ctx.at(30000, [&] {});
    {
        W95Session s(r.ctx, true, &r.memory);
        s.run();
    }
    screen.setChangeHandler(nullptr);
    EXPECT_GT(frames, 200);
    EXPECT_GT(small, frames / 2);
}

// Each frame is drawn over the last one where its outline and pointer lay: it is still the
// desktop with only this frame's outline and pointer on it, never a trail of earlier ones.
TEST(W95Ghost, EveryFrameIsTheSceneWithOnlyItsOwnOutlineAndPointer) {
    Machine r;
    r.ctx.ghost = true;
    DOSScreen& screen = r.ctx.screen();
    W95Session* live = nullptr;
    int frames = 0, wrong = 0;
    screen.setChangeHandler([&] {
        screen.takeChanges();
        const auto frame = screen.snapshotPixelFrame();
        // Only the desktop's own frames come with a box; the pictures do not.
        if (!live || !frame || !frame->pixels ||
            !screen.pixelChanges(frame->generation - 1, frame->generation))
            return;
        W95Canvas expected = live->scene;
        if (live->drag) expected.dragOutline(live->drag->outline);
        if (live->showPointer) {
            const int x = static_cast<int>(live->px), y = static_cast<int>(live->py);
            const W95Sprite& sprite = W95Art::get(live->busy ? "hourglass" : "pointer");
            expected.blit(sprite, live->busy ? x - 5 : x, live->busy ? y - 8 : y);
        }
        ++frames;
        if (*frame->pixels != expected.px && ++wrong <= 3) ADD_FAILURE() << "frame " << frames;
    });
    r.ctx.at(30000, [&] {});
    {
        W95Session s(r.ctx, true, &r.memory);
        live = &s;
        s.run();
        live = nullptr;
    }
    screen.setChangeHandler(nullptr);
    EXPECT_GT(frames, 200);
    EXPECT_EQ(wrong, 0);
}

TEST(W95Ghost, BootScriptWithTheShutDownEnding) {
    Machine r;
    r.ctx.ghost = true;
    r.memory.ghostEndsWithBluescreen = true;
    EXPECT_EQ(runSession(r, true), W95SessionExit::reboot);
    // Shut down (not restart): both pictures, and the safe one waits its 5 s.
    EXPECT_EQ(r.pictures, (std::vector<std::string>{"start", "shutdown", "safe"}));
    EXPECT_EQ(r.memory.ghostEndsWithBluescreen, false);
    EXPECT_TRUE(r.ctx.ghost);
}

TEST(W95Ghost, TheEndingsAlternateFromARandomStart) {
    std::set<bool> firsts;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        FakeGuestContext ctx(seed);
        W95Session s(ctx, true);
        const auto a = s.ghostScriptWithEnding(false);
        const auto b = s.ghostScriptWithEnding(true);
        const auto c = s.ghostScriptWithEnding(false);
        const bool firstShutsDown = a.size() == 25 + 12;
        EXPECT_EQ(a.size(), 25u + (firstShutsDown ? 12 : 4));
        EXPECT_EQ(b.size(), 5u + (firstShutsDown ? 16 : 12));
        EXPECT_EQ(c.size(), a.size());
        firsts.insert(firstShutsDown);
    }
    EXPECT_EQ(firsts.size(), 2u);
}

TEST(W95Takeover, FourPixelsDoNotFivePixelsDo) {
    for (const auto& [motion, takes] : {std::pair{4.0, false}, std::pair{5.0, true}}) {
        Machine r;
        W95Session s(r.ctx, true, &r.memory);
        s.ghostStarted = s.now() - 1;
        s.detectTakeover({DOSMouseEvent::move(2, 0), DOSMouseEvent::move(0, -motion + 2)});
        EXPECT_EQ(s.takeoverPending, takes) << motion;
    }
    Machine r;
    W95Session s(r.ctx, true, &r.memory);
    s.detectTakeover({DOSMouseEvent::move(50, 50)}); // within the 0.4 s grace: dropped
    EXPECT_FALSE(s.takeoverPending);
    EXPECT_TRUE(s.takeoverEvents.empty());
    s.ghostStarted = s.now() - 1;
    s.detectTakeover({DOSMouseEvent::button(true, 3)});
    EXPECT_TRUE(s.takeoverPending);
}

// A person moves the mouse during the ghost's first wait: the ghost gives up, the desktop is
// theirs, and the recorded motion moves the pointer on from where the ghost left it.
TEST(W95Takeover, MotionDuringAGhostRunHandsTheDesktopOver) {
    Machine r;
    r.ctx.ghost = true;
    r.ctx.interrupted = true;
    r.memory.ghostEndsWithBluescreen = false;
    r.ctx.mouse().setEnabled(true);
    r.ctx.at(7000, [&] { r.ctx.mouse().addMotion(3, 4); });
    r.ctx.at(9000, [&] { r.ctx.keyboard().inject(DOSKey::ctrlC()); });
    W95Session s(r.ctx, true, &r.memory);
    EXPECT_EQ(s.run(), W95SessionExit::dosPrompt);
    EXPECT_FALSE(s.ghost);
    EXPECT_FALSE(r.ctx.ghost);
    EXPECT_FALSE(r.ctx.interrupted);
    EXPECT_EQ(s.px, 323);
    EXPECT_EQ(s.py, 244);
    EXPECT_TRUE(s.windows.empty());
}

TEST(W95Takeover, AKeyDuringAGlideStopsTheGhost) {
    Machine r;
    r.ctx.ghost = true;
    W95Session s(r.ctx, true, &r.memory);
    r.ctx.at(100, [&] { r.ctx.keyboard().inject(DOSKey::ch('x')); });
    s.glide(600, 400);
    EXPECT_TRUE(s.takeoverPending);
    EXPECT_LT(s.px, 600);
    EXPECT_EQ(r.ctx.keyboard().count(), 0u); // never typed into the desktop
    const auto result = s.runGhost(W95GhostScripts::idle());
    EXPECT_EQ(result.kind, W95GhostResult::Kind::takeover);
}

TEST(W95Ghost, GlidesAndClicksAtWarpNine) {
    Machine r;
    r.ctx.settingsValue.warpFactor = 9;
    W95Session s(r.ctx, true, &r.memory);
    long long before = r.ctx.nowMs();
    s.glide(320, 240); // distance 0: 300 ms scaled, pointer still
    EXPECT_GE(r.ctx.nowMs() - before, 75);
    EXPECT_LE(r.ctx.nowMs() - before, 75 + 34); // whole frames
    EXPECT_EQ(s.px, 320);
    before = r.ctx.nowMs();
    s.ghostClick(); // the hold is not scaled
    EXPECT_GE(r.ctx.nowMs() - before, 60);
    EXPECT_LE(r.ctx.nowMs() - before, 60 + 20);
}

TEST(W95Idle, TheGhostReturnsAfterTheIdleLimit) {
    struct Case {
        bool autorun;
        bool fromAutorun;
        int autoTypeStart;
        long long expectedMs; // after the session was created; -1: never
    };
    const Case cases[] = {
        {true, true, 3, 5000}, {true, true, 20, 20000}, {true, false, 3, 60000}, {false, true, 3, -1}};
    for (const Case& c : cases) {
        Machine r;
        r.ctx.settingsValue.autorunEnabled = c.autorun;
        r.ctx.settingsValue.autoTypeStart = c.autoTypeStart;
        r.memory.ghostEndsWithBluescreen = false; // the idle run's launch ending
        W95Session s(r.ctx, false, &r.memory);
        s.loadPicture = [](std::string_view) { return std::nullopt; };
        // fromAutorun is fixed at creation; a session started by the ghost but handed over
        // behaves like this one with fromAutorun set.
        W95Session* session = &s;
        W95Session ghostBorn(r.ctx, true, &r.memory);
        if (c.fromAutorun) {
            ghostBorn.ghost = false;
            ghostBorn.loadPicture = s.loadPicture;
            session = &ghostBorn;
        }
        std::optional<long long> ghostAt;
        const long long limit = 200000;
        std::function<void()> watch = [&] {
            if (session->ghost && !ghostAt) ghostAt = r.ctx.nowMs();
        };
        for (long long t = 2000; t < limit; t += 100)
            r.ctx.at(t, watch);
        r.ctx.stopAt(limit);
        const W95SessionExit exit = session->run();
        if (c.expectedMs < 0) {
            EXPECT_EQ(exit, W95SessionExit::stopped);
            EXPECT_FALSE(ghostAt);
        } else {
            ASSERT_TRUE(ghostAt) << c.autoTypeStart;
            EXPECT_NEAR(static_cast<double>(*ghostAt), static_cast<double>(c.expectedMs), 150.0)
                << c.autoTypeStart;
            EXPECT_EQ(exit, W95SessionExit::bluescreen); // Windows Explorer, then a program
        }
    }
}

TEST(W95Bluescreen, TextAndWaits) {
    Machine r;
    r.ctx.screen().textmode(DOSTextMode::co40);
    r.ctx.keyboard().inject(DOSKey::ch('a')); // flushed: an old key does not end the wait
    w95Bluescreen(r.ctx, false);
    EXPECT_EQ(r.ctx.nowMs(), 3600 * 1000); // autorun off: an hour
    EXPECT_EQ(r.ctx.screen().columns(), 80);

    Machine shown;
    std::vector<std::string> rows;
    shown.ctx.at(1000, [&] {
        for (int row = 1; row <= 25; ++row)
            rows.push_back(shown.row(row));
        EXPECT_EQ(shown.ctx.screen().getCell(36, 8).background, 7);
        EXPECT_EQ(shown.ctx.screen().getCell(1, 1).background, 1);
        shown.ctx.keyboard().inject(DOSKey::ch(' '));
    });
    shown.ctx.ghost = true;
    shown.ctx.interrupted = true;
    w95Bluescreen(shown.ctx, true);
    EXPECT_LT(shown.ctx.nowMs(), 1100);
    EXPECT_FALSE(shown.ctx.ghost);
    EXPECT_FALSE(shown.ctx.interrupted);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[7], std::string(35, ' ') + " Windows");
    EXPECT_EQ(rows[9], "  A fatal exception 0E has occurred at 0028:C0011E36 in VXD VMM(01) +");
    EXPECT_EQ(rows[16], "                         Press any key to continue");
    EXPECT_EQ(shown.ctx.screen().getCell(1, 1).background, 0); // cleared to 7 on 0 after

    Machine autorun;
    autorun.ctx.settingsValue.autorunEnabled = true;
    autorun.ctx.settingsValue.autoTypeStart = 3;
    w95Bluescreen(autorun.ctx, false);
    EXPECT_EQ(autorun.ctx.nowMs(), 5000);
}

// Someone presses a key while the ghost shuts the machine down: the next start is theirs.
TEST(W95Run, AKeyOnTheShutDownPicturesHandsTheMachineOver) {
    for (const long long keyAt : {1000, 4000}) { // on the shut-down picture, then on the safe one
        Machine r;
        r.ctx.ghost = true;
        r.ctx.interrupted = true;
        W95Session s(r.ctx, true, &r.memory);
        r.ctx.at(keyAt, [&] { r.ctx.keyboard().inject(DOSKey::ch('q')); });
        try {
            s.shutDownSequence(false);
        } catch (const W95Signal& signal) {
            EXPECT_EQ(signal.exit, W95SessionExit::reboot);
        }
        EXPECT_FALSE(r.ctx.ghost) << keyAt;
        EXPECT_FALSE(r.ctx.interrupted) << keyAt;
        EXPECT_FALSE(s.ghost) << keyAt;
        if (keyAt > 3000) {
            EXPECT_LE(r.ctx.nowMs(), keyAt + 30); // the key ended the safe picture's wait
        }
    }
}

TEST(W95Run, AnErrorInsideIsLoggedAndStops) {
    Machine r;
    W95Session s(r.ctx, false, &r.memory);
    s.loadPicture = [](std::string_view) -> std::optional<W95Picture> {
        throw std::runtime_error("broken picture");
    };
    std::vector<std::string> log;
    DebugLog::shared().setTap([&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(s.run(), W95SessionExit::stopped);
    DebugLog::shared().setTap(nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("broken picture"), std::string::npos);
}
