// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <filesystem>

namespace Paths {
// The folder that stands in for Application Support: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path applicationSupport();
} // namespace Paths
