// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS prompt: main loop, line editor with history, command dispatch and the small
// services the commands share (exit, switches, line input, tones, break check).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include <openssl/crypto.h>

#include "CommandLog.hpp"
#include "Cp437.hpp"
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "HostSystem.hpp"
#include "PasswordHash.hpp"
#include "ShellLine.hpp"

namespace {

constexpr const char* kVersionLine = "Microsoft(R) MS-DOS(R) Version 4.0";
constexpr const char* kCopyrightLine = "             (C)Copyright Microsoft Corp 1981-1994.";
constexpr const char* kNotFound = "Command or filename not found";

// Negative when `to` lies before `from`.
double secondsBetween(Clock::Nanos from, Clock::Nanos to) {
    return std::chrono::duration<double>(to - from).count();
}

// Where a cursor `offset` cells after (startX, startY) stands once the text wraps at `cols`.
void cellAt(int startX, int startY, long long offset, int cols, int& x, int& y) {
    // Columns count from 1 but the division needs them from 0, hence the minus and plus one. From
    // (5, 3) with offset 80 on 80 columns, o is 84, which gives column 5 on row 4. Rows outside 1
    // to 25 are pinned to the nearest edge.
    const long long o = std::clamp(startX, 1, cols) - 1 + offset;
    x = static_cast<int>(o % cols) + 1;
    y = static_cast<int>(std::clamp<long long>(startY + o / cols, 1, 25));
}

// Draws `buffer` from (startX, startY) the way write() wraps and scrolls, clears the rest of
// the last row and any rows a longer earlier drawing (`previousLength`) still covers, and
// returns how many rows the screen scrolled. Rows above the top (startY < 1) have scrolled
// away and are skipped. Cells get the glyphs as they are, so no byte acts as a control.
int drawLine(DOSScreen& screen, const std::string& buffer, int startX, int startY,
             std::size_t previousLength) {
    // The lock is held through glyphs, cursor and clearing, so the line changes as one step.
    auto s = screen.lock();
    const int cols = s->columns;
    const DOSCell blank{32, s->_foreground, s->_background};
    const int x0 = std::clamp(startX, 1, cols);
    int x = x0;
    // Only the lower edge is limited here. A start above the top must keep its true row, or the
    // visible rest of a long line would be drawn too low.
    long long y = std::min(startY, 25);
    int scrolled = 0;
    for (char c : buffer) {
        if (y >= 1)
            s->cells[y - 1][x - 1] = DOSCell{static_cast<std::uint8_t>(c), s->_foreground, s->_background};
        // Filling the last column wraps at once, before another character arrives. With 80 columns
        // and a start at column 5, the 76th character fills column 80 and moves the cursor to
        // column 1 of the next row; on row 25 that already scrolls.
        if (++x > cols) {
            x = 1;
            if (++y > 25) {
                y = 25;
                s.scrollUp();
                ++scrolled;
            }
        }
    }
    s->_cursorX = x;
    // A line whose end is still above the top has no visible cell for the cursor, so it rests on
    // row 1.
    s->_cursorY = static_cast<int>(std::clamp<long long>(y, 1, 25));
    if (y >= 1)
        for (int c = x; c <= cols; ++c)
            s->cells[y - 1][c - 1] = blank;
    // The last row the earlier drawing reached, moved up by whatever this drawing scrolled. With a
    // start at column 5 of row 10, 80 columns and 160 earlier characters, (4 + 160) / 80 gives 2,
    // so row 12. If the new text ends on row 10, rows 11 and 12 are blanked.
    const long long previousEnd =
        std::min<long long>(static_cast<long long>(std::min(startY, 25)) - scrolled +
                                (x0 - 1 + static_cast<long long>(previousLength)) / cols,
                            25);
    for (long long r = std::max<long long>(y + 1, 1); r <= previousEnd; ++r)
        s->cells[r - 1].fill(blank);
    // The caller must subtract this from its start row, because the start of the line moved up
    // with the screen.
    return scrolled;
}

// Shortest decimal that reads back as the same double, with ".0" on whole numbers: 600.0,
// 261.63; exponent form only for very large or small values.
std::string shortestDecimal(double v) {
    char buf[400];
    const double magnitude = std::fabs(v);
    // The two bounds keep the fixed form short, so either form fits well within the buffer. NaN
    // fails both comparisons and takes the scientific branch, which prints it as a word.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v,
                                         plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("?");
    // A text that already has a point or an exponent stays as it is, such as 1e+16. Infinity and
    // NaN get no suffix.
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string onOff(bool on) {
    return on ? "ON" : "OFF";
}

// Takes back the cell the last typed character took, also when that is the end of the row
// above because the input wrapped there.
void eraseTypedCell(DOSScreen& screen) {
    auto s = screen.lock();
    // The column may stand past the last one after a full row; the cap makes one step back land on
    // the last column at most. On 80 columns, a cursor at column 1 of row 6 takes back column 80
    // of row 5. At the top left corner there is nothing to take back.
    int x = std::min(s->_cursorX, s->columns + 1), y = s->_cursorY;
    if (x > 1) {
        --x;
    } else if (y > 1) {
        --y;
        x = s->columns;
    } else {
        return;
    }
    s->cells[y - 1][x - 1] = DOSCell{32, s->_foreground, s->_background};
    // The cursor stays on the blanked cell, so the next character typed fills it.
    s->_cursorX = x;
    s->_cursorY = y;
}

} // namespace

// Runs the prompt until the machine stops: each round edits a line, stores it in the history,
// splits it into verb and parameters, logs it and dispatches it. The command runs inside the loop,
// so the next prompt appears only after it returns.
void DOSLogic::mainLoop() {
    {
        // The inner block gives the lock back before cmdVer writes to the screen.
        auto s = screen.lock();
        s->_foreground = 7;
        s->_background = 0;
        s.clearScreen();
    }
    cmdVer(); // the banner
    debugLog("mainLoop started, autoTypeStart = " + std::to_string(runSettings.autoTypeStart));

    while (!shouldStop) {
        const std::string line = editLine();
        // A stop raised during the editing wins even over a line finished with Enter, so that
        // command is not run.
        if (shouldStop) break;
        const std::string trimmed = ShellLine::trim(line);
        // An empty Enter, Ctrl-C and the end of the auto mode all arrive as an empty line and
        // simply bring a new prompt.
        if (trimmed.empty()) continue;
        // Stored before the verb is looked up, so a mistyped command can be recalled and
        // corrected.
        addToDoskey(trimmed);
        const ShellLine::Command command = ShellLine::parse(trimmed);
        if (command.verb.empty()) continue;
        writeToLog(command.verb, ShellLine::join(command.params));
        executeCommand(command.verb, command.params);
    }
}

// Edits one line in place and returns it on Enter. The state is the text in buffer, the edit
// position pos, and the screen origin startX and startY; a change of text is followed by redraw
// and then placeCursor. Ctrl-C with break on, a stop and the end of the auto mode return an empty
// string.
std::string DOSLogic::editLine() {
    const int priorX = screen.wherex(), priorY = screen.wherey();
    screen.textcolor(7);
    screen.textbackground(0);
    screen.write(currentDir + ">");
    // Read after the prompt is written, so the origin is right even if a long directory name
    // wrapped or scrolled the screen.
    const int startX = screen.wherex();
    // Rows move up when a long line scrolls the screen; may go above the top.
    int startY = screen.wherey();
    debugLog("editLine entered: prior wherex=" + std::to_string(priorX) +
             ", wherey=" + std::to_string(priorY) + ", after prompt wherex=" + std::to_string(startX) +
             ", wherey=" + std::to_string(startY));

    std::string buffer;
    std::size_t pos = 0;
    std::size_t drawn = 0; // length on screen, so a shorter line can clear what is left over
    // The value -1 means that no history entry has been recalled for this line yet.
    doskeyIndex = -1;
    Clock::Nanos lastKeyTime = clock().now();
    if (shouldStop) return {};

    // Uses the current startY, so it must come after redraw, which may have moved the origin up.
    auto placeCursor = [&](std::size_t at) {
        auto s = screen.lock();
        cellAt(startX, startY, static_cast<long long>(at), s->columns, s->_cursorX, s->_cursorY);
    };
    auto redraw = [&] {
        // The old length has to reach drawLine before drawn is updated, or the leftovers of a
        // longer line would stay on the screen.
        startY -= drawLine(screen, buffer, startX, startY, drawn);
        drawn = buffer.size();
    };
    // The cell after the last character, without wrapping onto a row of its own.
    auto placeAtLineEnd = [&] {
        auto s = screen.lock();
        const int cols = s->columns;
        const long long end = std::clamp(startX, 1, cols) - 1 + static_cast<long long>(buffer.size());
        // With a start at column 5 on 80 columns, 76 characters give an end of 80: the last one
        // sits in column 80 and the ordinary position would be the row below. Staying on the full
        // row lets the following writeln move down once instead of leaving an empty row.
        if (!buffer.empty() && end % cols == 0) {
            s->_cursorX = cols;
            s->_cursorY = static_cast<int>(std::clamp<long long>(startY + end / cols - 1, 1, 25));
        } else {
            cellAt(startX, startY, static_cast<long long>(buffer.size()), cols, s->_cursorX, s->_cursorY);
        }
    };

    while (!shouldStop) {
        // With autorun on, the ghost writer has the idle time to itself and the saver is not
        // considered.
        const bool saverWait = !runSettings.autorunEnabled && runSettings.saverEnabled;
        // The saver wait is what remains since the last key: with a start of 60 seconds and 45
        // already passed it is 15. The floor of half a second keeps the loop from spinning when
        // the time is almost used up.
        const double timeout =
            saverWait ? std::max(runSettings.saverStart - secondsBetween(lastKeyTime, clock().now()), 0.5)
                      : static_cast<double>(runSettings.autoTypeStart);
        const std::optional<DOSKey> key = keyboard.readkey(timeout);

        if (!key) {
            if (shouldStop) return {};
            if (runSettings.autorunEnabled) {
                // The prompt is to be cleared too, and the redraw starts at column 1 instead of
                // startX. The cells before startX are therefore added to the old length: with
                // startX 5 and 100 characters drawn, 104 cells are covered, which reaches the
                // second row.
                drawn += static_cast<std::size_t>(std::max(startX, 1) - 1);
                buffer.clear();
                startY -= drawLine(screen, buffer, 1, startY, drawn);
                screen.gotoxy(1, startY);
                debugLog("editLine: TIMEOUT - starting auto-mode");
                // The half-typed line is already gone here. The empty result afterwards makes
                // mainLoop open a fresh prompt.
                if (autoMode) autoMode->run();
                debugLog("editLine: auto-mode ended");
                return {};
            }
            // Checked again because an empty read alone does not prove that the full idle time has
            // passed. With neither autorun nor the saver on, the loop just waits again.
            if (saverWait && secondsBetween(lastKeyTime, clock().now()) >= runSettings.saverStart) {
                debugLog("editLine: TIMEOUT - starting DOS snake");
                // An interruption left over from earlier is cleared before the saver starts.
                delayInterrupted = false;
                cmdDidivivo();
                // Without a new starting point the idle time would still exceed the limit and the
                // saver would start again after the next short wait. The text and pos survive the
                // saver, so editing goes on where it was.
                lastKeyTime = clock().now();
                placeCursor(pos);
            }
            continue;
        }
        lastKeyTime = clock().now();

        using K = DOSKey::Kind;
        using E = DOSExtendedKey;
        switch (key->kind) {
        case K::character:
            // Past the last character there is nothing to overwrite, so overwrite mode appends
            // there.
            if (screen.insertMode() || pos >= buffer.size())
                buffer.insert(buffer.begin() + static_cast<std::ptrdiff_t>(pos),
                              static_cast<char>(key->value));
            else
                buffer[pos] = static_cast<char>(key->value);
            ++pos;
            redraw();
            placeCursor(pos);
            break;
        case K::enter:
            // The cursor may stand in the middle of the text; a line feed from there would put the
            // next output over the wrapped tail.
            placeAtLineEnd();
            screen.writeln();
            return buffer;
        case K::backspace:
            if (pos > 0) {
                // The text is now one shorter than drawn, which is how redraw knows to clear the
                // cell that became free. redraw does not use pos, so pos may follow later.
                buffer.erase(pos - 1, 1);
                redraw();
                --pos;
                placeCursor(pos);
            }
            break;
        case K::escape:
            // Only the text goes; the place in the history stays, so Up continues from the entry
            // last shown.
            buffer.clear();
            pos = 0;
            redraw();
            placeCursor(pos);
            break;
        case K::ctrlC:
            // With break off the key is ignored and the line stays as it is.
            if (runSettings.breakEnabled) {
                screen.write("^C");
                {
                    // The line feed goes below the whole line, not into its wrapped tail.
                    auto s = screen.lock();
                    int endX = 1, endY = 1;
                    // Finds the row of the last character. With a start at column 5, 80 columns
                    // and 100 characters, offset 99 lies on the second row. The max keeps an empty
                    // buffer from wrapping the unsigned subtraction around.
                    cellAt(startX, startY,
                           static_cast<long long>(std::max<std::size_t>(buffer.size(), 1) - 1), s->columns,
                           endX, endY);
                    // The cursor only ever moves down here, since the ^C itself may already have
                    // gone below the text.
                    s->_cursorY = std::max(s->_cursorY, endY);
                }
                screen.writeln();
                // The text is dropped, so it reaches neither the history nor the log.
                return {};
            }
            break;
        case K::extended:
            switch (key->extendedKey()) {
            case E::left:
                if (pos > 0) placeCursor(--pos);
                break;
            case E::right:
                if (pos < buffer.size()) placeCursor(++pos);
                break;
            case E::home:
                pos = 0;
                placeCursor(pos);
                break;
            case E::end:
                pos = buffer.size();
                placeCursor(pos);
                break;
            case E::delete_:
                if (pos < buffer.size()) {
                    buffer.erase(pos, 1);
                    redraw();
                    placeCursor(pos);
                }
                break;
            case E::insert:
                // The mode belongs to the screen, not to this line, so it still holds at the next
                // prompt.
                screen.setInsertMode(!screen.insertMode());
                break;
            case E::up:
                if (!doskeyArr.empty()) {
                    // The first Up takes the newest entry and later ones go back until the oldest,
                    // where they stay. With three entries the indexes run 2, 1, 0, 0. What was
                    // typed before is replaced and not kept.
                    doskeyIndex = doskeyIndex == -1 ? static_cast<int>(doskeyArr.size()) - 1
                                                    : std::max(doskeyIndex - 1, 0);
                    buffer = doskeyArr[static_cast<std::size_t>(doskeyIndex)];
                    redraw();
                    pos = buffer.size();
                    placeCursor(pos);
                }
                break;
            case E::down:
                // On the newest entry Down does nothing. Before any Up the index is -1, so Down
                // begins with the oldest entry.
                if (!doskeyArr.empty() && doskeyIndex < static_cast<int>(doskeyArr.size()) - 1) {
                    ++doskeyIndex;
                    buffer = doskeyArr[static_cast<std::size_t>(doskeyIndex)];
                    redraw();
                    pos = buffer.size();
                    placeCursor(pos);
                }
                break;
            default:
                break;
            }
            break;
        case K::tab:
            break;
        }
    }
    // Reached only through a stop, which discards what was typed.
    return {};
}

// The old length of 0 means that only the rest of the last row is cleared. The number of scrolled
// rows is not passed on.
void DOSLogic::redrawLine(const std::string& buffer, int startX, int startY) {
    drawLine(screen, buffer, startX, std::clamp(startY, 1, 25), 0);
}

// Only a repeat of the newest line is skipped: DIR, VER, DIR gives three entries, DIR, DIR just
// one.
void DOSLogic::addToDoskey(const std::string& line) {
    if (!doskeyArr.empty() && doskeyArr.back() == line) return;
    doskeyArr.push_back(line);
    // One line comes in per call, so removing the oldest one is enough to keep to doskeyMax.
    if (doskeyArr.size() > static_cast<std::size_t>(doskeyMax)) doskeyArr.erase(doskeyArr.begin());
}

namespace {

// One name of a shell verb and what it runs; a verb with aliases has a row for each.
struct Verb {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table must not capture; whatever a command
    // needs comes from the machine and the parameters.
    void (*run)(DOSLogic&, const Params&);
};

// An empty string in the list gives a blank line.
void writeLines(DOSLogic& l, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        l.screen.writeln(line);
}

void notFound(DOSLogic& l, const Params&) {
    writeLines(l, {kNotFound, ""});
}

void ren(DOSLogic& l, const Params& params) {
    if (params.size() < 2) l.screen.writeln("Required parameter missing");
    l.screen.writeln();
}

void cd(DOSLogic& l, const Params& params) {
    l.cmdCd(params);
}
void del(DOSLogic& l, const Params& params) {
    l.cmdDel(params);
}
void landmark(DOSLogic& l, const Params&) {
    l.cmdLandmark(false);
}
void ridevore(DOSLogic& l, const Params& params) {
    l.cmdRidevore(params);
}
void razuDevaders(DOSLogic& l, const Params& params) {
    l.cmdRazuDevaders(params);
}
void defrag(DOSLogic& l, const Params&) {
    l.cmdDefrag(false);
}
void turboPascal(DOSLogic& l, const Params&) {
    l.runTurboPascalDemo();
}

// Names are compared exactly and in full, so entries are in capitals and a form with .EXE needs
// its own row. The search stops at the first match, which makes a second row of the same name
// unreachable.
const Verb kVerbs[] = {
    {"CLS", [](DOSLogic& l, const Params&) { l.screen.clrscr(); }},
    {"VER", [](DOSLogic& l, const Params&) { l.cmdVer(); }},
    {"VOL", [](DOSLogic& l, const Params&) { l.cmdVol(); }},
    {"DIR", [](DOSLogic& l, const Params& p) { l.cmdDir(p); }},
    {"HELP", [](DOSLogic& l, const Params&) { l.cmdHelp(); }},
    {"MEM", [](DOSLogic& l, const Params&) { l.cmdMem(); }},
    {"DATE", [](DOSLogic& l, const Params&) { l.cmdDate(); }},
    {"TIME", [](DOSLogic& l, const Params&) { l.cmdTime(); }},
    {"ECHO", [](DOSLogic& l, const Params& p) { l.cmdEcho(p); }},
    {"SET", [](DOSLogic& l, const Params& p) { l.cmdSet(p); }},
    {"PATH", [](DOSLogic& l, const Params&) { l.cmdPath(); }},
    {"CHKDSK", [](DOSLogic& l, const Params&) { l.cmdChkdsk(); }},
    {"TYPE", [](DOSLogic& l, const Params& p) { l.cmdType(p); }},
    {"CD", cd},
    {"CHDIR", cd},
    {"TREE", [](DOSLogic& l, const Params&) { l.cmdTree(); }},
    {"FORMAT", [](DOSLogic& l, const Params& p) { l.cmdFormat(p); }},
    {"DEL", del},
    {"ERASE", del},
    {"COPY", [](DOSLogic& l, const Params& p) { l.cmdCopy(p); }},
    {"MOVE", [](DOSLogic& l, const Params& p) { l.cmdMove(p); }},
    {"REN", ren},
    {"RENAME", ren},
    {"PRINT",
     [](DOSLogic& l, const Params&) {
         writeLines(l, {"Resident part of PRINT is loaded", "Printer queue is empty", ""});
     }},
    {"MODE", [](DOSLogic& l, const Params& p) { l.cmdMode(p); }},
    {"BOOT", [](DOSLogic& l, const Params& p) { l.cmdBoot(p); }},
    {"CRASH", [](DOSLogic& l, const Params&) { l.cmdCrash(); }},
    {"DIVUVOVU", landmark},
    {"LM", landmark},
    {"ZURAZEDE", [](DOSLogic& l, const Params&) { l.cmdPentagon(false); }},
    {"DIDIVIVO", [](DOSLogic& l, const Params&) { l.cmdDidivivo(); }},
    {"WARP", [](DOSLogic& l, const Params& p) { l.cmdWarp(p); }},
    {"AUTORUN", [](DOSLogic& l, const Params&) { l.cmdToggle("Autorun", l.runSettings.autorunEnabled); }},
    {"BREAK", [](DOSLogic& l, const Params&) { l.cmdToggle("Break", l.runSettings.breakEnabled); }},
    {"SOUND", [](DOSLogic& l, const Params&) { l.cmdToggle("Sound", l.runSettings.soundEnabled); }},
    {"HDD",
     [](DOSLogic& l, const Params&) {
         // The old state is kept because the setting is flipped before the message is chosen.
         const bool wasOn = l.runSettings.hddEnabled;
         l.runSettings.hddEnabled = !wasOn;
         writeLines(l,
                    {wasOn ? "HDD is OFF" : "HDD is ON! But hey, the function is disabled permanently!", ""});
     }},
    {"SAVER", [](DOSLogic& l, const Params&) { l.cmdToggle("DOSSaver", l.runSettings.saverEnabled); }},
    {"LOG", [](DOSLogic& l, const Params&) { l.cmdToggle("Logging", l.runSettings.loggingEnabled); }},
    {"REALVER", [](DOSLogic& l, const Params&) { l.cmdRealver(); }},
    {"XCOPY", notFound},
    {"BP",
     [](DOSLogic& l, const Params&) {
         writeLines(l, {"", "May the VORN be with you!", ""});
     }},
    {"PELM", [](DOSLogic& l, const Params&) { l.cmdPelm(); }},
    {"RIDEVORE", ridevore},
    {"VT", ridevore},
    {"VT.EXE", ridevore},
    {"RAZUDEV", razuDevaders},
    {"VI", razuDevaders},
    {"VI.EXE", razuDevaders},
    {"DEFRAG", defrag},
    {"DEFRAG.EXE", defrag},
    {"TP", turboPascal},
    {"TPC", turboPascal},
    {"TURBO", turboPascal},
    {"TURBO.EXE", turboPascal},
    {"A:", [](DOSLogic& l, const Params&) { l.cmdDriveA(); }},
    {"EXIT",
     [](DOSLogic& l, const Params&) {
         // The password dialog runs first, and a refusal leads back to the prompt. Without a
         // password the exit is posted straight away.
         if (l.exitPasswordAccepted()) l.doExit();
     }},
};

} // namespace

// The shell's own table comes first, so a guest program with the same name as a built-in verb
// cannot be started by that name. A verb found in neither place gets the not-found message.
void DOSLogic::executeCommand(const std::string& verb, const Params& params) {
    const auto found =
        std::find_if(std::begin(kVerbs), std::end(kVerbs), [&verb](const Verb& v) { return v.name == verb; });
    if (found != std::end(kVerbs)) return found->run(*this, params);
    // A guest's own verbs (ATA, QL.EXE) come from its row of the entry table.
    if (const GuestDescriptor* guest = guestOfProgram(verb)) return enterGuest(*guest, params);
    notFound(*this, params);
}

// Takes the wall time, since the entry needs a date and time of day and not the clock used for
// measuring idle time.
void DOSLogic::writeToLog(const std::string& verb, const std::string& params) {
    if (!runSettings.loggingEnabled) return;
    CommandLog::append(logPath(), CommandLog::formatLine(clock().wallTime(), verb, params));
}

void DOSLogic::cmdVer() {
    screen.writeln();
    screen.writeln(kVersionLine);
    screen.writeln(kCopyrightLine);
    screen.writeln();
}

// Prints a fixed text that does not depend on what cmdSet is given.
void DOSLogic::cmdPath() {
    screen.writeln("PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS");
    screen.writeln();
}

// True only without a stored password or after a match. Escape, a wrong entry, the idle give-up
// and a stop all return false, and each way out after typing wipes the text first.
bool DOSLogic::exitPasswordAccepted() {
    if (runSettings.exitPassword.empty()) return true;
    screen.write("Password: ");
    std::string typed;
    typed.reserve(64); // fewer reallocations leave fewer stray copies behind
    auto wipe = [&typed] {
        // Clearing a string only resets its length and leaves the bytes in memory. They are
        // overwritten first, with a call the optimizer does not drop as it may an ordinary memset.
        if (!typed.empty()) OPENSSL_cleanse(typed.data(), typed.size());
        typed.clear();
    };
    while (!shouldStop) {
        const std::optional<DOSKey> key = readkeyOrIdle();
        if (!key) break;
        switch (key->kind) {
        case DOSKey::Kind::character:
            // Keys arrive in code page 437; the password is kept as Latin-1 text, so each key
            // is held as the Latin-1 byte of the character it shows.
            typed += static_cast<char>(Cp437::toLatin1(key->value));
            screen.write("*");
            break;
        case DOSKey::Kind::backspace:
            if (!typed.empty()) {
                // Must come before pop_back: wipe covers only the current length and would no
                // longer reach this byte.
                OPENSSL_cleanse(&typed.back(), 1);
                typed.pop_back();
                eraseTypedCell(screen);
            }
            break;
        case DOSKey::Kind::escape:
            wipe();
            screen.writeln();
            return false;
        case DOSKey::Kind::enter: {
            screen.writeln();
            // The result is kept in ok so that the typed text can be wiped before either outcome
            // is acted on.
            const bool ok = PasswordHash::verify(typed, runSettings.exitPassword);
            wipe();
            if (ok) return true;
            screen.writeln("Wrong password.");
            screen.writeln();
            return false;
        }
        default:
            break;
        }
    }
    // The idle give-up and a stop meet here.
    wipe();
    screen.writeln();
    return false;
}

// Returns before the exit happens; the handler runs later from the main queue, and only if the
// token shows that this object still exists.
void DOSLogic::doExit() {
    std::weak_ptr<bool> alive = exitToken_;
    mainQueue().post([this, alive] {
        if (alive.lock() && onExit) onExit();
    });
}

// The reference leads into the live settings, so the change counts from the next read. editLine,
// for instance, looks at autorun before each wait.
void DOSLogic::cmdToggle(const std::string& name, bool& key) {
    key = !key;
    screen.writeln(name + " is " + onOff(key));
    screen.writeln();
}

void DOSLogic::cmdRealver() {
    screen.writeln();
    // The host's description is converted to code page 437, the character set of the screen cells.
    screen.writeln("Microsoft(R) " + Cp437::fromScalars(HostSystem::description()));
    screen.writeln();
}

void DOSLogic::cmdPelm() {
    {
        auto s = screen.lock();
        s->_foreground = 7;
        s->_background = 0;
        s.clearScreen();
    }
    // With the two border characters a row takes 78 columns, so on an 80-column screen it does not
    // wrap before its line feed.
    constexpr int kInner = 76;
    auto frame = [this](std::uint8_t left, std::uint8_t right) {
        screen.writeln(cp437(left) + cp437repeat(196, kInner) + cp437(right));
    };
    auto row = [this](std::string content) {
        // Pads short text and cuts long text to the same width, which keeps the right border
        // aligned. The parameter is a copy, so the caller's text is untouched.
        content.resize(kInner, ' ');
        screen.writeln(cp437(179) + content + cp437(179));
    };
    auto setting = [&row](const std::string& name, const std::string& value) {
        std::string line = " " + name;
        // The dots fill up to column 24: a space and "Break " make 7 characters, so 17 dots follow
        // and all values start in the same column.
        line.resize(24, '.');
        row(line + " " + value);
    };
    const MachineSettings& s = runSettings;
    const std::string seconds = s.autoTypeStart == 1 ? " second" : " seconds";

    frame(218, 191);
    row(" PELM - the machine's settings");
    frame(195, 180);
    setting("Warp factor ", std::to_string(s.warpFactor) + " (1 = real time, 9 = no waits)");
    setting("Start delay ", std::to_string(s.autoTypeStart) + seconds + " of quiet before the ghost types");
    setting("Ghost pause ", std::to_string(s.autoDelay) + " seconds between its commands");
    setting("Autorun ", onOff(s.autorunEnabled));
    setting("DOS saver ", onOff(s.saverEnabled) + ", after " + std::to_string(s.saverStart) + " seconds");
    setting("Break ", onOff(s.breakEnabled));
    setting("Sound ", onOff(s.soundEnabled) + ", volume " + std::to_string(s.soundVolume) + "%");
    setting("Command log ", onOff(s.loggingEnabled));
    setting("Lock on exit ", onOff(s.lockOnExit));
    // Shows only whether a password exists, not its stored form.
    setting("Exit password ", s.exitPassword.empty() ? "none" : "set");
    row("");
    frame(195, 180);
    row(" AUTORUN, BREAK, SOUND, SAVER and LOG switch a setting, WARP sets the speed.");
    row(" Such changes last until the next start; the settings window keeps them.");
    row("");
    row("");
    row("");
    row("");
    frame(195, 180);
    row(" Pelmora (C)Copyright the Pelmora developers 1994-2025.");
    frame(192, 217);
    screen.write(" Press any key...");
    // The key itself does not matter. With autorun on, the idle limit also ends the wait, so the
    // page cannot hold up the ghost writer.
    readkeyOrIdle();
    screen.clrscr();
}

// No value means waiting without a limit, because without autorun nobody needs the prompt back.
// Otherwise the limit is at least 5 seconds: a start delay of 2 gives 5, one of 30 gives 30.
std::optional<double> DOSLogic::idleGiveUp() const {
    if (!runSettings.autorunEnabled) return std::nullopt;
    return std::max(5.0, static_cast<double>(runSettings.autoTypeStart));
}

// Callers must still check for an empty result, which ends their input loop.
std::optional<DOSKey> DOSLogic::readkeyOrIdle() {
    if (const auto limit = idleGiveUp()) return keyboard.readkey(*limit);
    return keyboard.readkey();
}

// An idle give-up or a stop discards the typed text and returns onIdle, while Enter on an empty
// line returns an empty string. Escape has no effect here.
std::string DOSLogic::readLineInput(const std::string& onIdle, bool masked) {
    std::string typed;
    while (!shouldStop) {
        const std::optional<DOSKey> key = readkeyOrIdle();
        if (!key) break;
        switch (key->kind) {
        case DOSKey::Kind::character:
            // The byte is kept in code page 437 as it came; unlike the exit password it is not
            // converted to Latin-1.
            typed += static_cast<char>(key->value);
            screen.write(masked ? std::string("*") : std::string(1, static_cast<char>(key->value)));
            break;
        case DOSKey::Kind::backspace:
            if (!typed.empty()) {
                typed.pop_back();
                eraseTypedCell(screen);
            }
            break;
        case DOSKey::Kind::enter:
            screen.writeln();
            return typed;
        default:
            break;
        }
    }
    screen.writeln();
    return onIdle;
}

void DOSLogic::dosTone(double frequency, int durationMs) {
    // Logged before the sound setting is tested, so a muted tone still leaves a trace.
    debugLog("dosTone(" + shortestDecimal(frequency) + ", " + std::to_string(durationMs) +
             ") soundEnabled=" + (runSettings.soundEnabled ? "true" : "false"));
    if (!runSettings.soundEnabled) return;
    sound.tone(frequency, durationMs);
    debugLog("dosTone: tone played");
}

bool DOSLogic::checkBreak() {
    // With break off the keyboard is not read at all, so waiting keys stay for whoever reads next.
    if (!runSettings.breakEnabled) return false;
    const std::optional<DOSKey> key = keyboard.tryReadkey();
    // Does not wait: no key, or one other than Ctrl-C, counts as no break.
    return key && key->kind == DOSKey::Kind::ctrlC;
}
