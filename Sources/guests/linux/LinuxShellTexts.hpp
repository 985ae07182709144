// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The disk and memory tables of df and free (LinuxShellTexts.cpp), header first.
#include <string>
#include <vector>

namespace LinuxShellTexts {
const std::vector<std::string>& diskHuman();
const std::vector<std::string>& diskBlocks();
const std::vector<std::string>& memoryHuman();
const std::vector<std::string>& memoryPlain();
} // namespace LinuxShellTexts
