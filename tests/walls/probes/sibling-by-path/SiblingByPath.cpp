// SPDX-License-Identifier: GPL-2.0-or-later
// A guest that reaches another guest by a path of its own: its library must not build.
#include "../../../../Sources/guests/linux/LinuxShell.hpp"

int siblingByPath() {
    return 0;
}
