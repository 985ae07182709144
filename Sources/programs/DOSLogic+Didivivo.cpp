/*
 * Each call builds a fresh session, so its members keep nothing between runs.
 */
#include "DOSLogic.hpp"
#include "DidivivoSession.hpp"

void DOSLogic::cmdDidivivo() {
    DidivivoSession(guestContext()).run();
}
