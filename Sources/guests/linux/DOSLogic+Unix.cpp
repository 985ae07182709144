/*
 * Runs one LinuxSession and reboots the PC only if it ends with restartPC.
 */
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "linux/LinuxSession.hpp"

void DOSLogic::cmdBootUnix() {
    debugLog("cmdBootUnix: starting");
    GuestContext& context = guestContext();
    if (LinuxSession(context).run() == LinuxExit::restartPC) context.rebootPC();
}
