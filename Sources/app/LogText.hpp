// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text from other programs on its way into the debug log or a menu.
#include <string>

// Control characters and broken UTF-8 become "?", so a name cannot forge or break log lines.
std::string cleanForLog(const std::string& text);
// Seconds truncated to a whole number, as the log shows them.
std::string wholeSeconds(double seconds);
