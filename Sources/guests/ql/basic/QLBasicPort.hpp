// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the SuperBASIC interpreter needs of the QL around it: the three windows, sound, time and
// chance, the stop flag, the keyboard and the ghost, the session's exits and the cartridge.
// The session is one; tests and the fuzz entry bring their own.
#include <ctime>
#include <deque>
#include <optional>
#include <string>

#include "Clock.hpp"
#include "DOSKeyboard.hpp"

class QLWindow;
class RandomSource;

class QLBasicPort {
  public:
    virtual ~QLBasicPort() = default;

    // Windows #0 to #2 (the caller checks the number).
    virtual QLWindow& window(int channel) = 0;
    // The canvas changed; present hands it to the screen when it did.
    virtual void markDirty() = 0;
    virtual void present() = 0;

    // BEEP: whether the QL's beep may sound, a tone that replaces the one sounding, silence.
    virtual bool beepPlayable() = 0;
    virtual void tone(double frequency, int durationMs) = 0;
    virtual void silence() = 0;

    // The machine's clock; sleepMs is a plain wait of real (not nominal) milliseconds.
    virtual Clock::Nanos now() = 0;
    virtual void sleepMs(double ms) = 0;
    // Nominal delays are multiplied by this (the QL delay rule).
    virtual double delayScale() = 0;
    // Seconds since the epoch, for DATE$.
    virtual std::time_t wallTime() = 0;
    virtual RandomSource& random() = 0;

    // The machine is stopping.
    virtual bool stopping() = 0;

    // The ghost drives the QL; a real key waits; take one; hand over to the user (throws
    // QLSignal::exit(escape) for Escape); a nominal wait that the ghost's takeover ends.
    virtual bool ghostOn() = 0;
    virtual bool keyWaiting() = 0;
    virtual std::optional<DOSKey> takeKey() = 0;
    virtual void takeover() = 0;
    virtual void pause(int nominalMs) = 0;
    // Keys typed while a program runs, for the command line afterwards.
    virtual std::deque<DOSKey>& typeAheadKeys() = 0;

    // The ways out of the QL: CALL, BOOT, EXIT at the command line (returns when refused).
    virtual void crash() = 0;
    virtual void bootDOS() = 0;
    virtual void exitPelmora() = 0;

    // The cartridge statements, the device already split ("mdv1_x" gives drive 1, name "x").
    virtual void cartDir(int drive) = 0;
    virtual void cartLoad(int drive, const std::string& name, bool run) = 0;
    virtual void cartSave(int drive, const std::string& name) = 0;
    virtual void cartExec(int drive, const std::string& name) = 0;
};
