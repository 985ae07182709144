// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One stay on the Linux server: boot, login, the ghost's session or the shell, and the ending
// the shell asked for. Linux reboots happen inside; what the PC does next is the caller's.
#include <memory>

#include "GuestContext.hpp"
#include "GuestEntry.hpp"
#include "LinuxMemory.hpp"

enum class LinuxExit {
    stop,      // the machine is stopping: nothing more is shown
    restartPC, // the PC starts again into DOS
};

class LinuxSession {
  public:
    LinuxSession(GuestContext& context, LinuxMemory& memory) : ctx_(context), memory_(memory) {}
    LinuxExit run();

  private:
    GuestContext& ctx_;
    LinuxMemory& memory_;
};

// The entry table's row; a restart of the PC the server asked for is the shell's.
GuestEntry linuxEntry(std::shared_ptr<LinuxMemory> memory = std::make_shared<LinuxMemory>());
