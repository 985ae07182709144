// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Idle time on a Wayland desktop, from the first source the session offers: the
// ext-idle-notify-v1 protocol, the older org_kde_kwin_idle protocol, or GNOME's Mutter idle
// monitor on the session bus. Movement, keys and clicks all count as use there: the compositor
// does not tell them apart.
#include <memory>
#include <optional>
#include <string>

#include <QObject>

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
    // GNOME's counter is asked in the background; each check takes the last answer (which
    // can only make the idle time look shorter) and asks again unless a question is out.
    void askMutter();

    std::unique_ptr<Wayland> wayland_;
    bool mutter_ = false;
    std::optional<double> mutterIdle_;
    bool mutterAsked_ = false;
    std::unique_ptr<QObject> context_;
    std::string name_ = "none";
};

// GNOME's idle counter over the session bus, in seconds; none where it is not there.
std::optional<double> mutterIdleSeconds();
