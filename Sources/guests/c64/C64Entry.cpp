// SPDX-License-Identifier: GPL-2.0-or-later
#include "C64Entry.hpp"

#include "C64Session.hpp"
#include "DebugLog.hpp"

GuestEntry c64Entry() {
    return {"c64", [](GuestContext& ctx, const Params&) {
                debugLog("cmdBootC64: starting");
                const C64Exit exit = C64Session(ctx, ctx.ghostActive()).run();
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
                return GuestEnd::stopped;
            }};
}
