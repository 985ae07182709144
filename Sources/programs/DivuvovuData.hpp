// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// DIVUVOVU's tables: the hardware the keys 1 to 4 cycle through (each padded to its field),
// the logo and the title screen's texts.
#include <array>
#include <string>
#include <utility>
#include <vector>

extern const std::array<std::string, 20> lqCPUs;
extern const std::array<std::string, 10> lqSpeeds;
extern const std::array<std::string, 5> lqFPUs;
extern const std::array<std::string, 7> lqGPUs;

// One row of the logo: its length and the column ranges (1-based, both ends in) of diamonds.
struct DivuvovuLogoRow {
    int length;
    std::vector<std::pair<int, int>> diamonds;
};
extern const std::array<DivuvovuLogoRow, 12> divuvovuLogo;

extern const char* const divuvovuCopyright;
extern const char* const divuvovuSwitchesHeading;
extern const std::array<const char*, 4> divuvovuSwitches;
