// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The display's power (DPMS: on or off, its three timeouts) and the X server's screen saver
// (timeout, cycle, blanking, exposures), and what must change to give a show's start back.
// Plain C++: the guard reads and writes them on the X server.
#include <optional>
#include <string>

struct DisplaySettings {
    bool dpms = false; // the server has DPMS
    bool dpmsEnabled = false;
    unsigned standby = 0, suspend = 0, off = 0;
    bool saver = false; // the screen saver's settings were read
    int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;

    struct Changes {
        bool dpmsTimeouts = false;
        std::optional<bool> dpmsEnabled; // DPMS switched on (true) or off again
        bool saver = false;
        bool any() const { return dpmsTimeouts || dpmsEnabled || saver; }
    };
    // What must be set for `now` to be these settings again.
    Changes changesFrom(const DisplaySettings& now) const;
    std::string describe() const;
    // "display settings given back: ... (...)" or "display settings were as before the show (...)".
    std::string report(const Changes& changes) const;
};
