// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one interface a DOS program or a guest system is written against. A session takes a
// GuestContext& and never the shell itself: it sees the devices, this run's settings, time
// and chance, the ghost's state and the few shell services a guest's exit needs.
//
// Everything here is called on the machine's worker thread, except `stopping`, which any
// thread may read.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.hpp"
#include "DOSKeyboard.hpp"
#include "DOSMouse.hpp"
#include "DOSScreen.hpp"
#include "DOSSound.hpp"
#include "MachineSettings.hpp"
#include "RandomSource.hpp"
#include "SoundEffects.hpp"
#include "VornFilesystem.hpp"

class GuestContext {
  public:
    virtual ~GuestContext() = default;

    // Devices, there for the life of the application.
    virtual DOSScreen& screen() = 0;
    virtual DOSKeyboard& keyboard() = 0;
    virtual DOSMouse& mouse() = 0;
    virtual DOSSound& sound() = 0;

    // Time and chance: the machine's one clock and random source.
    virtual Clock& clock() = 0;
    virtual RandomSource& random() = 0;

    // The simulated drive C:, read-only for guests.
    virtual const VornFilesystem& drive() = 0;
    // The settings of this run (the worker's own copy).
    virtual const MachineSettings& settings() = 0;

    // The machine is stopping (EXIT, the end of the show): every loop returns at once.
    virtual bool stopping() const = 0;
    // Sets the stop flag, as a guest does right after `doExit`.
    virtual void requestStop() = 0;

    // The ghost writer drives the machine.
    virtual bool ghostActive() = 0;
    // Forces the ghost on or off (the Linux login types as the ghost; a takeover clears it).
    virtual void setGhostActive(bool active) = 0;
    // Types like a person at the cursor, then ends the line; "@" pauses. Stops early, the
    // line unfinished, once a key waits or a delay was interrupted.
    virtual void typeSlow(std::string_view text, bool errors) = 0;
    // Set when a real key cut a ghost delay short; cleared by a manual start and a takeover.
    virtual std::atomic<bool>& delayInterrupted() = 0;

    // The delay rule: ms times (10 - warp) / 9, skipped above warp 8 or once interrupted.
    virtual void mydelay(int ms) = 0;
    // The delay rule for frame loops: never less than 1 ms a pass.
    virtual void framePause(int ms) = 0;
    // A plain wait on the machine's clock; false (early) once the machine is stopping.
    virtual bool sleepMs(double ms) = 0;
    // A frame loop at rest: sleeps until a key or a mouse event waits, the machine stops, or
    // `deadline` (the machine's clock) passes, and never past the stop.
    void restUntil(Clock::Nanos deadline) {
        // Counted before the mouse is looked at: an event queued in between ends the rest too.
        const std::uint64_t seen = keyboard().inputSignals();
        if (mouse().takeUndrained()) return;
        keyboard().waitForInput(deadline, seen);
    }
    // The moment (the machine's clock) a shown clock's minute changes next.
    Clock::Nanos nextShownMinute() {
        const long long intoMinute = static_cast<long long>(clock().wallTime()) % 60;
        return clock().now() + std::chrono::seconds(60 - (intoMinute < 0 ? intoMinute + 60 : intoMinute));
    }
    // Guest delays scale by max((10 - warp) / 9, 0.25).
    double guestScale() { return settings().guestScale(); }
    bool playable(SoundEffect effect) { return settings().playable(effect); }
    // Mutes the sound device unless that system's switch is on.
    virtual void useSoundOf(SoundSystem system) = 0;
    // Seconds a prompt waits for a person before the ghost may take over; none while autorun
    // is off.
    virtual std::optional<double> idleGiveUp() = 0;
    // A key, waiting no longer than idleGiveUp; nothing once it gave up or the machine stops.
    std::optional<DOSKey> readkeyOrIdle() {
        if (const auto limit = idleGiveUp()) return keyboard().readkey(*limit);
        return keyboard().readkey();
    }
    // The shell's line input: echoed (or masked with '*') up to Enter; `onIdle` once the
    // person is gone (idleGiveUp) or the machine stops.
    virtual std::string readLineInput(const std::string& onIdle, bool masked) = 0;
    // A PC speaker tone under the master sound switch.
    virtual void dosTone(double frequency, int durationMs) = 0;

    // The shell's services a guest's exit needs.
    virtual bool runBiosPost() = 0;
    virtual bool bootDOSOnce() = 0;
    // The one restart path: bootDOSOnce while it answers true and the machine runs.
    void rebootPC() {
        while (bootDOSOnce() && !stopping()) {
        }
    }
    virtual bool exitPasswordAccepted() = 0;
    // Whether a password typed at a guest's own prompt is the exit password, through the
    // shell's hashed matcher; true when none is set. (Settings carry only the stored form.)
    virtual bool exitPasswordMatches(std::string_view typed) = 0;
    // Posts the show's end to the main thread and returns at once.
    virtual void doExit() = 0;
    // The four-line MS-DOS banner.
    virtual void printDOSBanner() = 0;
    // Asks the host to bring the show's window to the front.
    virtual void requestActivation() = 0;
    // The words BOOT takes at the DOS prompt (every guest's, upper case), so a guest's own
    // shell can tell another system from an unknown one.
    virtual std::vector<std::string> bootWords() = 0;
};
