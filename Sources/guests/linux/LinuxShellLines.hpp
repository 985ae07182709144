// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Typed lines straight into a freshly booted server's shell, without boot, login or editor:
// the entry for tests and the fuzz target over shell lines. Only the simulated file system is
// ever looked at; a line that would end the shell (reboot, exit...) is run and the next line
// goes on in the same shell.
#include <cstddef>
#include <string_view>

#include "GuestContext.hpp"

struct LinuxShellLinesRun {
    std::size_t lines = 0;
    double longestLineMs = 0; // virtual time of the slowest line
    bool stayedInTree = true; // the current directory was always one of the simulated tree's
};

// Runs the lines of `text` (split at line feeds), at most `maxLines`, until the machine stops.
LinuxShellLinesRun runLinuxShellLines(GuestContext& context, std::string_view text,
                                      std::size_t maxLines = static_cast<std::size_t>(-1));
