#include "C64Font.hpp"
#include "C64Session.hpp"
#include "DOSLogic.hpp"
#include "DebugLog.hpp"

void DOSLogic::cmdBootC64() {
    debugLog("cmdBootC64: starting");
    const bool fromAutorun = ghostActive();
    if (!fromAutorun) {
        // Keys typed before the start must not end the script or skip its pauses.
        delayInterrupted = false;
        keyboard.flush();
    }
    screen.cursoroff();
    screen.enterPixelMode(1, C64Session::frameWidth, C64Session::frameHeight, c64Palette(),
                          static_cast<double>(C64Session::frameWidth) / C64Session::frameHeight);

    C64Exit exit = C64Exit::finished;
    try {
        C64Session session(*this, fromAutorun);
        session.show();
    } catch (const C64ExitSignal& signal) {
        exit = signal.exit;
    } catch (...) {
        exit = C64Exit::finished;
    }

    screen.leavePixelMode();
    screen.cursoron();
    if (shouldStop) return;
    screen.textcolor(7);
    screen.textbackground(0);
    screen.clrscr();
    switch (exit) {
    case C64Exit::finished:
        debugLog("cmdBootC64: script finished, restarting the PC");
        cmdBootDOS();
        break;
    case C64Exit::escape:
        debugLog("cmdBootC64: Escape, back to DOS");
        cmdVer();
        break;
    case C64Exit::key:
        debugLog("cmdBootC64: key during the ghost run, the user takes over");
        delayInterrupted = true;
        cmdVer();
        break;
    }
}
