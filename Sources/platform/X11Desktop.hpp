// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The X server's view of the desktop, on a connection of our own: idle time from the screen-saver
// extension, the last movement, key press and click from XInput2 raw events (which arrive
// whichever program has the focus), and the display's power from DPMS. Outside an X11 session
// every answer is "unknown" and the features that need one rest.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QObject>

#include "HostPorts.hpp"

struct _XDisplay;
class QSocketNotifier;
class QTimer;

class X11Desktop final : public InputIdleSource, public GlobalClickMonitor, public DisplayPower {
  public:
    // While the pointer moves, one movement a second is enough to know it moved.
    static constexpr int kMotionPauseMilliseconds = 1000;
    static constexpr int kPowerPollMilliseconds = 2000;

    X11Desktop();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    std::optional<double> secondsSinceAnyInput() override;
    std::optional<double> secondsSinceMouseMoved() override;
    std::optional<double> secondsSinceKeyDown() override;

    std::optional<std::uint64_t> addGlobalClickMonitor(std::function<void()> click) override;
    void removeGlobalClickMonitor(std::uint64_t token) override;

    int displaySleepMinutes() override;
    void switchDisplayOff() override;
    // During a show DPMS is switched off, and on again after it.
    void keepDisplayOn(bool on) override;

    // Suspends (true) or resumes the X server's screen saver; false where the server cannot.
    bool suspendScreenSaver(bool suspend);

    // `changed` runs with true when the display went to sleep (DPMS standby, suspend or off) and
    // with false when it came back. Nothing runs where the server has no DPMS.
    void watchDisplayPower(std::function<void(bool asleep)> changed);
    // A compositing manager runs, so transparent parts of a window show what lies behind.
    bool compositorRunning();

  private:
    // The key presses of our own focused windows, as they pass through the application.
    class OwnKeys final : public QObject {
      public:
        explicit OwnKeys(X11Desktop& desktop) : desktop_(desktop) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

      private:
        X11Desktop& desktop_;
    };

    void readEvents();
    void selectRawEvents(bool withMotion);
    void followFocus(bool focused);
    void pollPower();
    static double now();

    _XDisplay* display_ = nullptr;
    bool screenSaverExtension_ = false;
    bool screenSaverSuspend_ = false; // version 1.1 and later
    int xinputOpcode_ = -1;
    bool dpms_ = false;
    bool dpmsHeldOff_ = false; // we disabled DPMS for a show
    bool dpmsEnabled();
    double lastMotion_ = 0, lastKey_ = 0, lastRawInput_ = 0;
    // Absolute pointer moves (remote desktops, XTest) raise no raw motion: the pointer's
    // position, looked at on every question, is the second source of movement.
    void notePointerPosition();
    bool pointerSeen_ = false;
    int pointerX_ = 0, pointerY_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<OwnKeys> keys_;
    bool focused_ = false;   // one of our windows has the keyboard
    bool withMotion_ = true; // raw motion selected
    std::unique_ptr<QTimer> motionPause_;
    std::unique_ptr<QTimer> powerPoll_;
    std::optional<bool> asleep_;
    std::function<void(bool)> powerChanged_;
    std::map<std::uint64_t, std::function<void()>> clickMonitors_;
    std::uint64_t nextToken_ = 1;
};
