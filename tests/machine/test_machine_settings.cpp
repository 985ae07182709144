// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"

namespace {

struct ScratchDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("pelmora-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    ~ScratchDir() { std::filesystem::remove_all(path); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// A whole machine on virtual time without a horizon: every timed wait passes at once, so the
// worker runs flat out while the test's thread plays the settings window.
struct Show {
    ScratchDir dir;
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 3, &queue, dir.path, entryTable()}};

    explicit Show(const std::string& file) {
        std::filesystem::create_directories(logic.config().folder());
        std::ofstream(logic.config().filePath()) << file;
    }
    ~Show() {
        logic.stop();
        logic.joinWorker();
    }
    void type(const std::string& line) {
        for (char c : line)
            keyboard.inject(DOSKey::ch(static_cast<std::uint8_t>(c)));
        keyboard.inject(DOSKey::enter());
    }
    bool screenShows(const std::string& text) {
        const DOSTextSnapshot snap = screen.snapshot();
        for (const auto& row : snap.cells) {
            std::string r;
            for (const DOSCell& c : row)
                r += static_cast<char>(c.character);
            if (r.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Waits until `done` holds, looking again after every change of the screen (the change
    // handler runs on the worker): no deadline, so a busy machine only makes it slower.
    template <class Done> bool waitFor(Done done) {
        // Shared with the handler, which the worker may still be running after it is replaced.
        struct Seen {
            std::mutex m;
            std::condition_variable cv;
            unsigned long changes = 0;
        };
        auto seen = std::make_shared<Seen>();
        screen.setChangeHandler([seen] {
            {
                std::lock_guard g(seen->m);
                ++seen->changes;
            }
            seen->cv.notify_all();
        });
        std::unique_lock lk(seen->m);
        for (;;) {
            const unsigned long before = seen->changes;
            screen.takeChanges();
            if (done()) break;
            seen->cv.wait(lk, [&] { return seen->changes != before; });
        }
        lk.unlock();
        screen.setChangeHandler(nullptr);
        return true;
    }
};

// The settings window switches sounds while the invaders play (and read their switches every
// frame): the game keeps the switches of its start, and nothing races (run under TSan too).
TEST(MachineSettings, SoundSwitchesChangedDuringAShowNeverReachTheRunningGuest) {
    Show show("AutoRun=OFF\nSound=ON\n");
    show.logic.startFresh();
    show.type("VI AUTO");
    ASSERT_TRUE(show.waitFor([&] { return show.screen.pixelModeActive(); }));
    show.keyboard.inject(DOSKey::ch(' ')); // past the title
    // Until the game has played a minute of its own time (a few hundred frames) and at least
    // a few thousand switches were made; the last pass leaves everything off. However slowly
    // the worker is given its turns, this waits for it (a game whose time stood still would
    // meet ctest's time-out).
    const auto minuteOn = show.clock.now() + std::chrono::seconds(60);
    for (long long i = 0; i < 2000 || show.clock.now() < minuteOn || i % 2 == 0; ++i) {
        const bool on = i % 2 == 1;
        show.logic.settings().soundEnabled = on;
        show.logic.settings().soundEffects[SoundEffect::dosRazuDevaders] = on;
        show.logic.settings().systemSound[SoundSystem::dos] = on;
        if (i % 100 == 0) show.logic.settings().soundEffects.clear(); // the map itself changes too
        if (i % 50 == 0) std::this_thread::yield();
    }
    EXPECT_TRUE(show.screen.pixelModeActive()) << "the game ended before the switches were done";
    show.logic.stop();
    show.logic.joinWorker();
    const MachineSettings& seen = show.logic.guestContext().settings();
    EXPECT_TRUE(seen.playable(SoundEffect::dosRazuDevaders));
    EXPECT_TRUE(seen.systemSoundOn(SoundSystem::dos));
    EXPECT_FALSE(show.logic.settings().soundEnabled);
}

// A toggle verb changes the run's copy only; the next start begins from the main copy again.
TEST(MachineSettings, ToggleVerbsLastUntilTheNextStart) {
    Show show("AutoRun=OFF\n");
    show.logic.startFresh();
    show.type("SOUND");
    show.type("WARP 7");
    ASSERT_TRUE(show.waitFor([&] { return show.screenShows("Warp factor set to 7"); }));
    show.logic.stop();
    show.logic.joinWorker();
    EXPECT_FALSE(show.logic.runSettings().soundEnabled);
    EXPECT_TRUE(show.logic.settings().soundEnabled);
    EXPECT_EQ(show.logic.settings().warpFactor, 1);

    show.logic.settings().autoDelay = 9; // the settings window, between two shows
    show.logic.startFresh();
    show.logic.stop();
    show.logic.joinWorker();
    EXPECT_TRUE(show.logic.runSettings().soundEnabled);
    EXPECT_EQ(show.logic.runSettings().warpFactor, 1);
    EXPECT_EQ(show.logic.runSettings().autoDelay, 9);
}

// The host's stop returns at once and asks for a 0.2 s timer; the keyboard is flushed and the
// machine counts as stopped when the worker's end arrives through the main queue, or when the
// timer comes first. A finish that comes late never touches the next run.
TEST(MachineStop, FinishesOnTheWorkersEndOrTheTimerWhicheverComesFirst) {
    for (const bool timerFirst : {false, true}) {
        SCOPED_TRACE(timerFirst ? "timer first" : "worker's end first");
        Show show("AutoRun=OFF\n");
        show.logic.startFresh();
        show.type("VER");
        ASSERT_TRUE(show.waitFor([&] { return show.screenShows("Version 4.0"); }));
        std::vector<std::pair<double, std::function<void()>>> timers;
        show.logic.stop(
            [&](double seconds, std::function<void()> work) { timers.emplace_back(seconds, work); });
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].first, 0.2);
        EXPECT_TRUE(show.logic.isRunning()); // nothing finished on the caller's thread
        if (timerFirst) {
            timers[0].second();
            EXPECT_FALSE(show.logic.isRunning());
            EXPECT_EQ(show.keyboard.count(), 0u);
        }
        show.logic.joinWorker();
        const int ends = show.queue.runPending(); // the worker's end, unless the timer took it back
        if (!timerFirst) {
            EXPECT_EQ(ends, 1);
        }
        EXPECT_FALSE(show.logic.isRunning());
        EXPECT_EQ(show.keyboard.count(), 0u);

        // The next run: the old stop's timer (or a second end) does nothing to it.
        show.logic.startFresh();
        show.keyboard.inject(DOSKey::ch('x'));
        timers[0].second();
        EXPECT_TRUE(show.logic.isRunning());
        EXPECT_FALSE(show.logic.shouldStop());
    }
}

// A start while a stop is still unfinished finishes that stop first.
TEST(MachineStop, AStartBeforeTheEndOfAStopBeginsCleanly) {
    Show show("AutoRun=OFF\n");
    show.logic.startFresh();
    show.logic.stop([](double, std::function<void()>) {});
    show.logic.startFresh();
    EXPECT_TRUE(show.logic.isRunning());
    EXPECT_EQ(show.logic.maxConcurrentWorkers(), 1);
    show.queue.runPending(); // the first worker's end, late
    EXPECT_TRUE(show.logic.isRunning());
    show.type("VER");
    EXPECT_TRUE(show.waitFor([&] { return show.screenShows("Version 4.0"); }));
}

} // namespace
