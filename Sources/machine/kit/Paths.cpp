// SPDX-License-Identifier: GPL-2.0-or-later
#include "Paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Paths {
// A relative XDG_CONFIG_HOME is ignored. Without a usable HOME the password entry of the effective
// user decides, and /tmp is the last resort. Nothing is created here.
std::filesystem::path applicationSupport() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
        return std::filesystem::path(pw->pw_dir) / ".config";
    return "/tmp";
}
} // namespace Paths
