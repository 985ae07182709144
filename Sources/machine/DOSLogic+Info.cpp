/*
 * These bodies are empty as well, so verbs such as MEM, ECHO or WARP come back at once with
 * nothing printed or set.
 */
#include "DOSLogic.hpp"

void DOSLogic::cmdDriveA() {}
void DOSLogic::cmdVol() {}
void DOSLogic::cmdHelp() {}
void DOSLogic::cmdMem() {}
void DOSLogic::cmdDate() {}
void DOSLogic::cmdDate_auto() {}
void DOSLogic::cmdTime() {}
void DOSLogic::cmdTime_auto() {}
void DOSLogic::cmdEcho(const Params&) {}
void DOSLogic::cmdSet(const Params&) {}
void DOSLogic::cmdChkdsk() {}
void DOSLogic::cmdMode(const Params&) {}
void DOSLogic::cmdWarp(const Params&) {}
void DOSLogic::cmdBoot(const Params&) {}
