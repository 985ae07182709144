// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11DisplayKeeper.hpp"

#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace {
// A refused request (a timeout the server will not take) is no reason to end the guard.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

std::optional<X11DisplaySettings> readFrom(Display* display) {
    X11DisplaySettings s;
    int event = 0, error = 0;
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display)) {
        CARD16 level = 0, standby = 0, suspend = 0, off = 0;
        BOOL enabled = False;
        if (DPMSInfo(display, &level, &enabled) && DPMSGetTimeouts(display, &standby, &suspend, &off)) {
            s.dpms = true;
            s.dpmsEnabled = enabled;
            s.standby = standby;
            s.suspend = suspend;
            s.off = off;
        }
    }
    XGetScreenSaver(display, &s.timeout, &s.interval, &s.preferBlanking, &s.allowExposures);
    s.saver = true;
    return s;
}
} // namespace

std::optional<X11DisplaySettings> X11DisplaySettings::read() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    XSetErrorHandler(ignoreErrors);
    std::optional<X11DisplaySettings> s = readFrom(display);
    XCloseDisplay(display);
    return s;
}

std::string X11DisplaySettings::describe() const {
    std::string out;
    if (dpms)
        out = std::string("DPMS ") + (dpmsEnabled ? "on" : "off") + ", timeouts " + std::to_string(standby) +
              "/" + std::to_string(suspend) + "/" + std::to_string(off) + " s";
    else
        out = "no DPMS";
    out += "; X screen saver after " + std::to_string(timeout) + " s";
    return out;
}

std::string X11DisplaySettings::giveBack() const {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "no X server to give the display settings back to";
    XSetErrorHandler(ignoreErrors);
    const std::optional<X11DisplaySettings> now = readFrom(display);
    std::string changed;
    const auto note = [&changed](const std::string& what) {
        changed += (changed.empty() ? "" : ", ") + what;
    };
    if (dpms && now && now->dpms) {
        if (now->standby != standby || now->suspend != suspend || now->off != off) {
            DPMSSetTimeouts(display, static_cast<CARD16>(standby), static_cast<CARD16>(suspend),
                            static_cast<CARD16>(off));
            note("DPMS timeouts");
        }
        if (dpmsEnabled != now->dpmsEnabled) {
            if (dpmsEnabled)
                DPMSEnable(display);
            else
                DPMSDisable(display);
            note(dpmsEnabled ? "DPMS on" : "DPMS off");
        }
    }
    if (saver && now &&
        (now->timeout != timeout || now->interval != interval || now->preferBlanking != preferBlanking ||
         now->allowExposures != allowExposures)) {
        XSetScreenSaver(display, timeout, interval, preferBlanking, allowExposures);
        note("X screen saver");
    }
    XSync(display, False);
    XCloseDisplay(display);
    return (changed.empty() ? "display settings were as before the show ("
                            : "display settings given back: " + changed + " (") +
           describe() + ")";
}

void X11DisplayKeeper::remember() {
    before_ = X11DisplaySettings::read();
}

void X11DisplayKeeper::giveBack(std::function<void(std::string)> done) {
    if (!before_) {
        done("no X server was there at the show's start: no display settings to give back");
        return;
    }
    // On a thread of its own: a server that hangs must not hold up the lock's answers.
    std::thread([before = *before_, done = std::move(done), post = post_] {
        std::string what = before.giveBack();
        post([done, what] { done(what); });
    }).detach();
}
