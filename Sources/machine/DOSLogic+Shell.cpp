#include "DOSLogic.hpp"

// The shell's main loop until the shell proper lands: the banner, then keys until stopped.
void DOSLogic::mainLoop() {
    screen.clrscr();
    screen.writeln();
    screen.writeln("Microsoft(R) MS-DOS(R) Version 4.0");
    screen.writeln("             (C)Copyright Microsoft Corp 1981-1994.");
    screen.writeln();
    while (!shouldStop) {
        screen.write(currentDir + ">");
        keyboard.readkey();
    }
}

std::string DOSLogic::editLine() { return {}; }
void DOSLogic::redrawLine(const std::string&, int, int) {}
void DOSLogic::addToDoskey(const std::string&) {}
void DOSLogic::executeCommand(const std::string&, const Params&) {}
void DOSLogic::writeToLog(const std::string&, const std::string&) {}
void DOSLogic::cmdVer() {}
void DOSLogic::cmdPath() {}
bool DOSLogic::exitPasswordAccepted() { return true; }
void DOSLogic::doExit() {}
void DOSLogic::cmdToggle(const std::string&, bool&) {}
void DOSLogic::cmdRealver() {}
void DOSLogic::cmdPelm() {}
std::optional<double> DOSLogic::idleGiveUp() const { return std::nullopt; }
std::optional<DOSKey> DOSLogic::readkeyOrIdle() { return keyboard.readkey(); }
std::string DOSLogic::readLineInput(const std::string& onIdle, bool) { return onIdle; }
void DOSLogic::dosTone(double, int) {}
bool DOSLogic::checkBreak() { return false; }
