// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the ghost writer sees of the machine: what a guest sees, and the few things more it
// needs to sit at the prompt, run the shell's commands and visit the guests.
#include <string>
#include <vector>

#include "GuestContext.hpp"
#include "GuestDescriptor.hpp"
#include "GuestEntry.hpp"

class GhostMachine : public GuestContext {
  public:
    // The prompt as the shell shows it ("C:\>").
    virtual std::string prompt() = 0;
    // The ghost's shuffle bag of command numbers, kept by the machine across runs.
    virtual std::vector<int>& dosBag() = 0;
    virtual const GuestRoster& guests() = 0;
    // A guest's entry, then what follows its end at the prompt (the restart, the banner).
    virtual void enterGuest(const GuestDescriptor& guest, const Params& words) = 0;
    // The PC starts again, until a start ends at the DOS prompt; with `pickStartupGuest` the
    // startup menu picks its guest.
    virtual void restartPC(bool pickStartupGuest) = 0;
    // One command of the shell, the ghost writer's way.
    virtual void runCommand(const std::string& verb, const Params& params) = 0;
};
