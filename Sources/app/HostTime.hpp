// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Dates around the show, in seconds of the host's monotonic clock.
#include <chrono>
#include <limits>
#include <optional>

#include "HostPorts.hpp"

namespace HostTime {

// Longer ago than any date: a date that never was.
inline constexpr double kLongAgo = std::numeric_limits<double>::max();

// The given clock's time; without one, the steady clock's.
inline double now(HostClock* clock) {
    if (clock) return clock->now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double secondsSince(HostClock* clock, const std::optional<double>& date) {
    return date ? now(clock) - *date : kLongAgo;
}

} // namespace HostTime
