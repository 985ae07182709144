/*
 * Runs one session built on guestContext() and passes autoMode on unchanged.
 */
#include "DOSLogic.hpp"
#include "ZurazedeSession.hpp"

void DOSLogic::cmdPentagon(bool autoMode) {
    ZurazedeSession(guestContext()).run(autoMode);
}
