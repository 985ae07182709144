#include "DOSLogic.hpp"
#include "DebugLog.hpp"

// Not built yet: notes the call and returns to the prompt.
void DOSLogic::cmdBootUnix() {
    debugLog("cmdBootUnix: not available in this build");
}
