#include "DOSLogic.hpp"
#include "DebugLog.hpp"

// Not built yet: notes the call and returns to the prompt.
void DOSLogic::cmdBootAtari(const Params&) {
    debugLog("cmdBootAtari: not available in this build");
}
