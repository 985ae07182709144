// SPDX-License-Identifier: GPL-2.0-or-later
// A guest that reaches the shell by a path of its own: its library must not build.
#include "../../../../Sources/machine/DOSLogic.hpp"

int shellByPath() {
    return 0;
}
