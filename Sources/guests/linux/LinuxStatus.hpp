// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status commands' fixed texts (LinuxStatusData.cpp). "{public}", "{public18}" (right-
// aligned in 18 columns), "{broadcast}" and "{ipv6}" stand for the server's addresses.
#include <string>
#include <vector>

namespace LinuxStatusData {
struct Process {
    const char* user;
    const char* pid;
    const char* cpu;
    const char* mem;
    const char* vsz;
    const char* rss;
    const char* tty;
    const char* stat;
    const char* start;
    const char* time;
    const char* command;
};
const std::vector<std::string>& addressLines();
const std::vector<std::string>& socketLines();
const std::vector<std::string>& loginLines();
const std::vector<Process>& processes();
// The full-screen viewer's rows: twelve fields each, blanks included.
const std::vector<std::vector<std::string>>& viewerProcesses();
const std::vector<std::string>& topSummary();
// "{i}" is the frame's number.
const std::vector<std::string>& topProcesses();
} // namespace LinuxStatusData
