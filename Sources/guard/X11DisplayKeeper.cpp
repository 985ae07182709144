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

// The DPMS fields are filled only when the extension is there, the display is capable and both
// queries succeed. Otherwise they keep their defaults and s.dpms is not set here, so one failed
// query leaves out the whole group.
DisplaySettings readFrom(Display* display) {
    DisplaySettings s;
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

std::optional<DisplaySettings> X11DisplaySettings::read() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    // Xlib keeps one error handler for the whole process, and its default one ends the program on
    // a protocol error.
    XSetErrorHandler(ignoreErrors);
    const DisplaySettings s = readFrom(display);
    XCloseDisplay(display);
    return s;
}

std::string X11DisplaySettings::giveBack(const DisplaySettings& before) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "no X server to give the display settings back to";
    XSetErrorHandler(ignoreErrors);
    // The settings are read afresh here, so only what differs from before now is sent.
    const DisplaySettings::Changes changes = before.changesFrom(readFrom(display));
    if (changes.dpmsTimeouts)
        DPMSSetTimeouts(display, static_cast<CARD16>(before.standby), static_cast<CARD16>(before.suspend),
                        static_cast<CARD16>(before.off));
    if (changes.dpmsEnabled) {
        // The outer test asks whether the state must change at all, this one which way.
        if (*changes.dpmsEnabled)
            DPMSEnable(display);
        else
            DPMSDisable(display);
    }
    if (changes.saver)
        XSetScreenSaver(display, before.timeout, before.interval, before.preferBlanking,
                        before.allowExposures);
    // Waits until the server has handled the requests, so a refusal reaches ignoreErrors while the
    // connection is still open.
    XSync(display, False);
    XCloseDisplay(display);
    return before.report(changes);
}

void X11DisplayKeeper::remember() {
    before_ = X11DisplaySettings::read();
}

void X11DisplayKeeper::giveBack(std::function<void(std::string)> done) {
    // Here done runs inside this call; on the other path it runs later, through post_.
    if (!before_) {
        done("no X server was there at the show's start: no display settings to give back");
        return;
    }
    // On a thread of its own: a server that hangs must not hold up the lock's answers.
    std::thread([before = *before_, done = std::move(done), post = post_] {
        // The thread works on its own copies and never touches this keeper.
        std::string what = X11DisplaySettings::giveBack(before);
        post([done, what] { done(what); });
    }).detach();
}
