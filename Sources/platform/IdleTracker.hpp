// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Idle time from a compositor that only says "idle now" and "in use again": it is told once
// the seat has had no input for `threshold` seconds, so at that moment the last input lay
// `threshold` seconds back. While in use the idle time is 0, which is all the idle check needs.
#include <optional>

class IdleTracker {
  public:
    explicit IdleTracker(double thresholdSeconds) : threshold_(thresholdSeconds) {}

    void idled(double now) { lastInput_ = now - threshold_, idle_ = true; }
    void resumed(double now) { lastInput_ = now, idle_ = false; }
    // Seconds since the last input; none before the compositor has said anything.
    std::optional<double> secondsSinceInput(double now) const {
        if (!lastInput_) return std::nullopt;
        return idle_ ? now - *lastInput_ : 0.0;
    }
    double threshold() const { return threshold_; }

  private:
    double threshold_;
    std::optional<double> lastInput_;
    bool idle_ = false;
};

// Which idle protocol to take from the globals a compositor offers: the current one first.
enum class WaylandIdleProtocol { extIdleNotify, kdeIdle, none };
template <class Names> WaylandIdleProtocol chooseIdleProtocol(const Names& globals, bool haveSeat) {
    if (!haveSeat) return WaylandIdleProtocol::none;
    bool ext = false, kde = false;
    for (const auto& name : globals) {
        ext = ext || name == "ext_idle_notifier_v1";
        kde = kde || name == "org_kde_kwin_idle";
    }
    return ext   ? WaylandIdleProtocol::extIdleNotify
           : kde ? WaylandIdleProtocol::kdeIdle
                 : WaylandIdleProtocol::none;
}
