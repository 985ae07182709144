/*
 * Runs a Windows 95 guest session and translates the way it ended into the caller's exit code; a
 * bluescreen means reboot, unless shouldStop is already set.
 */
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "windows95/W95Guest.hpp"

W95Exit DOSLogic::runWindows95(bool ghost) {
    debugLog(ghost ? "runWindows95: ghost session" : "runWindows95: interactive session");
    switch (runW95Guest(guestContext(), ghost)) {
    case W95SessionExit::reboot:
        return W95Exit::reboot;
    case W95SessionExit::dosPrompt:
        return W95Exit::dosPrompt;
    case W95SessionExit::bluescreen:
        return shouldStop ? W95Exit::stop : W95Exit::reboot;
    case W95SessionExit::stopped:
        break;
    }
    return W95Exit::stop;
}
