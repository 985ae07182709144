// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The X server's display power (DPMS: on or off, its three timeouts) and its screen saver
// (timeout, cycle, blanking, exposures), each time on a connection of the guard's own and only
// for as long as it takes, so the guard never depends on the application's connection and a
// server that is gone only means there is nothing to give back.
#include <functional>
#include <optional>
#include <string>

#include "GuardDuty.hpp"

struct X11DisplaySettings {
    bool dpms = false; // the server has DPMS
    bool dpmsEnabled = false;
    unsigned standby = 0, suspend = 0, off = 0;
    bool saver = false; // the screen saver's settings were read
    int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;

    // None where no X server answers.
    static std::optional<X11DisplaySettings> read();
    // Sets what differs from `now` back to these settings; answers what it did.
    std::string giveBack() const;
    std::string describe() const;
};

class X11DisplayKeeper final : public DisplayKeeper {
  public:
    // `post` runs work on the main thread.
    explicit X11DisplayKeeper(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}
    void remember() override;
    void giveBack(std::function<void(std::string)> done) override;

  private:
    std::function<void(std::function<void()>)> post_;
    std::optional<X11DisplaySettings> before_;
};
