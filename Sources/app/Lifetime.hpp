// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Callbacks handed to timers, queues and the desktop watch their owner's lifetime and do nothing
// once it is gone. The owner keeps it as its last member, so it ends before anything else.
#include <memory>

class Lifetime {
  public:
    std::weak_ptr<const void> watch() const { return token_; }

  private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};
