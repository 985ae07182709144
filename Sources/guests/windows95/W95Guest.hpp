// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The Windows 95 guest from the machine's side: devices prepared, one session run, devices
// restored, and the text-mode blue screen after a crash.
#include "GuestContext.hpp"
#include "GuestEntry.hpp"
#include "W95Session.hpp"

// Runs one session on the context and returns how it ended (after the blue screen, if any).
W95SessionExit runW95Guest(GuestContext& ctx, bool ghost, W95Memory* memory = nullptr);
// The blue screen and its wait for a key.
void w95Bluescreen(GuestContext& ctx, bool ghost);
// The entry table's row, which the startup menu's first choice runs: "AUTO" runs the ghost
// mouse; a shut down or the blue screen restarts the PC, MS-DOS mode ends at the DOS banner.
GuestEntry windows95Entry();
