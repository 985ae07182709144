// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The service manager's and the journal's fixed texts (LinuxSystemdData.cpp). In the status
// block "{N}" stands for the unit's name without ".service".
#include <string>
#include <vector>

namespace LinuxSystemdData {
struct Unit {
    const char* unit;
    const char* state;
    const char* description;
};
struct JournalEntry {
    const char* source;
    std::string message;
};
const std::vector<Unit>& units();
const std::vector<JournalEntry>& journal();
// Lines 2 and 4 to 11 of the status block; 1 and 3 carry green words and are written apart.
const std::vector<std::string>& statusDetails();
const std::vector<std::string>& statusLog();
const std::vector<std::string>& listFooter();
} // namespace LinuxSystemdData
