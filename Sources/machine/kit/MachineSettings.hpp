// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every user setting of the machine as one value. The settings window and the configuration
// file edit one copy on the main thread; each start of the machine hands the worker a copy of
// its own, so a change made while a show runs never reaches (or races) the running guest.
#include <map>
#include <string>

#include "AutoGuests.hpp"
#include "SoundEffects.hpp"

struct MachineSettings {
    int warpFactor = 1;
    int autoTypeStart = 15;
    bool autorunEnabled = true;
    bool breakEnabled = true;
    bool soundEnabled = true;
    int soundVolume = 100;
    bool saverEnabled = false;
    bool hddEnabled = false;
    int autoDelay = 5;
    int saverStart = 30;
    bool loggingEnabled = false;
    bool lockOnExit = true;
    int autoMixLevel = 2;
    // Only the guests given a level; the others are at their default level.
    GuestLevels autoGuestLevels;
    bool autoPickWindows = false;
    std::map<SoundSystem, bool> systemSound = SoundSystems::defaults();
    std::map<SoundEffect, bool> soundEffects = SoundEffects::defaults();
    // The stored (hashed) form; empty means none.
    std::string exitPassword;

    // A sound effect plays only when sound is on and the effect is not switched off.
    bool playable(SoundEffect effect) const {
        if (!soundEnabled) return false;
        auto it = soundEffects.find(effect);
        return it == soundEffects.end() || it->second;
    }
    // A system without an entry counts as on.
    bool systemSoundOn(SoundSystem system) const {
        auto it = systemSound.find(system);
        return it == systemSound.end() || it->second;
    }
    // The shell's delay rule, before a key cuts it short: ms times (10 - warp) / 9, truncated and
    // at least 1; none above warp 8.
    long long delayMs(int ms) const {
        if (warpFactor > 8) return 0;
        const auto t = static_cast<long long>(static_cast<double>(ms) * (10 - warpFactor) / 9.0);
        return t < 2 ? 1 : t;
    }
    // Delays of the graphical guests: nominal ms times max((10 - warp) / 9, 0.25).
    double guestScale() const {
        const double s = (10.0 - warpFactor) / 9.0;
        return s < 0.25 ? 0.25 : s;
    }
    bool operator==(const MachineSettings&) const = default;
};
