// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Idle time on a Wayland desktop, from the first source the session offers: the
// ext-idle-notify-v1 protocol, the older org_kde_kwin_idle protocol, or GNOME's Mutter idle
// monitor on the session bus. Movement, keys and clicks all count as use there: the compositor
// does not tell them apart.
#include <memory>
#include <optional>
#include <string>

#include "HostPorts.hpp"

class WaylandIdle final : public InputIdleSource {
  public:
    // A connection of our own to the compositor named by WAYLAND_DISPLAY; answers "unknown"
    // when none of the sources is there. `name` says which source was chosen (for the log).
    WaylandIdle();
    ~WaylandIdle() override;
    WaylandIdle(const WaylandIdle&) = delete;
    WaylandIdle& operator=(const WaylandIdle&) = delete;

    bool available() const;
    const std::string& sourceName() const { return name_; }

    std::optional<double> secondsSinceAnyInput() override;
    std::optional<double> secondsSinceMouseMoved() override { return std::nullopt; }
    std::optional<double> secondsSinceKeyDown() override { return std::nullopt; }

    struct Wayland;

  private:
    std::unique_ptr<Wayland> wayland_;
    bool mutter_ = false;
    std::string name_ = "none";
};

// GNOME's idle counter over the session bus, in seconds; none where it is not there.
std::optional<double> mutterIdleSeconds();
