/*
 * Runs one session built on guestContext() and passes autoMode on unchanged.
 */
#include "DOSLogic.hpp"
#include "DivuvovuSession.hpp"

void DOSLogic::cmdLandmark(bool autoMode) {
    DivuvovuSession(guestContext()).run(autoMode);
}
