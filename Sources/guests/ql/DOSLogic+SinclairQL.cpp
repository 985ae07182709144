#include "DOSLogic.hpp"
#include "DebugLog.hpp"

// Not built yet: notes the call and returns to the prompt.
void DOSLogic::cmdBootQL(const Params&) {
    debugLog("cmdBootQL: not available in this build");
}
