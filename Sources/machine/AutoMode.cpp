// SPDX-License-Identifier: GPL-2.0-or-later
#include "AutoMode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "KeyboardNeighbors.hpp"
#include "Text.hpp"

namespace {

// Where command 1 pretends to go.
constexpr const char* kWebAddress = "www.pelmora.invalid";

const char* flag(bool b) {
    return b ? "true" : "false";
}

// One of the shell's command lines: what the ghost types (one line, or choices it picks one
// of), what the machine answers (fixed lines, or the shell's command run) and whether the
// ghost's run then ends on a cleared screen.
struct DosStep {
    int number;
    std::vector<std::string> typed;
    std::vector<const char*> answer;
    void (*run)(AutoMode&) = nullptr;
    bool endsOnCls = false;
};

void banner(AutoMode& a) {
    a.logic.cmdVer();
}

const std::vector<DosStep>& dosSteps() {
    static const std::vector<DosStep> steps = {
        {1, {std::string("cd ") + kWebAddress}, {"Invalid directory", ""}},
        {2, {"chkdsk"}, {}, [](AutoMode& a) { a.logic.cmdChkdsk(); }},
        {3,
         {"cls"},
         {},
         [](AutoMode& a) {
             a.screen.lock().clearScreen();
             banner(a);
         }},
        {4,
         {"copy c:\\*.bat d:\\nirvana", "copy c:\\autoexec.bat d:\\", "copy c:\\windows\\win.ini c:\\uploads",
          "copy c:\\config.sys c:\\windows\\system"},
         {"        1 file(s) copied", ""}},
        {5, {"date"}, {}, [](AutoMode& a) { a.logic.cmdDate_auto(); }},
        {6,
         {"del c:\\windows\\*.tmp", "del c:\\temp\\*.*", "del c:\\windows\\system\\*.log",
          "del c:\\dos\\*.bak"},
         {""}},
        {7, {"dir"}, {}, [](AutoMode& a) { a.logic.cmdDir({}); }},
        {8, {"echo Hello World!"}, {"Hello World!", ""}},
        {9, {"exid"}, {"Bad command or file name", ""}},
        {10, {"format a:"}, {}, [](AutoMode& a) { a.logic.cmdFormat_auto(); }, true},
        {11, {"mem"}, {}, [](AutoMode& a) { a.logic.cmdMem(); }},
        {12, {"move c:\\windows\\win.ini c:\\temp"}, {"        1 file(s) moved", ""}},
        {13, {"path"}, {"PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS", ""}},
        {14, {"print"}, {"Resident part of PRINT is loaded", "Printer queue is empty", ""}},
        {15, {"ren autoexec.bat autoexec.old"}, {""}},
        {16, {"set"}, {}, [](AutoMode& a) { a.logic.cmdSet({}); }},
        {17, {"time"}, {}, [](AutoMode& a) { a.logic.cmdTime_auto(); }},
        {18, {"tree"}, {}, [](AutoMode& a) { a.logic.cmdTree(); }},
        {19, {"type c:\\msdos.sys"}, {}, [](AutoMode& a) { a.logic.cmdType({"c:\\msdos.sys"}); }},
        {20, {"ver"}, {}, banner},
        {21, {"vol"}, {}, [](AutoMode& a) { a.logic.cmdVol(); }},
        {22, {"xcopy c:\\*.* d:\\backup"}, {"Bad command or file name", ""}},
        {24,
         {"boot"},
         {},
         [](AutoMode& a) {
             while (a.logic.bootDOSOnce() && !a.logic.shouldStop) {
             }
         }},
        {25, {"crash"}, {}, [](AutoMode& a) { a.logic.cmdCrash(); }, true},
        // The verbs the shell knows, so the line works when a person types it.
        {26, {"divuvovu"}, {}, [](AutoMode& a) { a.logic.cmdLandmark(true); }},
        {27, {"zurazede"}, {}, [](AutoMode& a) { a.logic.cmdPentagon(true); }},
        {29, {"vt"}, {}, [](AutoMode& a) { a.logic.cmdRidevore({}); }},
        {30, {"defrag"}, {}, [](AutoMode& a) { a.logic.cmdDefrag(true); }},
    };
    return steps;
}

} // namespace

AutoMode::AutoMode(DOSScreen& s, DOSKeyboard& k, DOSLogic& l) : screen(s), keyboard(k), logic(l) {}

void AutoMode::typeslow(std::string_view text, bool errors) {
    auto interrupted = [this] { return logic.delayInterrupted.load(); };
    for (const char c : text) {
        if (keyboard.count() > 0 || interrupted()) return;

        if (errors && logic.random().uniformInt(0, 9) == 6) {
            if (const auto slip =
                    KeyboardNeighbors::neighbor(c, KeyboardNeighbors::detectedLayout(), logic.random())) {
                int x = 1, y = 1;
                {
                    auto s = screen.lock();
                    x = s->_cursorX;
                    y = s->_cursorY;
                    s.writeChar(static_cast<std::uint8_t>(*slip));
                    // A slip in the last column of the bottom row scrolled its cell a row up.
                    if (s->_cursorX == 1 && y == 25) y = 24;
                }
                logic.mydelay(1000);
                if (interrupted()) return;
                // Back to the cell of the slip, even when writing it wrapped the cursor.
                eraseCell(x, y);
                logic.mydelay(500);
                if (interrupted()) return;
            }
        }

        if (c == '@')
            logic.mydelay(100);
        else
            screen.write(std::string_view(&c, 1));
        if (interrupted()) return;

        logic.mydelay(errors ? logic.random().uniformInt(0, 1000) : 100);
        if (interrupted()) return;
    }
    screen.writeln();
}

void AutoMode::eraseCell(int x, int y) {
    auto s = screen.lock();
    if (y >= 1 && y <= 25 && x >= 1 && x <= 80)
        s->cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] =
            DOSCell{32, s->_foreground, s->_background};
    s->_cursorX = std::clamp(x, 1, s->columns);
    s->_cursorY = std::clamp(y, 1, 25);
}

bool AutoMode::mayGoOn() {
    return keyboard.count() == 0 && !logic.delayInterrupted;
}

void AutoMode::freshPrompt() {
    auto s = screen.lock();
    s->_foreground = 7;
    s->_background = 0;
    if (s->_cursorX > 1) {
        s.writeChar(13);
        s.writeChar(10);
    }
    for (char c : logic.currentDir + ">")
        s.writeChar(static_cast<std::uint8_t>(c));
}

void AutoMode::promptWait() {
    for (int i = 0; i < logic.runSettings.autoDelay; ++i) {
        if (keyboard.count() > 0 || logic.delayInterrupted) return;
        logic.mydelay(1000);
    }
}

int AutoMode::nextDosCase() {
    std::vector<int>& bag = logic.autoDosBag;
    if (bag.empty()) {
        for (const DosStep& step : dosSteps())
            bag.push_back(step.number);
        std::shuffle(bag.begin(), bag.end(), logic.random().engine());
    }
    const int number = bag.back();
    bag.pop_back();
    return number;
}

int AutoMode::dosStepsPerCycle(bool anyGuestEligible) {
    if (!anyGuestEligible)
        return AutoGuests::mixCommands[static_cast<std::size_t>(
            std::clamp(logic.runSettings.autoMixLevel, 0, 4))];
    // The closed range: 1.25 itself may come up.
    std::uniform_real_distribution<double> spread(0.75,
                                                  std::nextafter(1.25, std::numeric_limits<double>::max()));
    return AutoGuests::dosCommandsFor(logic.runSettings.autoMixLevel, spread(logic.random().engine()));
}

const GuestDescriptor* AutoMode::pickGuest(const AutoGuests::Guests& eligible) {
    const AutoGuests::Guests candidates = AutoGuests::candidates(eligible, lastGuest);
    int total = 0;
    for (const GuestDescriptor* g : candidates)
        total += AutoGuests::weight(logic.runSettings.autoGuestLevels, *g);
    if (total <= 0) return nullptr;

    // A whole draw r lands on the candidate whose weights cover r + 1.
    const int r = logic.random().uniformInt(0, total - 1);
    const GuestDescriptor* picked = AutoGuests::pickAt(candidates, logic.runSettings.autoGuestLevels, r + 1);
    if (picked) lastGuest = picked->id;
    return picked;
}

void AutoMode::runGuest(const GuestDescriptor& guest) {
    typeslow(guest.ghost.typed, true);
    if (!active || !mayGoOn()) return;
    if (guest.startupMenuChoice) {
        // The typed BOOT shows the startup menu, which then picks the guest.
        logic.runSettings.autoPickWindows = true;
        while (logic.bootDOSOnce() && !logic.shouldStop) {
        }
        logic.runSettings.autoPickWindows = false;
        return;
    }
    logic.enterGuest(guest, guest.ghost.words);
}

void AutoMode::runDosCase(int number) {
    const auto& steps = dosSteps();
    const auto step =
        std::find_if(steps.begin(), steps.end(), [number](const DosStep& s) { return s.number == number; });
    if (step == steps.end()) return;
    if (step->endsOnCls) doCls = true;
    const std::string& line = step->typed.size() == 1
                                  ? step->typed.front()
                                  : step->typed[static_cast<std::size_t>(logic.random().uniformInt(
                                        0, static_cast<int>(step->typed.size()) - 1))];
    typeslow(line, true);
    if (!active || !mayGoOn()) return;
    for (const char* text : step->answer)
        screen.writeln(text);
    if (step->run) step->run(*this);
}

void AutoMode::run() {
    debugLog("AutoMode.run() started");
    active = true;
    doCls = false;
    logic.delayInterrupted = false;
    keyboard.flush();

    while (active) {
        if (!mayGoOn()) break;
        const AutoGuests::Guests eligible =
            AutoGuests::eligible(logic.guests(), logic.runSettings.autoGuestLevels);

        const int steps = dosStepsPerCycle(!eligible.empty());
        for (int i = 0; i < steps; ++i) {
            if (!active || !mayGoOn()) break;
            const int number = nextDosCase();
            freshPrompt();
            promptWait();
            if (!mayGoOn()) break;
            runDosCase(number);
            if (!mayGoOn()) break;
        }

        if (!active || !mayGoOn()) continue;
        if (const GuestDescriptor* guest = pickGuest(eligible)) {
            freshPrompt();
            promptWait();
            if (!active || !mayGoOn()) break;
            runGuest(*guest);
        }
    }

    debugLog(std::string("AutoMode.run() ending: shouldStop=") + flag(logic.shouldStop) +
             ", delayInterrupted=" + flag(logic.delayInterrupted) + ", doCls=" + flag(doCls) +
             ", keypressed=" + flag(keyboard.keypressed()) + ", wherex=" + std::to_string(screen.wherex()) +
             ", wherey=" + std::to_string(screen.wherey()));
    if (!logic.shouldStop) {
        if (doCls) {
            screen.lock().clearScreen();
            logic.cmdVer();
            debugLog("AutoMode cleanup: clrscr+cmdVer done");
        } else {
            const int y = std::clamp(screen.wherey(), 1, 25);
            screen.gotoxy(1, y);
            screen.clreol();
            debugLog("AutoMode cleanup: gotoxy(1," + std::to_string(y) + ")+clreol done, now wherex=" +
                     std::to_string(screen.wherex()) + ", wherey=" + std::to_string(screen.wherey()));
        }
    }
    active = false;
    logic.delayInterrupted = false;
}
