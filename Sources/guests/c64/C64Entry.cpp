// SPDX-License-Identifier: GPL-2.0-or-later
#include "C64Entry.hpp"

#include "C64Session.hpp"
#include "DebugLog.hpp"

namespace {
// Describes the C64 guest for the entry table and supplies the function that runs it. c64Guest
// fills in the descriptor, and c64Entry joins it to a lambda that plays one C64Session and
// translates its C64Exit into the GuestEnd the caller acts on.
GuestDescriptor c64Guest() {
    using namespace Tile;
    const GuestColour light{160, 160, 255};
    GuestDescriptor g;
    g.id = "c64";
    g.title = "Commodore 64";
    g.bootWords = {"C64"};
    g.ghost.configKey = "AutoC64";
    g.ghost.subtitle = "READY. prompt, a tiny BASIC program";
    g.ghost.typed = "boot c64";
    g.ghost.visitSeconds = 60;
    g.tile = {fill(0, 0, 34, 34, light), fill(5, 5, 24, 24, {64, 64, 224}), fill(8, 9, 15, 2, light),
              fill(8, 14, 10, 2, light), fill(8, 19, 4, 2, light),          fill(13, 19, 2, 3, light)};
    g.forecastLight = {75, 75, 230};
    g.forecastDark = {125, 125, 255};
    g.searchWords = "c64 commodore";
    return g;
}
} // namespace

GuestEntry c64Entry() {
    return {"c64",
            [](GuestContext& ctx, const Params&) {
                debugLog("cmdBootC64: starting");
                const C64Exit exit = C64Session(ctx, ctx.ghostActive()).run();
                // Checked before the exit value, because a stopping machine must not restart or
                // show a banner even if the script counts as finished.
                if (ctx.stopping()) return GuestEnd::stopped;
                switch (exit) {
                case C64Exit::finished:
                    debugLog("cmdBootC64: script finished, restarting the PC");
                    return GuestEnd::restartPC;
                case C64Exit::escape:
                    debugLog("cmdBootC64: Escape, back to DOS");
                    return GuestEnd::banner;
                case C64Exit::key:
                    debugLog("cmdBootC64: key during the ghost run, the user takes over");
                    return GuestEnd::takeover;
                }
                // Reached only by a value outside the three enumerators, since each of those
                // returns above.
                return GuestEnd::stopped;
            },
            c64Guest()};
}
