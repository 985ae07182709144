/*
 * Hands the defrag command to a temporary session, destroyed once run() returns.
 */
#include "DOSLogic.hpp"
#include "DefragSession.hpp"

void DOSLogic::cmdDefrag(bool autoMode) {
    DefragSession(guestContext()).run(autoMode);
}
