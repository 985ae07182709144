// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The welcome panel next to the status item, with the monitor widget in it: at the first launch
// and after an update, and when a second launch points at the running one. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "AppParts.hpp"
#include "AppPorts.hpp"
#include "Lifetime.hpp"

class WelcomeController {
  public:
    static constexpr double kWelcomeDelaySeconds = 0.2;
    // The version whose welcome panel was shown last: the panel comes at the first launch and
    // after an update, not at every login.
    static constexpr const char* kWelcomeVersionKey = "Pelmora_WelcomeVersion";

    WelcomeController(const HostPorts& ports, const ShowState& show, std::string version)
        : ports_(ports), show_(show), version_(std::move(version)) {}
    WelcomeController(const WelcomeController&) = delete;
    WelcomeController& operator=(const WelcomeController&) = delete;

    // At launch: the panel comes shortly, unless this version showed it before.
    void scheduleAtLaunch();
    void showWelcomePanel();
    void dismissWelcomePanel();

    // The presenter holds the panel.
    bool welcomeWindow() const { return welcomeWindow_; }
    // The monitor widget in it is on.
    bool welcomeMonitor() const { return welcomeMonitor_; }
    bool welcomeClosing() const { return welcomeClosing_; }

  private:
    const HostPorts& ports_;
    const ShowState& show_;
    const std::string version_;
    bool welcomeWindow_ = false;
    std::optional<std::uint64_t> welcomeClickMonitor_;
    bool welcomeMonitor_ = false;
    bool welcomeClosing_ = false;
    Lifetime life_;
};
