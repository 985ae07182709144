// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The package manager's fixed texts (LinuxAptData.cpp). "{name}" is the package or query,
// "{mirror}" and "{security}" the mirrors' host names.
#include <string>
#include <vector>

namespace LinuxAptData {
struct Upgradable {
    const char* nameAndSuite;
    const char* newVersion;
    const char* arch;
    const char* installedVersion;
};
const std::vector<std::string>& updateLines();
const std::vector<std::string>& installedLines();
const std::vector<Upgradable>& upgradable();
const std::vector<std::string>& defaultInstallNames();
const std::vector<std::string>& searchLines();
const std::vector<std::string>& showLines();
const std::vector<std::string>& usageLines();
const std::vector<std::string>& upgradeListing(); // after "Calculating upgrade... Done"
// The filled-in values the texts share.
const char* maintainers();
const char* homePage();
const char* author();
} // namespace LinuxAptData
