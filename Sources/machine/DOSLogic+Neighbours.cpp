#include "DOSLogic.hpp"
#include "DebugLog.hpp"

// Entry points of programs and guest systems not built yet: each notes the call and returns
// to the prompt. Each moves to its own folder when it is built.
void DOSLogic::cmdDefrag(bool) { debugLog("cmdDefrag: not available in this build"); }
void DOSLogic::cmdPentagon(bool) { debugLog("cmdPentagon: not available in this build"); }
void DOSLogic::cmdLandmark(bool) { debugLog("cmdLandmark: not available in this build"); }
void DOSLogic::cmdBootAtari(const Params&) { debugLog("cmdBootAtari: not available in this build"); }
void DOSLogic::cmdBootQL(const Params&) { debugLog("cmdBootQL: not available in this build"); }
void DOSLogic::cmdBootUnix() { debugLog("cmdBootUnix: not available in this build"); }
W95Exit DOSLogic::runWindows95(bool) {
    debugLog("runWindows95: not available in this build");
    return W95Exit::dosPrompt;
}
