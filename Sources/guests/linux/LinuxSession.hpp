#pragma once
// One stay on the Linux server: boot, login, the ghost's session or the shell, and the ending
// the shell asked for. Linux reboots happen inside; what the PC does next is the caller's.
#include "GuestContext.hpp"

enum class LinuxExit {
    stop,      // the machine is stopping: nothing more is shown
    restartPC, // the PC starts again into DOS
};

class LinuxSession {
  public:
    explicit LinuxSession(GuestContext& context) : ctx_(context) {}
    LinuxExit run();

  private:
    GuestContext& ctx_;
};
