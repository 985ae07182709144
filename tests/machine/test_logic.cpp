// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "DOSLogic.hpp"
#include "DivuvovuData.hpp"
#include "EntryTable.hpp"

namespace {

// A settings folder of the test's own, gone afterwards.
struct ScratchDir {
    // The process id keeps parallel test runs apart, the counter keeps folders within one run
    // apart.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("pelmora-logic-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    ~ScratchDir() { std::filesystem::remove_all(path); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// The order of the members matters: the logic is built from the others, so it comes last and is
// destroyed before them.
struct Machine {
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelmora-logic-" + std::to_string(::getpid()));
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 42, &queue, dir, entryTable()}};
    ~Machine() { std::filesystem::remove_all(dir); }

    // Returns how far the virtual clock moved during the delay, in whole milliseconds.
    long long delayMs(int ms) {
        const auto t0 = clock.now();
        logic.mydelay(ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - t0).count();
    }
};

// The wait is ms * (10 - warp) / 9, cut to a whole number and never below 1 ms: warp 5 makes 100 *
// 5 / 9 = 55, and warp 8 turns 4 ms into 0, raised to 1. Zero and negative delays also become 1
// ms. Warp 9 is the exception and does not wait at all.
TEST(DelayRule, ScalesByWarp) {
    struct Case {
        int warp, ms;
        long long waited;
    };
    const Case cases[] = {{1, 100, 100}, {5, 100, 55}, {8, 100, 22}, {9, 100, 0},
                          {1, 0, 1},     {1, 1, 1},    {8, 4, 1},    {1, -5, 1}};
    for (const auto& c : cases) {
        Machine m;
        m.logic.runSettings().warpFactor = c.warp;
        EXPECT_EQ(m.delayMs(c.ms), c.waited) << "warp " << c.warp << " ms " << c.ms;
    }
}

// While the ghost is active a delay is slept in slices of 50 ms, with a look at the keyboard after
// each. The key is already queued, so one slice passes and the remaining 950 ms are dropped. The
// key is not read, so whoever reads next still gets it.
TEST(DelayRule, GhostSliceEndsOnAQueuedKeyAndKeepsIt) {
    Machine m;
    m.logic.newGhostWriter();
    m.logic.autoMode()->setActive(true);
    m.keyboard.inject(DOSKey::ch('x'));
    EXPECT_EQ(m.delayMs(1000), 50);
    EXPECT_TRUE(m.logic.delayInterrupted());
    EXPECT_TRUE(m.keyboard.keypressed());
    EXPECT_EQ(m.delayMs(1000), 0); // stays interrupted until someone clears the flag
    // The flag is handed out by reference, so it can be cleared from here; the queue has to be
    // emptied too, or the next slice would be interrupted again.
    m.logic.delayInterrupted() = false;
    m.keyboard.flush();
    EXPECT_EQ(m.delayMs(120), 120); // slices of 50, 50, 20 with no key
}

// Where an ordinary delay would return at once, at warp 9 or after an interruption, a frame pause
// still takes 1 ms. A drawing loop therefore always lets time go on.
TEST(DelayRule, FramePauseNeverLetsALoopSpin) {
    Machine m;
    auto waited = [&m](int ms) {
        const auto t0 = m.clock.now();
        m.logic.framePause(ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(m.clock.now() - t0).count();
    };
    EXPECT_EQ(waited(16), 16);
    m.logic.runSettings().warpFactor = 9;
    EXPECT_EQ(waited(16), 1);
    m.logic.runSettings().warpFactor = 1;
    m.logic.delayInterrupted() = true;
    EXPECT_EQ(waited(16), 1);
}

// Neither the key nor the flag matters unless a ghost is typing.
TEST(DelayRule, WithoutGhostAKeyDoesNotShortenTheWait) {
    Machine m;
    m.keyboard.inject(DOSKey::ch('x'));
    EXPECT_EQ(m.delayMs(300), 300);
    EXPECT_FALSE(m.logic.delayInterrupted());
}

// A delay that is already sleeping when the show ends is woken by stop() itself: it ends
// within stop()'s own 200 ms wait, not after its minute.
TEST(DelayRule, StopWakesASleepInProgress) {
    Machine m;
    // Virtual time may not pass the horizon. At 0 the worker's sleep blocks at once and calls the
    // handler below instead of running through its minute.
    m.clock.setHorizon(Clock::Nanos{0});
    std::mutex lock;
    std::condition_variable cv;
    bool sleeping = false, stopWaits = false;
    const auto mainThread = std::this_thread::get_id();
    // Both threads can end up in this handler, and the thread id tells them apart. The worker
    // reports that it sleeps and is held until stop() waits; the main thread then releases it and
    // allows another 200 ms.
    m.clock.setBlockedHandler([&] {
        std::unique_lock lk(lock);
        if (std::this_thread::get_id() == mainThread) {
            // stop() waits on the main thread: the worker may look again, and time goes on.
            stopWaits = true;
            cv.notify_all();
            m.clock.setHorizon(m.clock.now() + msToNanos(200));
            return;
        }
        // Still asleep after stop(): let the minute run out, so the check below fails.
        if (stopWaits) {
            m.clock.setHorizon(Clock::Nanos::max());
            return;
        }
        // The worker's sleep has reached the horizon: it is asleep until stop() has spoken.
        sleeping = true;
        cv.notify_all();
        cv.wait(lk, [&] { return stopWaits; });
    });
    // A negative time marks a worker that never got past its delay.
    Clock::Nanos ended{-1};
    std::thread worker([&] {
        m.logic.mydelay(60'000);
        ended = m.clock.now();
    });
    {
        // Without this wait stop() could come before the delay has begun, and the test would not
        // show that a running sleep is woken.
        std::unique_lock lk(lock);
        cv.wait(lk, [&] { return sleeping; });
    }
    m.logic.stop();
    // The join comes before the end time is read, as the worker writes it without a lock.
    worker.join();
    EXPECT_GE(ended, Clock::Nanos{0});
    EXPECT_LE(ended, msToNanos(200));
    EXPECT_TRUE(m.logic.shouldStop());
    EXPECT_FALSE(m.keyboard.keypressed()); // the waking Escape is flushed again
}

// An effect with no entry counts as on, so only an explicit false silences it, and only that
// effect. The general sound switch overrides them all.
TEST(Logic, PlayableRule) {
    Machine m;
    m.logic.runSettings().soundEffects.clear();
    EXPECT_TRUE(m.logic.playable(SoundEffect::dosModem));
    m.logic.runSettings().soundEffects[SoundEffect::dosModem] = false;
    EXPECT_FALSE(m.logic.playable(SoundEffect::dosModem));
    EXPECT_TRUE(m.logic.playable(SoundEffect::qlBeep));
    m.logic.runSettings().soundEffects.clear();
    m.logic.runSettings().soundEnabled = false;
    EXPECT_FALSE(m.logic.playable(SoundEffect::qlBeep));
}

// The setting is a percentage and the device takes 0 to 1, so 40 becomes 0.4, 150 stops at 1 and
// -5 at 0.
TEST(Logic, VolumeIsClampedIntoTheDevice) {
    Machine m;
    m.logic.setSoundVolume(150);
    EXPECT_FLOAT_EQ(m.logic.sound().volume, 1.0f);
    m.logic.setSoundVolume(-5);
    EXPECT_FLOAT_EQ(m.logic.sound().volume, 0.0f);
    m.logic.setSoundVolume(40);
    EXPECT_FLOAT_EQ(m.logic.sound().volume, 0.4f);
    EXPECT_EQ(m.logic.soundVolume(), 40);
}

// The mute follows the system chosen last: the second call has to lift what the first one set.
TEST(Logic, UseSoundOfMutesPerSystem) {
    Machine m;
    m.logic.runSettings().systemSound[SoundSystem::win95] = false;
    m.logic.useSoundOf(SoundSystem::win95);
    EXPECT_TRUE(m.logic.sound().muted);
    m.logic.runSettings().systemSound.erase(SoundSystem::dos); // missing counts as on
    m.logic.useSoundOf(SoundSystem::dos);
    EXPECT_FALSE(m.logic.sound().muted);
}

TEST(Logic, DefaultsAndTables) {
    Machine m;
    EXPECT_EQ(m.logic.runSettings().warpFactor, 1);
    EXPECT_EQ(m.logic.runSettings().autoTypeStart, 15);
    EXPECT_EQ(m.logic.shell().currentDir(), "C:\\");
    EXPECT_EQ(m.logic.shell().doskeyIndex(), -1);
    EXPECT_EQ(m.logic.runSettings().autoGuestLevels.at("ql"), 2);
    // The entries have a fixed width, 18 characters here and 7 for the speeds, so a new entry must
    // be padded to match.
    for (const auto& s : lqCPUs)
        EXPECT_EQ(s.size(), 18u);
    for (const auto& s : lqSpeeds)
        EXPECT_EQ(s.size(), 7u);
    EXPECT_EQ(lqCPUs[19], lqCPUs[17]);
    EXPECT_EQ(m.logic.logPath(), (m.dir / "Pelmora" / "pelm.log").string());
}

TEST(Logic, StartFreshTwiceNeverOverlapsWorkers) {
    DOSScreen screen;
    DOSKeyboard keyboard;
    ManualMainQueue queue;
    DOSMouse mouse(queue);
    ScratchDir dir;
    DOSLogic logic(screen, keyboard, mouse, MachineServices{nullptr, 1, &queue, dir.path, entryTable()});
    // A folder other than the root, so that the later check shows a fresh start puts the shell
    // back there.
    logic.shell().setCurrentDir("C:\\DOS");
    logic.startFresh();
    EXPECT_TRUE(logic.isRunning());
    // Kept from the first run, to check afterwards that the second start made a new ghost and left
    // the old one inactive.
    auto firstGhost = logic.autoMode();
    logic.startFresh(); // stops and joins the first worker before the second starts
    EXPECT_TRUE(logic.isRunning());
    EXPECT_EQ(logic.shell().currentDir(), "C:\\");
    EXPECT_NE(logic.autoMode(), firstGhost);
    EXPECT_FALSE(firstGhost->active());
    // This is the highest number of workers ever alive together, so even a short overlap during
    // the restart would show as 2.
    EXPECT_EQ(logic.maxConcurrentWorkers(), 1);
    logic.stop();
    logic.joinWorker();
    EXPECT_FALSE(logic.workerRunning());
    EXPECT_FALSE(logic.isRunning());
}

} // namespace
