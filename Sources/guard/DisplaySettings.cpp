// SPDX-License-Identifier: GPL-2.0-or-later
#include "DisplaySettings.hpp"

// Compares the settings noted at a show's start with the current ones and words the outcome for
// the log. changesFrom is called on the noted settings with the current ones as its argument, and
// its result goes to report, which adds describe's summary of the noted settings.
DisplaySettings::Changes DisplaySettings::changesFrom(const DisplaySettings& now) const {
    Changes c;
    if (dpms && now.dpms) {
        c.dpmsTimeouts = now.standby != standby || now.suspend != suspend || now.off != off;
        // Holds the state to return to, not the current one: on at the start and off now gives
        // true.
        if (now.dpmsEnabled != dpmsEnabled) c.dpmsEnabled = dpmsEnabled;
    }
    c.saver = saver && now.saver &&
              (now.timeout != timeout || now.interval != interval || now.preferBlanking != preferBlanking ||
               now.allowExposures != allowExposures);
    return c;
}

std::string DisplaySettings::describe() const {
    std::string out;
    if (dpms)
        out = std::string("DPMS ") + (dpmsEnabled ? "on" : "off") + ", timeouts " + std::to_string(standby) +
              "/" + std::to_string(suspend) + "/" + std::to_string(off) + " s";
    else
        out = "no DPMS";
    if (saver) out += "; X screen saver after " + std::to_string(timeout) + " s";
    return out;
}

std::string DisplaySettings::report(const Changes& c) const {
    if (!c.any()) return "display settings were as before the show (" + describe() + ")";
    std::string changed;
    const auto note = [&changed](const char* what) {
        if (!changed.empty()) changed += ", ";
        changed += what;
    };
    if (c.dpmsTimeouts) note("DPMS timeouts");
    // The first test asks whether there is a change at all; a present false still counts and means
    // DPMS goes off.
    if (c.dpmsEnabled) note(*c.dpmsEnabled ? "DPMS on" : "DPMS off");
    if (c.saver) note("X screen saver");
    return "display settings given back: " + changed + " (" + describe() + ")";
}
