/*
 * Runs the C64 guest from the DOS command side and turns its ending into the next DOS action.
 */
#include "C64Session.hpp"
#include "DOSLogic.hpp"
#include "DebugLog.hpp"

void DOSLogic::cmdBootC64() {
    debugLog("cmdBootC64: starting");
    const C64Exit exit = C64Session(guestContext(), ghostActive()).run();
    // A stopping machine gets no follow-up command, whatever the session returned.
    if (shouldStop) return;
    switch (exit) {
    case C64Exit::finished:
        debugLog("cmdBootC64: script finished, restarting the PC");
        cmdBootDOS();
        break;
    case C64Exit::escape:
        debugLog("cmdBootC64: Escape, back to DOS");
        cmdVer();
        break;
    case C64Exit::key:
        debugLog("cmdBootC64: key during the ghost run, the user takes over");
        delayInterrupted = true;
        cmdVer();
        break;
    }
}
