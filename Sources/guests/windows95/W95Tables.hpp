// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The fixed contents of the desktop's windows.
#include <vector>

#include "W95Model.hpp"

const std::vector<W95Item>& w95MyComputerItems();
const std::vector<W95Item>& w95ControlPanelItems();
const std::vector<W95Item>& w95PrinterItems();
