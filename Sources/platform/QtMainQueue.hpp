// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine's main queue on the Qt event loop.
#include "MainQueue.hpp"

class QtMainQueue final : public MainQueue {
  public:
    void post(std::function<void()> work) override;
    bool isMainThread() const override;
};
