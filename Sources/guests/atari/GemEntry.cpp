// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemEntry.hpp"

#include "DebugLog.hpp"
#include "GemSession.hpp"

namespace {
// Describes the guest to the host and supplies the function that runs it. atariGuest fills the
// descriptor, and atariEntry pairs it with a lambda that readies the keyboard, runs the session
// and turns its GemExit into a GuestEnd. Two flags steer the run: fromAutorun means a ghost writer
// started it, and ghost means the demonstration plays, which a word typed at the prompt can also
// ask for.
GuestDescriptor atariGuest() {
    using namespace Tile;
    GuestDescriptor g;
    g.id = "atari";
    g.title = "Atari ST";
    g.bootWords = {"ATARI", "ST", "TOS"};
    g.bootHandsOnWords = true;
    g.programNames = {"ATA", "ATA.EXE"};
    g.ghost.configKey = "AutoAtari";
    g.ghost.subtitle = "GEM desktop demo, ends with the row of bombs";
    g.ghost.typed = "ata";
    g.ghost.visitSeconds = 80;
    g.tile = {fill(0, 0, 34, 34, white),  checkerboard(0, 6, 34, 28, black),  fill(0, 5, 34, 1, black),
              fill(9, 11, 18, 14, white), frame(9.5, 11.5, 17, 13, black, 1), fill(9, 11, 18, 3, black)};
    g.forecastLight = {29, 29, 31};
    g.forecastDark = {229, 229, 234};
    g.forecastDithered = true;
    g.searchWords = "atari";
    return g;
}
} // namespace

GuestEntry atariEntry() {
    return {"atari",
            [](GuestContext& ctx, const Params& params) {
                // Read once before the session starts, because the takeover case still has to know
                // how the run began.
                const bool fromAutorun = ctx.ghostActive();
                const bool ghost = fromAutorun || hasWord(params, {"DEMO", "AUTO", "AUTORUN"});
                if (!fromAutorun) {
                    // Keys typed at the prompt must not reach the desktop.
                    ctx.delayInterrupted() = false;
                    ctx.keyboard().flush();
                }
                debugLog(std::string("cmdBootAtari: starting") + (ghost ? " the demonstration" : ""));
                const GemExit exit = gemRunSession(ctx, ghost, fromAutorun);
                // Checked before the screen is locked, so a stopping run neither clears the screen
                // nor looks at the exit value.
                if (ctx.stopping()) return GuestEnd::stopped;
                {
                    // The braces limit the lock to this block, so it is let go before the exit is
                    // handled.
                    auto s = ctx.screen().lock();
                    s->_foreground = 7;
                    s->_background = 0;
                    s.clearScreen();
                }
                switch (exit) {
                case GemExit::reboot:
                    debugLog("cmdBootAtari: bombs, restarting the PC");
                    return GuestEnd::restartPC;
                case GemExit::quit:
                    return GuestEnd::banner;
                case GemExit::takeover:
                    // A ghost writer's run leaves the key for the prompt; a demonstration asked
                    // for at the prompt drops it.
                    if (fromAutorun) return GuestEnd::takeover;
                    ctx.keyboard().flush();
                    return GuestEnd::banner;
                case GemExit::stop:
                    // Leaves the switch for the shared return below.
                    break;
                }
                return GuestEnd::stopped;
            },
            atariGuest()};
}
