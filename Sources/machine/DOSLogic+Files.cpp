/*
 * The bodies here are empty, so verbs such as DIR or COPY return straight to the prompt without
 * output or effect.
 */
#include "DOSLogic.hpp"

void DOSLogic::cmdDir(const Params&) {}
void DOSLogic::cmdType(const Params&) {}
void DOSLogic::cmdCd(const Params&) {}
void DOSLogic::cmdTree() {}
void DOSLogic::drawTree(const std::string&, const std::string&) {}
void DOSLogic::cmdFormat(const Params&) {}
void DOSLogic::cmdFormat_auto() {}
void DOSLogic::cmdDel(const Params&) {}
void DOSLogic::cmdCopy(const Params&) {}
void DOSLogic::cmdMove(const Params&) {}
