// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtWindowPlacement.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include "DebugLog.hpp"
#include "X11Windows.hpp"

namespace {

// The screen's area in the X server's pixels: Qt keeps a scaled screen's origin native.
X11Windows::Rect nativeArea(const QScreen& screen) {
    const QRect g = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    return {g.x(), g.y(), qRound(g.width() * ratio), qRound(g.height() * ratio)};
}

std::string text(const X11Windows::Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// A window put back this many times in one show is left where the window manager wants it:
// the log says so, and the checks stop fighting it.
constexpr int kMaxMends = 10;

} // namespace

QtWindowPlacement::QtWindowPlacement(QWidget& window, std::string role)
    : window_(window), role_(std::move(role)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { check(); });
}

QtWindowPlacement::~QtWindowPlacement() {
    watch(false);
}

void QtWindowPlacement::watch(bool on) {
    if (on == watching_ || !QCoreApplication::instance()) return;
    watching_ = on;
    if (on)
        QCoreApplication::instance()->installNativeEventFilter(this);
    else
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool QtWindowPlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Between the steady checks a change the server tells of is looked at soon; during the
    // first checks after one the schedule stands.
    if (step_ > std::size(kCheckMs) && eventType == "xcb_generic_event_t" && window_.internalWinId() &&
        X11Windows::placementChanged(message, static_cast<std::uintptr_t>(window_.internalWinId())))
        recheck();
    return false;
}

void QtWindowPlacement::showOn(QScreen* screen) {
    const bool wasVisible = window_.isVisible();
    if (!wasVisible) mends_ = 0;
    screen_ = screen;
    if (screen) {
        // Where it is to be before the window manager first sees it. Its size out of full screen
        // fits the monitor's work area: a window manager that keeps new windows clear of the
        // panels would otherwise move one the monitor's size to a monitor without a panel.
        if (wasVisible) {
            window_.setGeometry(screen->geometry());
        } else {
            // A screen just added may not know its work area yet.
            QRect free = screen->availableGeometry();
            if (free.isEmpty() || !screen->geometry().contains(free)) free = screen->geometry();
            QRect half(QPoint(0, 0), free.size() / 2);
            half.moveCenter(free.center());
            window_.setGeometry(half);
        }
        window_.winId();
        if (QWindow* handle = window_.windowHandle()) handle->setScreen(screen);
        if (!wasVisible && X11Windows::available())
            if (auto index = X11Windows::monitorIndex(nativeArea(*screen)))
                X11Windows::presetFullscreenMonitor(static_cast<std::uintptr_t>(window_.winId()), *index);
    }
    window_.showFullScreen();
    if (screen && wasVisible && X11Windows::available())
        X11Windows::requestFullscreen(static_cast<std::uintptr_t>(window_.winId()), true,
                                      X11Windows::monitorIndex(nativeArea(*screen)));
    recheck();
}

void QtWindowPlacement::setInPlace(bool in) {
    if (in == inPlace_) return;
    inPlace_ = in;
    if (onChange_) onChange_();
}

void QtWindowPlacement::recheck() {
    if (!X11Windows::available() || !screen_) {
        setInPlace(true);
        return;
    }
    watch(true);
    step_ = 0;
    scheduleNext();
}

void QtWindowPlacement::stop() {
    watch(false);
    timer_.stop();
    inPlace_ = false;
}

void QtWindowPlacement::scheduleNext() {
    const std::size_t count = std::size(kCheckMs);
    const int previous = step_ == 0 ? 0 : kCheckMs[std::min(step_, count) - 1];
    const int wait = step_ < count ? kCheckMs[step_] - previous : kSteadyMs;
    ++step_;
    timer_.start(wait);
}

void QtWindowPlacement::check() {
    if (!screen_ || !window_.isVisible()) return;
    scheduleNext();
    const auto window = static_cast<std::uintptr_t>(window_.winId());
    const auto landing = X11Windows::landing(window);
    if (!landing) return;
    const X11Windows::Rect monitor = nativeArea(*screen_);
    const X11Windows::Verdict verdict = X11Windows::judge(*landing, monitor);
    setInPlace(verdict == X11Windows::Verdict::inPlace);
    if (verdict == X11Windows::Verdict::inPlace || verdict == X11Windows::Verdict::notYetMapped) return;
    if (mends_ == kMaxMends) return;
    const std::string where = screen_->name().toStdString() + " " + text(monitor);
    if (++mends_ == kMaxMends) {
        debugLog("The " + role_ + " keeps leaving " + where + ": the window manager has its way");
        return;
    }
    const auto index = X11Windows::monitorIndex(monitor);
    if (verdict == X11Windows::Verdict::notFullScreen) {
        debugLog("The " + role_ + " on " + where + " is no longer full screen: made full screen again");
        X11Windows::requestFullscreen(window, true, index);
        return;
    }
    debugLog("The " + role_ + " landed at " + text(landing->area) + ", not on " + where + ": put back");
    // Out of full screen, moved, and full screen again on its own monitor.
    if (landing->fullscreen) X11Windows::requestFullscreen(window, false, std::nullopt);
    X11Windows::moveTo(window, monitor);
    X11Windows::requestFullscreen(window, true, index);
}
