// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The command log: one tab-separated line per dispatched command while logging is on.
#include <ctime>
#include <string>
#include <string_view>

namespace CommandLog {

// "yyyy-MM-dd HH:mm:ss<TAB>verb<TAB>params<LF>" in local time, UTF-8. Verb and params are
// machine bytes, each standing for the character of the same number.
std::string formatLine(std::time_t when, std::string_view verb, std::string_view params);

// Appends to an existing regular file of ours with one link (never through a link), or
// creates it (mode 0600) when its folder exists, is ours and nobody else may write into it.
// Never creates the folder; every failure is silent and returns false.
bool append(const std::string& path, std::string_view line);

} // namespace CommandLog
