// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The desktop's bell.
#include "HostPorts.hpp"

class QtBeeper final : public Beeper {
  public:
    void beep() override;
};
