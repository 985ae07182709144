#include "AutoMode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "KeyboardNeighbors.hpp"
#include "Text.hpp"

namespace AutoGuests {
namespace {
constexpr const char* kRaw[5] = {"linux", "win95", "c64", "atari", "ql"};
constexpr const char* kConfigKeys[5] = {"AutoLinux", "AutoWin95", "AutoC64", "AutoAtari", "AutoQL"};
constexpr const char* kSubtitles[5] = {
    "Debian 12 server, 4 shell commands, then back to DOS",
    "Picked in the boot menu, the ghost mouse clicks around",
    "READY. prompt, a tiny BASIC program",
    "GEM desktop demo, ends with the row of bombs",
    "SuperBASIC demo, Easel or Abacus, then CALL 0",
};
} // namespace

std::string_view rawValue(AutoGuest g) {
    return kRaw[static_cast<int>(g)];
}
std::optional<AutoGuest> fromRawValue(std::string_view raw) {
    for (auto g : allCases)
        if (rawValue(g) == raw) return g;
    return std::nullopt;
}
std::map<AutoGuest, int> defaultLevels() {
    std::map<AutoGuest, int> m;
    for (auto g : allCases)
        m[g] = 2;
    return m;
}

std::string_view subtitle(AutoGuest g) {
    return kSubtitles[static_cast<int>(g)];
}
std::string_view configKey(AutoGuest g) {
    return kConfigKeys[static_cast<int>(g)];
}

std::optional<AutoGuest> fromConfigKey(std::string_view key) {
    const std::string k = Text::asciiUpper(key);
    for (auto g : allCases)
        if (Text::asciiUpper(configKey(g)) == k) return g;
    return std::nullopt;
}

std::optional<int> levelFrom(std::string_view text) {
    const std::string t = Text::asciiUpper(text);
    for (std::size_t i = 0; i < levelNames.size(); ++i)
        if (Text::asciiUpper(levelNames[i]) == t) return static_cast<int>(i);
    if (const auto n = Text::parseDecimal(text); n && *n >= 0 && *n <= 3) return static_cast<int>(*n);
    return std::nullopt;
}

int weight(const std::map<AutoGuest, int>& levels, AutoGuest g) {
    const auto it = levels.find(g);
    if (it == levels.end() || it->second < 0 || it->second > 3) return 0;
    return weights[static_cast<std::size_t>(it->second)];
}
} // namespace AutoGuests

namespace {

// Where command 1 pretends to go.
constexpr const char* kWebAddress = "www.pelmora.example";

constexpr int kBaseCommands[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30};

const char* flag(bool b) {
    return b ? "true" : "false";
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
        bag.assign(std::begin(kBaseCommands), std::end(kBaseCommands));
        std::shuffle(bag.begin(), bag.end(), logic.random().engine());
    }
    const int number = bag.back();
    bag.pop_back();
    return number;
}

int AutoMode::dosStepsPerCycle(bool anyGuestEligible) {
    const int n =
        AutoGuests::mixCommands[static_cast<std::size_t>(std::clamp(logic.runSettings.autoMixLevel, 0, 4))];
    if (!anyGuestEligible) return n;
    // The closed range: 1.25 itself may come up.
    std::uniform_real_distribution<double> spread(0.75,
                                                  std::nextafter(1.25, std::numeric_limits<double>::max()));
    const double u = spread(logic.random().engine());
    return std::max(2, static_cast<int>(std::lround(n * u)));
}

std::optional<AutoGuest> AutoMode::pickGuest(const std::vector<AutoGuest>& eligible) {
    std::vector<AutoGuest> candidates;
    for (AutoGuest g : eligible)
        if (eligible.size() < 2 || g != lastGuest) candidates.push_back(g);
    if (candidates.empty()) return std::nullopt;

    int total = 0;
    for (AutoGuest g : candidates)
        total += AutoGuests::weight(logic.runSettings.autoGuestLevels, g);
    if (total <= 0) return std::nullopt;

    int r = logic.random().uniformInt(0, total - 1);
    for (AutoGuest g : candidates) {
        const int w = AutoGuests::weight(logic.runSettings.autoGuestLevels, g);
        if (w > r) {
            lastGuest = g;
            return g;
        }
        r -= w;
    }
    return std::nullopt;
}

void AutoMode::runGuest(AutoGuest guest) {
    static constexpr const char* kTyped[5] = {"boot linux", "boot", "boot c64", "ata", "ql"};
    typeslow(kTyped[static_cast<int>(guest)], true);
    if (!active || !mayGoOn()) return;
    switch (guest) {
    case AutoGuest::linux_:
        logic.cmdBootUnix();
        break;
    case AutoGuest::win95:
        logic.runSettings.autoPickWindows = true;
        while (logic.bootDOSOnce() && !logic.shouldStop) {
        }
        logic.runSettings.autoPickWindows = false;
        break;
    case AutoGuest::c64:
        logic.cmdBootC64();
        break;
    case AutoGuest::atari:
        logic.cmdBootAtari({});
        break;
    case AutoGuest::ql:
        logic.cmdBootQL({"DEMO"});
        break;
    }
}

void AutoMode::runDosCase(int number) {
    auto pick = [this](std::initializer_list<const char*> lines) {
        return lines.begin()[logic.random().uniformInt(0, static_cast<int>(lines.size()) - 1)];
    };
    auto type = [this](std::string_view line) {
        typeslow(line, true);
        return active && mayGoOn();
    };
    auto lines = [this](std::initializer_list<const char*> texts) {
        for (const char* t : texts)
            screen.writeln(t);
    };
    auto banner = [this] { logic.cmdVer(); };

    switch (number) {
    case 1:
        if (type(std::string("cd ") + kWebAddress)) lines({"Invalid directory", ""});
        break;
    case 2:
        if (type("chkdsk")) logic.cmdChkdsk();
        break;
    case 3:
        if (type("cls")) {
            screen.lock().clearScreen();
            banner();
        }
        break;
    case 4:
        if (type(pick({"copy c:\\*.bat d:\\nirvana", "copy c:\\autoexec.bat d:\\",
                       "copy c:\\windows\\win.ini c:\\uploads", "copy c:\\config.sys c:\\windows\\system"})))
            lines({"        1 file(s) copied", ""});
        break;
    case 5:
        if (type("date")) logic.cmdDate_auto();
        break;
    case 6:
        if (type(pick({"del c:\\windows\\*.tmp", "del c:\\temp\\*.*", "del c:\\windows\\system\\*.log",
                       "del c:\\dos\\*.bak"})))
            lines({""});
        break;
    case 7:
        if (type("dir")) logic.cmdDir({});
        break;
    case 8:
        if (type("echo Hello World!")) lines({"Hello World!", ""});
        break;
    case 9:
        if (type("exid")) lines({"Bad command or file name", ""});
        break;
    case 10:
        doCls = true;
        if (type("format a:")) logic.cmdFormat_auto();
        break;
    case 11:
        if (type("mem")) logic.cmdMem();
        break;
    case 12:
        if (type("move c:\\windows\\win.ini c:\\temp")) lines({"        1 file(s) moved", ""});
        break;
    case 13:
        if (type("path")) lines({"PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS", ""});
        break;
    case 14:
        if (type("print")) lines({"Resident part of PRINT is loaded", "Printer queue is empty", ""});
        break;
    case 15:
        if (type("ren autoexec.bat autoexec.old")) lines({""});
        break;
    case 16:
        if (type("set")) logic.cmdSet({});
        break;
    case 17:
        if (type("time")) logic.cmdTime_auto();
        break;
    case 18:
        if (type("tree")) logic.cmdTree();
        break;
    case 19:
        if (type("type c:\\msdos.sys")) logic.cmdType({"c:\\msdos.sys"});
        break;
    case 20:
        if (type("ver")) banner();
        break;
    case 21:
        if (type("vol")) logic.cmdVol();
        break;
    case 22:
        if (type("xcopy c:\\*.* d:\\backup")) lines({"Bad command or file name", ""});
        break;
    case 24:
        if (type("boot"))
            while (logic.bootDOSOnce() && !logic.shouldStop) {
            }
        break;
    case 25:
        doCls = true;
        if (type("crash")) logic.cmdCrash();
        break;
    case 26:
        // The verbs the shell knows, so the line works when a person types it.
        if (type("divuvovu")) logic.cmdLandmark(true);
        break;
    case 27:
        if (type("zurazede")) logic.cmdPentagon(true);
        break;
    case 29:
        if (type("vt")) logic.cmdRidevore({});
        break;
    case 30:
        if (type("defrag")) logic.cmdDefrag(true);
        break;
    default:
        break;
    }
}

void AutoMode::run() {
    debugLog("AutoMode.run() started");
    active = true;
    doCls = false;
    logic.delayInterrupted = false;
    keyboard.flush();

    while (active) {
        if (!mayGoOn()) break;
        std::vector<AutoGuest> eligible;
        for (AutoGuest g : AutoGuests::allCases)
            if (AutoGuests::weight(logic.runSettings.autoGuestLevels, g) > 0) eligible.push_back(g);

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
        if (const auto guest = pickGuest(eligible)) {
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
