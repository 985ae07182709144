#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "GemSession.hpp"
#include "Text.hpp"

void DOSLogic::cmdBootAtari(const Params& params) {
    const bool fromAutorun = ghostActive();
    bool ghost = fromAutorun;
    if (!fromAutorun) {
        for (const std::string& p : params) {
            const std::string word = Text::asciiUpper(p);
            if (word == "DEMO" || word == "AUTO" || word == "AUTORUN") ghost = true;
        }
        // Keys typed at the prompt must not reach the desktop.
        delayInterrupted = false;
        keyboard.flush();
    }
    debugLog(std::string("cmdBootAtari: starting") + (ghost ? " the demonstration" : ""));
    const GemExit exit = gemRunSession(guestContext(), ghost, fromAutorun);
    if (shouldStop) return;
    {
        auto s = screen.lock();
        s->_foreground = 7;
        s->_background = 0;
        s.clearScreen();
    }
    switch (exit) {
    case GemExit::reboot:
        debugLog("cmdBootAtari: bombs, restarting the PC");
        guestContext().rebootPC();
        break;
    case GemExit::quit:
        cmdVer();
        break;
    case GemExit::takeover:
        // A ghost writer's run leaves the key for the prompt and stops the ghost writer too.
        if (fromAutorun)
            delayInterrupted = true;
        else
            keyboard.flush();
        cmdVer();
        break;
    case GemExit::stop:
        break;
    }
}
