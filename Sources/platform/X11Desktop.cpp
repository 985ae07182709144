// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11Desktop.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

// Before Xlib, whose KeyPress is a macro.
bool X11Desktop::OwnKeys::eventFilter(QObject*, QEvent* event) {
    // Only spontaneous events, those from the window system, count as the user's keys; events the
    // program sends itself do not. Without focus the raw key events keep these stamps instead, so
    // each press has one source.
    if (event->type() == QEvent::KeyPress && event->spontaneous() && desktop_.focused_)
        desktop_.lastKey_ = desktop_.lastRawInput_ = now();
    return false;
}

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include "DebugLog.hpp"

namespace {
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// Xlib's own handler ends the process on any protocol error. Errors on our connection are logged
// and dropped; those of any other Xlib user in the process go where they went before.
Display* ourDisplay = nullptr;
XErrorHandler previousHandler = nullptr;

// Xlib keeps one handler for the whole process, so the display pointer decides whose error this
// is.
int onXError(Display* display, XErrorEvent* error) {
    if (display == ourDisplay) {
        debugLog("X request refused (error " + std::to_string(error->error_code) + ", request " +
                 std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")");
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}
} // namespace

// Seconds on a clock that never runs backwards or follows changes to the wall clock. Only
// differences between two calls mean anything.
double X11Desktop::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

X11Desktop::X11Desktop() {
    const std::string platform = QGuiApplication::platformName().toStdString();
    if (platform != "xcb") {
        debugLog("Not an X11 desktop (" + platform + "): no X idle time, global clicks or display power");
        return;
    }
    // A connection of its own, apart from Qt's: the raw events selected here arrive in this queue,
    // and Qt's event handling is not disturbed.
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        debugLog("X display could not be opened: idle time unknown, the show starts only from the menu");
        return;
    }
    ourDisplay = display_;
    previousHandler = XSetErrorHandler(onXError);
    int event = 0, error = 0, opcode = 0;
    screenSaverExtension_ = XScreenSaverQueryExtension(display_, &event, &error);
    int saverMajor = 0, saverMinor = 0;
    // Suspending needs version 1.1 of the extension: 1.0 fails this test, 1.1 and 2.0 pass.
    screenSaverSuspend_ = screenSaverExtension_ &&
                          XScreenSaverQueryVersion(display_, &saverMajor, &saverMinor) &&
                          (saverMajor > 1 || (saverMajor == 1 && saverMinor >= 1));
    if (XQueryExtension(display_, "XInputExtension", &opcode, &event, &error)) {
        int major = 2, minor = 2;
        if (XIQueryVersion(display_, &major, &minor) == Success) xinputOpcode_ = opcode;
    }
    dpms_ = DPMSQueryExtension(display_, &event, &error) && DPMSCapable(display_);
    if (!screenSaverExtension_)
        debugLog("X server without the screen-saver extension: idle time from XInput2 only");
    if (xinputOpcode_ < 0) debugLog("X server without XInput2: clicks and scrolling count as use");
    if (!dpms_) debugLog("X server without DPMS: display sleep unknown, the display is never switched off");
    if (!screenSaverExtension_ && xinputOpcode_ < 0)
        debugLog("Idle time unknown on this X server: the show starts only from the menu");

    // Until the first raw event the last input is what the screen saver last saw.
    lastMotion_ = lastKey_ = lastRawInput_ = now() - secondsSinceAnyInput().value_or(0);
    // Gives later calls a position to compare with.
    notePointerPosition();
    if (xinputOpcode_ >= 0) {
        // This first selection has to be made here: followFocus below returns at once when the
        // focus state has not changed.
        selectRawEvents(true);
        motionPause_ = std::make_unique<QTimer>();
        motionPause_->setSingleShot(true);
        motionPause_->setInterval(kMotionPauseMilliseconds);
        QObject::connect(motionPause_.get(), &QTimer::timeout, [this] { selectRawEvents(true); });
        notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
        // While one of our windows has the keyboard its keys come to us anyway: the raw copy of
        // each would only wake us a second time.
        keys_ = std::make_unique<OwnKeys>(*this);
        qApp->installEventFilter(keys_.get());
        // With keys_ as its context the connection ends when keys_ is destroyed, so no focus
        // change reaches a desktop being torn down.
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, keys_.get(),
                         [this](QWindow* focus) { followFocus(focus != nullptr); });
        // The signal tells only of changes; a window may have the focus already.
        followFocus(QGuiApplication::focusWindow() != nullptr);
    }
    XFlush(display_);
}

// Switches the source of key presses between raw events and the event filter. The selection is
// renewed with withMotion_ as it stands after the queue is read, so a motion pause under way is
// not cut short.
void X11Desktop::followFocus(bool focused) {
    if (focused == focused_) return;
    // The raw events still queued are from before the change.
    readEvents();
    focused_ = focused;
    selectRawEvents(withMotion_);
}

// The filter, notifier and timers go first, as they call back into this object. DPMS is given back
// while the connection is still open.
X11Desktop::~X11Desktop() {
    keys_.reset();
    notifier_.reset();
    motionPause_.reset();
    powerPoll_.reset();
    if (!display_) return;
    keepDisplayOn(false);
    XCloseDisplay(display_);
    ourDisplay = nullptr;
}

// Each selection replaces the one before for this window and device, so the whole mask is built
// anew every time. Keys are left out while a window of ours has the focus, motion while
// motionPause_ runs.
void X11Desktop::selectRawEvents(bool withMotion) {
    withMotion_ = withMotion;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (!focused_) XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    if (withMotion) XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    // Without the flush the request could wait in Xlib's buffer until some later call sends it.
    XFlush(display_);
}

// Reads everything queued and turns it into the time stamps and click calls. XPending does not
// block, and XNextEvent is called only when an event is there, so neither does this.
void X11Desktop::readEvents() {
    if (!display_) return;
    // Replies read by other calls may have queued events without the socket waking us.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != xinputOpcode_) continue;
        // Once the data is fetched it has to be freed, so every case below must leave the switch
        // by break and reach XFreeEventData.
        if (!XGetEventData(display_, cookie)) continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const double t = now();
        switch (cookie->evtype) {
        case XI_RawMotion: {
            // Wheels and touchpad scrolling move scroll axes only; the first two axes are x and y.
            const bool moved = raw->valuators.mask_len > 0 &&
                               (XIMaskIsSet(raw->valuators.mask, 0) || XIMaskIsSet(raw->valuators.mask, 1));
            lastRawInput_ = t;
            if (moved) {
                lastMotion_ = t;
                // One motion is enough to know the mouse is in use: motion events stay off until
                // motionPause_ fires, instead of waking us for each step. Meanwhile
                // secondsSinceMouseMoved compares pointer positions. Pure scrolling starts no
                // pause.
                selectRawEvents(false);
                motionPause_->start();
            }
            break;
        }
        case XI_RawKeyPress:
            lastKey_ = lastRawInput_ = t;
            break;
        case XI_RawButtonPress:
            lastRawInput_ = t;
            // Other buttons, among them the wheel's, count as input but call no monitor.
            if (raw->detail == kLeftButton || raw->detail == kRightButton) {
                const auto monitors = clickMonitors_; // a monitor may remove itself
                // A monitor removed by another during this click is still called once; one added
                // meanwhile waits for the next click.
                for (const auto& [token, click] : monitors)
                    click();
            }
            break;
        default:
            break;
        }
        XFreeEventData(display_, cookie);
    }
}

// The screen saver's counter is preferred, given in milliseconds: 2500 becomes 2.5. Without it the
// raw events answer, read first so that input still queued counts. Empty means unknown, not zero.
std::optional<double> X11Desktop::secondsSinceAnyInput() {
    if (!display_) return std::nullopt;
    if (!screenSaverExtension_) {
        if (xinputOpcode_ < 0) return std::nullopt;
        readEvents();
        return now() - lastRawInput_;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> idle;
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info))
        idle = static_cast<double>(info->idle) / 1000.0;
    XFree(info);
    readEvents();
    return idle;
}

// A changed position is dated to the moment it is found, not to when the pointer moved, so the
// stamp can be late by up to the time since the last call. A failed query leaves the old position
// in place.
void X11Desktop::notePointerPosition() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &winX, &winY,
                       &buttons))
        return;
    if (pointerSeen_ && (rootX != pointerX_ || rootY != pointerY_))
        lastMotion_ = std::max(lastMotion_, now());
    pointerSeen_ = true;
    pointerX_ = rootX;
    pointerY_ = rootY;
}

std::optional<double> X11Desktop::secondsSinceMouseMoved() {
    // Without XInput2 the screen saver's counter, which sees every input, answers instead.
    if (!display_ || xinputOpcode_ < 0) return std::nullopt;
    // Catches movement during the motion pause, when no raw motion arrives.
    notePointerPosition();
    readEvents();
    return now() - lastMotion_;
}

std::optional<double> X11Desktop::secondsSinceKeyDown() {
    if (!display_ || xinputOpcode_ < 0) return std::nullopt;
    readEvents();
    return now() - lastKey_;
}

// Tokens count up and are not handed out again after a removal. Empty means that no clicks can be
// reported.
std::optional<std::uint64_t> X11Desktop::addGlobalClickMonitor(std::function<void()> click) {
    if (!display_ || xinputOpcode_ < 0) return std::nullopt;
    const std::uint64_t token = nextToken_++;
    clickMonitors_[token] = std::move(click);
    return token;
}

void X11Desktop::removeGlobalClickMonitor(std::uint64_t token) {
    clickMonitors_.erase(token);
}

bool X11Desktop::dpmsEnabled() {
    CARD16 level = 0;
    BOOL enabled = False;
    // Switched off by us for a show, DPMS is still the user's setting.
    return display_ && dpms_ && DPMSInfo(display_, &level, &enabled) && (enabled || dpmsHeldOff_);
}

// The shortest of the timeouts that are set, or 0 when the display does not sleep by itself or
// this cannot be found out.
int X11Desktop::displaySleepMinutes() {
    if (!dpmsEnabled()) return 0;
    CARD16 standby = 0, suspend = 0, off = 0;
    if (!DPMSGetTimeouts(display_, &standby, &suspend, &off)) return 0;
    int seconds = 0;
    // A timeout of zero means that stage is disabled. With 0, 601 and 900 the result is 601
    // seconds, which the rounding below makes 660 / 60 = 11 minutes.
    for (CARD16 t : {standby, suspend, off})
        if (t > 0 && (seconds == 0 || t < seconds)) seconds = t;
    readEvents();
    // Whole minutes, rounded up: never earlier than the server would blank by itself.
    return (seconds + 59) / 60;
}

void X11Desktop::switchDisplayOff() {
    if (!dpmsEnabled()) {
        debugLog("DPMS is off: the display cannot be switched off");
        return;
    }
    // DPMS held off for a show has to be enabled again first: a level can be forced only while it
    // is enabled.
    keepDisplayOn(false);
    DPMSForceLevel(display_, DPMSModeOff);
    XFlush(display_);
}

void X11Desktop::keepDisplayOn(bool on) {
    if (!display_ || !dpms_ || on == dpmsHeldOff_) return;
    if (on) {
        CARD16 level = 0;
        BOOL enabled = False;
        // DPMS the user has switched off is left alone and dpmsHeldOff_ stays false, so the later
        // call with false does not switch it on.
        if (!DPMSInfo(display_, &level, &enabled) || !enabled) return;
        DPMSDisable(display_);
        debugLog("DPMS off while the show runs");
    } else {
        DPMSEnable(display_);
        debugLog("DPMS on again");
    }
    dpmsHeldOff_ = on;
    XFlush(display_);
}

// True means the request was sent. The server ends the suspension by itself when this connection
// closes.
bool X11Desktop::suspendScreenSaver(bool suspend) {
    if (!display_ || !screenSaverSuspend_) return false;
    XScreenSaverSuspend(display_, suspend ? True : False);
    XFlush(display_);
    return true;
}

void X11Desktop::watchDisplayPower(std::function<void(bool asleep)> changed) {
    if (!display_ || !dpms_) return;
    powerChanged_ = std::move(changed);
    powerPoll_ = std::make_unique<QTimer>();
    powerPoll_->setInterval(kPowerPollMilliseconds);
    QObject::connect(powerPoll_.get(), &QTimer::timeout, [this] { pollPower(); });
    powerPoll_->start();
    // The first poll runs at once, so the callback may be called before this returns, if the
    // display is asleep already.
    pollPower();
}

void X11Desktop::pollPower() {
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(display_, &level, &enabled)) return;
    readEvents();
    // Standby, suspend and off all count as asleep. While DPMS is disabled, as during a show that
    // holds it off, the display counts as awake.
    const bool asleep = enabled && level != DPMSModeOn;
    const bool first = !asleep_.has_value();
    if (!first && *asleep_ == asleep) return;
    asleep_ = asleep;
    // At start only a sleeping display is news.
    if (powerChanged_ && (!first || asleep)) powerChanged_(asleep);
}

// A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0; no
// owner means none is running.
bool X11Desktop::compositorRunning() {
    if (!display_) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
    const Atom selection = XInternAtom(display_, name.c_str(), False);
    const bool running = XGetSelectionOwner(display_, selection) != None;
    readEvents();
    return running;
}
