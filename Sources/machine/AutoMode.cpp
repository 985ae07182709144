// SPDX-License-Identifier: GPL-2.0-or-later
#include "AutoMode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <variant>

#include "DebugLog.hpp"
#include "KeyboardNeighbors.hpp"
#include "Text.hpp"

namespace {

// Where command 1 pretends to go.
constexpr const char* kWebAddress = "www.pelmora.invalid";

const char* flag(bool b) {
    return b ? "true" : "false";
}

// One of the shell's verbs, run the ghost's way (DATE without its question, DEFRAG in its
// ghost mode ...).
struct Command {
    const char* verb;
    std::vector<std::string> params = {};
};

// One of the shell's command lines: what the ghost types (one line, or choices it picks one
// of), what the machine answers (fixed lines, or the shell's command run) and whether the
// ghost's run then ends on a cleared screen.
struct DosStep {
    int number;
    std::vector<std::string> typed;
    std::vector<const char*> answer;
    // What runs then: the shell's command, or steps of the ghost's own.
    std::variant<std::monostate, Command, void (*)(GhostMachine&)> run = {};
    bool endsOnCls = false;
};

void banner(GhostMachine& m) {
    m.printDOSBanner();
}

const std::vector<DosStep>& dosSteps() {
    static const std::vector<DosStep> steps = {
        {1, {std::string("cd ") + kWebAddress}, {"Invalid directory", ""}},
        {2, {"chkdsk"}, {}, Command{"CHKDSK"}},
        {3,
         {"cls"},
         {},
         [](GhostMachine& m) {
             m.screen().lock().clearScreen();
             banner(m);
         }},
        {4,
         {"copy c:\\*.bat d:\\nirvana", "copy c:\\autoexec.bat d:\\", "copy c:\\windows\\win.ini c:\\uploads",
          "copy c:\\config.sys c:\\windows\\system"},
         {"        1 file(s) copied", ""}},
        {5, {"date"}, {}, Command{"DATE"}},
        {6,
         {"del c:\\windows\\*.tmp", "del c:\\temp\\*.*", "del c:\\windows\\system\\*.log",
          "del c:\\dos\\*.bak"},
         {""}},
        {7, {"dir"}, {}, Command{"DIR"}},
        {8, {"echo Hello World!"}, {"Hello World!", ""}},
        {9, {"exid"}, {"Bad command or file name", ""}},
        {10, {"format a:"}, {}, Command{"FORMAT"}, true},
        {11, {"mem"}, {}, Command{"MEM"}},
        {12, {"move c:\\windows\\win.ini c:\\temp"}, {"        1 file(s) moved", ""}},
        {13, {"path"}, {"PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS", ""}},
        {14, {"print"}, {"Resident part of PRINT is loaded", "Printer queue is empty", ""}},
        {15, {"ren autoexec.bat autoexec.old"}, {""}},
        {16, {"set"}, {}, Command{"SET"}},
        {17, {"time"}, {}, Command{"TIME"}},
        {18, {"tree"}, {}, Command{"TREE"}},
        {19, {"type c:\\msdos.sys"}, {}, Command{"TYPE", {"c:\\msdos.sys"}}},
        {20, {"ver"}, {}, banner},
        {21, {"vol"}, {}, Command{"VOL"}},
        {22, {"xcopy c:\\*.* d:\\backup"}, {"Bad command or file name", ""}},
        {24, {"boot"}, {}, [](GhostMachine& m) { m.restartPC(false); }},
        {25, {"crash"}, {}, Command{"CRASH"}, true},
        // The verbs the shell knows, so the line works when a person types it.
        {26, {"divuvovu"}, {}, Command{"DIVUVOVU"}},
        {27, {"zurazede"}, {}, Command{"ZURAZEDE"}},
        {29, {"vt"}, {}, Command{"VT"}},
        {30, {"defrag"}, {}, Command{"DEFRAG"}},
    };
    return steps;
}

} // namespace

AutoMode::AutoMode(GhostMachine& machine)
    : machine_(machine), screen_(machine.screen()), keyboard_(machine.keyboard()) {}

void AutoMode::typeslow(std::string_view text, bool errors) {
    auto interrupted = [this] { return machine_.delayInterrupted().load(); };
    for (const char c : text) {
        if (keyboard_.count() > 0 || interrupted()) return;

        if (errors && machine_.random().uniformInt(0, 9) == 6) {
            if (const auto slip =
                    KeyboardNeighbors::neighbor(c, KeyboardNeighbors::detectedLayout(), machine_.random())) {
                int x = 1, y = 1;
                {
                    auto s = screen_.lock();
                    x = s->_cursorX;
                    y = s->_cursorY;
                    s.writeChar(static_cast<std::uint8_t>(*slip));
                    // A slip in the last column of the bottom row scrolled its cell a row up.
                    if (s->_cursorX == 1 && y == 25) y = 24;
                }
                machine_.mydelay(1000);
                if (interrupted()) return;
                // Back to the cell of the slip, even when writing it wrapped the cursor.
                eraseCell(x, y);
                machine_.mydelay(500);
                if (interrupted()) return;
            }
        }

        if (c == '@')
            machine_.mydelay(100);
        else
            screen_.write(std::string_view(&c, 1));
        if (interrupted()) return;

        machine_.mydelay(errors ? machine_.random().uniformInt(0, 1000) : 100);
        if (interrupted()) return;
    }
    screen_.writeln();
}

void AutoMode::eraseCell(int x, int y) {
    auto s = screen_.lock();
    if (y >= 1 && y <= 25 && x >= 1 && x <= 80)
        s->cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] =
            DOSCell{32, s->_foreground, s->_background};
    s->_cursorX = std::clamp(x, 1, s->columns);
    s->_cursorY = std::clamp(y, 1, 25);
}

bool AutoMode::mayGoOn() {
    return keyboard_.count() == 0 && !machine_.delayInterrupted();
}

void AutoMode::freshPrompt() {
    auto s = screen_.lock();
    s->_foreground = 7;
    s->_background = 0;
    if (s->_cursorX > 1) {
        s.writeChar(13);
        s.writeChar(10);
    }
    for (char c : machine_.prompt())
        s.writeChar(static_cast<std::uint8_t>(c));
}

void AutoMode::promptWait() {
    for (int i = 0; i < machine_.settings().autoDelay; ++i) {
        if (keyboard_.count() > 0 || machine_.delayInterrupted()) return;
        machine_.mydelay(1000);
    }
}

int AutoMode::nextDosCase() {
    std::vector<int>& bag = machine_.dosBag();
    if (bag.empty()) {
        for (const DosStep& step : dosSteps())
            bag.push_back(step.number);
        std::shuffle(bag.begin(), bag.end(), machine_.random().engine());
    }
    const int number = bag.back();
    bag.pop_back();
    return number;
}

int AutoMode::dosStepsPerCycle(bool anyGuestEligible) {
    if (!anyGuestEligible)
        return AutoGuests::mixCommands[static_cast<std::size_t>(
            std::clamp(machine_.settings().autoMixLevel, 0, 4))];
    // The closed range: 1.25 itself may come up.
    std::uniform_real_distribution<double> spread(0.75,
                                                  std::nextafter(1.25, std::numeric_limits<double>::max()));
    return AutoGuests::dosCommandsFor(machine_.settings().autoMixLevel, spread(machine_.random().engine()));
}

const GuestDescriptor* AutoMode::pickGuest(const AutoGuests::Guests& eligible) {
    const AutoGuests::Guests candidates = AutoGuests::candidates(eligible, lastGuest_);
    int total = 0;
    for (const GuestDescriptor* g : candidates)
        total += AutoGuests::weight(machine_.settings().autoGuestLevels, *g);
    if (total <= 0) return nullptr;

    // A whole draw r lands on the candidate whose weights cover r + 1.
    const int r = machine_.random().uniformInt(0, total - 1);
    const GuestDescriptor* picked =
        AutoGuests::pickAt(candidates, machine_.settings().autoGuestLevels, r + 1);
    if (picked) lastGuest_ = picked->id;
    return picked;
}

void AutoMode::runGuest(const GuestDescriptor& guest) {
    typeslow(guest.ghost.typed, true);
    if (!active_ || !mayGoOn()) return;
    if (guest.startupMenuChoice) {
        // The typed BOOT shows the startup menu, which then picks the guest.
        machine_.restartPC(true);
        return;
    }
    machine_.enterGuest(guest, guest.ghost.words);
}

void AutoMode::runDosCase(int number) {
    const auto& steps = dosSteps();
    const auto step =
        std::find_if(steps.begin(), steps.end(), [number](const DosStep& s) { return s.number == number; });
    if (step == steps.end()) return;
    if (step->endsOnCls) doCls_ = true;
    const std::string& line = step->typed.size() == 1
                                  ? step->typed.front()
                                  : step->typed[static_cast<std::size_t>(machine_.random().uniformInt(
                                        0, static_cast<int>(step->typed.size()) - 1))];
    typeslow(line, true);
    if (!active_ || !mayGoOn()) return;
    for (const char* text : step->answer)
        screen_.writeln(text);
    if (const auto* command = std::get_if<Command>(&step->run))
        machine_.runCommand(command->verb, command->params);
    else if (const auto* own = std::get_if<void (*)(GhostMachine&)>(&step->run))
        (*own)(machine_);
}

void AutoMode::run() {
    debugLog("AutoMode.run() started");
    active_ = true;
    doCls_ = false;
    machine_.delayInterrupted() = false;
    keyboard_.flush();

    while (active_) {
        if (!mayGoOn()) break;
        const AutoGuests::Guests eligible =
            AutoGuests::eligible(machine_.guests(), machine_.settings().autoGuestLevels);

        const int steps = dosStepsPerCycle(!eligible.empty());
        for (int i = 0; i < steps; ++i) {
            if (!active_ || !mayGoOn()) break;
            const int number = nextDosCase();
            freshPrompt();
            promptWait();
            if (!mayGoOn()) break;
            runDosCase(number);
            if (!mayGoOn()) break;
        }

        if (!active_ || !mayGoOn()) continue;
        if (const GuestDescriptor* guest = pickGuest(eligible)) {
            freshPrompt();
            promptWait();
            if (!active_ || !mayGoOn()) break;
            runGuest(*guest);
        }
    }

    debugLog(std::string("AutoMode.run() ending: shouldStop=") + flag(machine_.stopping()) +
             ", delayInterrupted=" + flag(machine_.delayInterrupted()) + ", doCls=" + flag(doCls_) +
             ", keypressed=" + flag(keyboard_.keypressed()) + ", wherex=" + std::to_string(screen_.wherex()) +
             ", wherey=" + std::to_string(screen_.wherey()));
    if (!machine_.stopping()) {
        if (doCls_) {
            screen_.lock().clearScreen();
            machine_.printDOSBanner();
            debugLog("AutoMode cleanup: clrscr+cmdVer done");
        } else {
            const int y = std::clamp(screen_.wherey(), 1, 25);
            screen_.gotoxy(1, y);
            screen_.clreol();
            debugLog("AutoMode cleanup: gotoxy(1," + std::to_string(y) + ")+clreol done, now wherex=" +
                     std::to_string(screen_.wherex()) + ", wherey=" + std::to_string(screen_.wherey()));
        }
    }
    active_ = false;
    machine_.delayInterrupted() = false;
}
