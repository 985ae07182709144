// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemEntry.hpp"

#include "DebugLog.hpp"
#include "GemSession.hpp"

GuestEntry atariEntry() {
    return {"atari", [](GuestContext& ctx, const Params& params) {
                const bool fromAutorun = ctx.ghostActive();
                const bool ghost = fromAutorun || hasWord(params, {"DEMO", "AUTO", "AUTORUN"});
                if (!fromAutorun) {
                    // Keys typed at the prompt must not reach the desktop.
                    ctx.delayInterrupted() = false;
                    ctx.keyboard().flush();
                }
                debugLog(std::string("cmdBootAtari: starting") + (ghost ? " the demonstration" : ""));
                const GemExit exit = gemRunSession(ctx, ghost, fromAutorun);
                if (ctx.stopping()) return GuestEnd::stopped;
                {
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
                    break;
                }
                return GuestEnd::stopped;
            }};
}
