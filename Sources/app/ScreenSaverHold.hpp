// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Our hold on the desktop's screen saver while automatic start is on or a show runs, the
// display's own sleep time (reached, the show ends and the display goes off), and other
// programs that keep the display on (a playing video). Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "AppParts.hpp"
#include "AppPorts.hpp"
#include "HostTime.hpp"

class ScreenSaverHold {
  public:
    static constexpr double kScreenSaverCheckSeconds = 5.0;
    static constexpr double kDisplayMinutesMaxAge = 60.0;
    static constexpr const char* kInhibitApplication = "Pelmora";
    static constexpr const char* kInhibitReason = "Pelmora keeps the screen saver away";

    ScreenSaverHold(const HostPorts& ports, ShowControl& show, const SessionState& session)
        : ports_(ports), show_(show), session_(session) {}
    ScreenSaverHold(const ScreenSaverHold&) = delete;
    ScreenSaverHold& operator=(const ScreenSaverHold&) = delete;

    void updateScreenSaverBlock();
    // Notes when another program starts or stops keeping the display on.
    void checkVideoPlaying();
    // The display's sleep time is reached and nothing keeps the display on.
    bool displayOffRuleApplies();
    // The first idle inhibitor of another program, as "who: why" fit for the log.
    static std::optional<std::string> describeOtherIdleInhibitor(const SessionInhibitors& inhibitors,
                                                                 std::uint32_t ownPid);

    // Who keeps the display on now, and when the last one stopped (host clock seconds).
    const std::optional<std::string>& videoKeepsDisplayOn() const { return videoKeepsDisplayOn_; }
    const std::optional<double>& videoEndedAt() const { return videoEndedAt_; }
    // Our hold's cookie; none: nothing held.
    std::optional<std::uint32_t> screenSaverAssertion() const { return screenSaverAssertion_; }
    // The desktop's display sleep time is read again at the next check.
    void forgetDisplaySleepMinutes() { displayOffMinutesReadAt_.reset(); }

  private:
    void setScreenSaverBlocked(bool blocked);
    void holdScreenSaver(bool blocked);
    std::optional<std::string> otherAppKeepingDisplayOn();
    int desktopDisplaySleepMinutes();
    double secondsSinceAnyInput();
    double now() const { return HostTime::now(ports_.hostClock); }
    double secondsSince(const std::optional<double>& date) const {
        return HostTime::secondsSince(ports_.hostClock, date);
    }

    const HostPorts& ports_;
    ShowControl& show_;
    const SessionState& session_;
    std::optional<std::uint32_t> screenSaverAssertion_;
    int displayOffMinutes_ = 0;
    std::optional<double> displayOffMinutesReadAt_; // none: never read
    std::optional<double> displayOffRequestedAt_;
    std::optional<std::string> videoKeepsDisplayOn_;
    std::optional<double> videoEndedAt_;
    bool inhibitRefusedLogged_ = false;
};
