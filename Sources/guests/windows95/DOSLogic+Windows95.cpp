#include "DOSLogic.hpp"
#include "DebugLog.hpp"

// Not built yet: notes the call and returns to the prompt.
W95Exit DOSLogic::runWindows95(bool) {
    debugLog("runWindows95: not available in this build");
    return W95Exit::dosPrompt;
}
