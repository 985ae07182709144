// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fill-in texts of the guest's tables: "{name}" and the like stand for a value given with the
// text. The template alone is scanned, so a value is never filled in again.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using LinuxFill = std::vector<std::pair<std::string_view, std::string_view>>;

std::string fillText(std::string_view text, const LinuxFill& values);
