// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What REALVER names: the real operating system under the show.
#include <string>
#include <string_view>

namespace HostSystem {

// PRETTY_NAME of os-release text (shell-style quoting undone), or empty.
std::string prettyName(std::string_view osRelease);
// "<pretty name> <kernel release>", read from /etc/os-release (or /usr/lib/os-release) and
// uname; UTF-8, control characters dropped.
std::string description();

} // namespace HostSystem
