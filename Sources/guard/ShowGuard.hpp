// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The show guard as the application core sees it: a process of its own, started for each show,
// that locks the session and gives the display its settings back when the application ends
// during a show without a clean end.
#include <functional>
#include <optional>
#include <string>

#include "GuardProtocol.hpp"

class ShowGuard {
  public:
    virtual ~ShowGuard() = default;
    // Starts a guard for the coming show. `ready` runs once on the main thread (perhaps before
    // this returns): with none once the guard watches, otherwise with why it could not start.
    virtual void start(const GuardProtocol::Orders& orders,
                       std::function<void(std::optional<std::string> failure)> ready) = 0;
    // The show ended as it should, or never began: the guard leaves without doing anything.
    virtual void release() = 0;
};
