#pragma once
#include <filesystem>

namespace Paths {
// The folder that stands in for Application Support: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path applicationSupport();
} // namespace Paths
