// SPDX-License-Identifier: GPL-2.0-or-later
// A guest that reads only its own folder's neighbours and the kit: its library builds.
#include "GuestContext.hpp"
#include "GuestEntry.hpp"

int kitOnly() {
    return 0;
}
