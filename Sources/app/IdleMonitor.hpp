// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The idle monitor, which starts the show once nobody has used the desktop for the idle time,
// and the watchers of display and system sleep and of the session's lock. Main thread only.
#include <optional>

#include "AppParts.hpp"
#include "AppPorts.hpp"
#include "HostTime.hpp"
#include "Lifetime.hpp"
#include "ScreenSaverHold.hpp"
#include "StatusMenuBar.hpp"

class IdleMonitor final : public IdleTimeoutSetting, public SessionState {
  public:
    static constexpr const char* kIdleTimeoutKey = "Pelmora_IdleTimeout";
    static constexpr double kIdleCheckSeconds = 5.0;

    IdleMonitor(const HostPorts& ports, ShowControl& show, ScreenSaverHold& saver, StatusMenuBar& menu)
        : ports_(ports), show_(show), saver_(saver), menu_(menu) {}
    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;

    // At launch: the stored idle time, when there is one.
    void loadIdleTimeout();
    int idleTimeout() const override { return idleTimeout_; }
    void updateIdleTimeout(int seconds) override;

    void startIdleMonitoring();
    // A show begins: no idle check runs during it.
    void stopForShow();
    // The sleep, wake and lock watchers and the screen-saver check every 5 s.
    void watchScreenSleep();

    // The idle check runs.
    bool monitoring() const { return idleTimer_.has_value(); }
    bool screensAsleep() const override { return screensAsleep_; }
    bool screenLocked() const override { return screenLocked_; }
    // When the displays or the system last woke, host clock seconds.
    const std::optional<double>& screensWokeAt() const { return screensWokeAt_; }

  private:
    void idleCheck();
    void sessionEvent(SessionEvent event);
    double now() const { return HostTime::now(ports_.hostClock); }
    double secondsSince(const std::optional<double>& date) const {
        return HostTime::secondsSince(ports_.hostClock, date);
    }

    const HostPorts& ports_;
    ShowControl& show_;
    ScreenSaverHold& saver_;
    StatusMenuBar& menu_;
    std::optional<HostTimers::TimerId> idleTimer_;
    int idleTimeout_ = 300; // seconds; below 1: manual start only
    bool screensAsleep_ = false;
    std::optional<double> screensWokeAt_;
    bool screenLocked_ = false;
    std::optional<HostTimers::TimerId> screenSaverTimer_;
    bool idleUnknownLogged_ = false;
    // The idle time is past the timeout and that was said: said again only after a show began
    // or someone used the desktop (a locked screen refuses the show at every check).
    bool idleTimeoutLogged_ = false;
    Lifetime life_;
};
