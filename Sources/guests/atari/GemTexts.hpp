// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The desktop's own words: the menu bar, every alert, the desk information and the control
// panel's labels.
#include <string>
#include <string_view>
#include <vector>

#include "GemTypes.hpp"

struct GemMenu {
    std::string title;
    std::vector<std::string> items; // "-" is a separator
};
const std::vector<GemMenu>& gemMenus();
// The title rectangles, from x 16, each (characters + 2) * 8 wide and 19 high.
const std::vector<GemRect>& gemMenuLayout();

// The alerts of the desktop.
namespace GemAlerts {
GemAlert vt52();
GemAlert writeProtect();
GemAlert format();
GemAlert printer();
GemAlert diskB();
GemAlert trash();
GemAlert document(const VornFile& file);
GemAlert windowLimit();
GemAlert driveInfo(char letter);
GemAlert trashInfo();
GemAlert folderInfo(const VornFile& folder);
GemAlert fileInfo(const VornFile& file);
} // namespace GemAlerts

// The desk-information box: the name under the logo and four lines below it.
inline constexpr std::string_view gemDeskInfoTitle = "ATARI";
const std::vector<std::string>& gemDeskInfoLines();
