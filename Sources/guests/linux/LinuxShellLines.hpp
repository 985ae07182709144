#pragma once
// Typed lines straight into a freshly booted server's shell, without boot, login or editor:
// the entry for tests and a fuzz target over shell lines. Only the simulated file system is
// ever looked at; a line that would end the shell (reboot, exit...) is run and the next line
// goes on in the same shell.
#include <string_view>

#include "GuestContext.hpp"

// Runs every line of `text` (split at line feeds) until the machine stops.
void runLinuxShellLines(GuestContext& context, std::string_view text);
