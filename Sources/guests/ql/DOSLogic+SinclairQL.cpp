/*
 * Runs the QL from a DOS command and turns the way the session ended into what DOS does next: a
 * reboot, the banner or nothing more. Of the parameters, only DEMO, AUTO and AUTORUN count, and
 * one match anywhere is enough to start the ghost.
 */
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "ql/QLSession.hpp"

void DOSLogic::cmdBootQL(const Params& params) {
    bool ghost = false;
    for (const std::string& p : params) {
        const std::string u = qlUpper(p);
        ghost = ghost || u == "DEMO" || u == "AUTO" || u == "AUTORUN";
    }
    GuestContext& ctx = guestContext();
    if (!ctx.ghostActive()) {
        // Keys typed at the DOS prompt do not reach the QL.
        delayInterrupted = false;
        keyboard.flush();
    }
    debugLog(ghost ? "cmdBootQL: starting with the ghost" : "cmdBootQL: starting");
    const QLExit code = qlRunSession(ctx, ghost);
    // A stopping machine leaves before the text screen is touched, so nothing is cleared, printed
    // or rebooted during the shutdown.
    if (shouldStop) return;
    screen.textcolor(7);
    screen.textbackground(0);
    screen.clrscr();
    switch (code) {
    case QLExit::bootDOS:
    case QLExit::crashed:
        ctx.rebootPC();
        break;
    case QLExit::escape:
        ctx.printDOSBanner();
        break;
    case QLExit::stopped:
        break;
    }
}
