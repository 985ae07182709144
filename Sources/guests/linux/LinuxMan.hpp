// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The manual page's text (LinuxManPage.cpp): "{NAME}" is the name in capitals, "{name}" as
// typed, "{coreutils}" the tools' project address.
#include <string>
#include <vector>

const std::vector<std::string>& linuxManPage();
const char* linuxCoreutilsAddress();
