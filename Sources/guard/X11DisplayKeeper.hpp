// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The display's settings on the X server, each time on a connection of the guard's own and only
// for as long as it takes, so the guard never depends on the application's connection and a
// server that is gone only means there is nothing to give back.
#include <functional>
#include <optional>
#include <string>

#include "DisplaySettings.hpp"
#include "GuardDuty.hpp"

namespace X11DisplaySettings {
// None where no X server answers.
std::optional<DisplaySettings> read();
// Sets what differs back to `before`; answers what it did.
std::string giveBack(const DisplaySettings& before);
} // namespace X11DisplaySettings

class X11DisplayKeeper final : public DisplayKeeper {
  public:
    // `post` runs work on the main thread.
    explicit X11DisplayKeeper(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}
    void remember() override;
    void giveBack(std::function<void(std::string)> done) override;

  private:
    std::function<void(std::function<void()>)> post_;
    std::optional<DisplaySettings> before_;
};
