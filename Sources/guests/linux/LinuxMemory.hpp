// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the Linux guest remembers between its runs, for the life of the application.
#include <string>
#include <vector>

struct LinuxMemory {
    // The ghost shell's shuffle bag; empty at launch.
    std::vector<std::string> ghostBag;
};
