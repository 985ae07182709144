#include "DOSLogic.hpp"

bool DOSLogic::runBiosPost() { return false; }
void DOSLogic::cmdBootDOS() {
    while (bootDOSOnce() && !shouldStop) {}
}
bool DOSLogic::bootDOSOnce() { return false; }
void DOSLogic::cmdCrash() {}
