// SPDX-License-Identifier: GPL-2.0-or-later
#include "W95Session.hpp"

#include <algorithm>
#include <exception>

#include "DebugLog.hpp"

W95Session::W95Session(GuestContext& context, bool isGhost, W95Memory* memoryOfRuns)
    : ctx(context), memory(memoryOfRuns ? *memoryOfRuns : ownMemory_), ghost(isGhost), ghostStarted(now()),
      lastInput(now()), fromAutorun(isGhost) {}

double W95Session::now() const {
    return std::chrono::duration<double>(ctx.clock().now()).count();
}

double W95Session::scaled(int ms) const {
    return ms * ctx.guestScale() / 1000.0;
}

void W95Session::checkStop() const {
    if (ctx.stopping()) exit(W95SessionExit::stopped);
}

void W95Session::clampPointer() {
    px = std::clamp(px, 0.0, 639.0);
    py = std::clamp(py, 0.0, 479.0);
}

W95SessionExit W95Session::run() {
    try {
        ghostStarted = now();
        boot();
        if (ghost) {
            const W95GhostResult result = runGhost(ghostScriptWithEnding(false));
            switch (result.kind) {
            case W95GhostResult::Kind::finished:
                shutDownSequence(true);
            case W95GhostResult::Kind::takeover:
                becomeInteractive();
                break;
            case W95GhostResult::Kind::exit:
                if (takeoverPending) {
                    ghost = false;
                    ctx.setGhostActive(false);
                    ctx.delayInterrupted() = false;
                }
                return result.exit;
            }
        }
        tick(false);
        for (;;) {
            if (const auto limit = idleLimit(); limit && now() - lastInput > *limit) {
                if (const auto e = idleGhost()) return *e;
            }
            quietUntil_ = now() + 1.0;
            tick(false);
        }
    } catch (const W95Signal& signal) {
        return signal.exit;
    } catch (const std::exception& error) {
        debugLog(std::string("W95Session: stopped by an error: ") + error.what());
        return W95SessionExit::stopped;
    } catch (...) {
        debugLog("W95Session: stopped by an unknown error");
        return W95SessionExit::stopped;
    }
}
