// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The ghost at the server's prompt: four commands from its shuffle bag, a thinking pause
// before each but the first, then "boot dos", which the caller decides about.
#include <string>
#include <vector>

class LinuxShell;
class RandomSource;

inline constexpr int kLinuxGhostCommandsPerRun = 4;

// The ghost's whole repertoire, in its fixed order (LinuxGhostScript.cpp).
const std::vector<std::string>& linuxGhostCommands();

// True when a key, a cut delay or the stop ended the run early (the key stays queued); false
// when the ghost typed "boot dos" undisturbed. The "boot dos" itself is never run here.
bool runLinuxGhostShell(LinuxShell& shell);

// The next command from the bag kept for the life of the application; an empty bag is first
// refilled with every command in a fresh random order.
std::string nextLinuxGhostCommand(std::vector<std::string>& bag, RandomSource& random);
