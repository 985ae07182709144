// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The server's start and stop transcripts: BIOS check, boot loader with its countdown, kernel
// and service lines, the console login, and the broadcast and service lines of a shutdown.
#include <string>
#include <vector>

#include "GuestContext.hpp"
#include "LinuxConsole.hpp"

namespace LinuxBootLog {
struct ServiceLine {
    const char* verb;
    const char* text;
};
struct BootLoaderText {
    int column;
    int row;
    const char* text;
    bool highlighted; // white on blue
};
const std::vector<std::string>& kernelLines();
const std::vector<ServiceLine>& startLines();
// The shutdown's first 14 lines; the 15th reaches the halt or reboot target.
const std::vector<ServiceLine>& stopLines();
const std::vector<std::string>& banner();
const std::vector<BootLoaderText>& bootLoader();
} // namespace LinuxBootLog

class LinuxBoot {
  public:
    LinuxBoot(GuestContext& context, LinuxConsole& console) : ctx_(context), out_(console) {}

    // Returns early on the stop flag, or after a BIOS check that a key cut short. On a boot by
    // hand the key that cuts the check short or ends the countdown is used up by them.
    void bootSequence();
    // The ghost always types the user name; a waiting key or an interrupted delay stops the
    // password's stars and leaves the line unfinished.
    void login();
    // The broadcast and service lines of a power-off (halt) or a restart.
    void rebootSequence(bool halt);

    // The root password's length: only its stars are ever shown.
    static constexpr int passwordLength = 22;

  private:
    void drawBootLoader();
    // Takes the keys that skipped a screen, unless the ghost is booting.
    void takeSkipKeys();
    // A pause of `ms` plus a uniform 0..`spread` ms; false once the machine is stopping.
    bool pause(int ms, int spread = 0);
    bool oneIn(int n) { return ctx_.random().uniformInt(0, n - 1) == 0; }

    GuestContext& ctx_;
    LinuxConsole& out_;
};
