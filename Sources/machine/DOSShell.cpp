// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS prompt: main loop, line editor with history, command dispatch, the switches and the
// break check.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "CommandLog.hpp"
#include "Cp437.hpp"
#include "DOSLogic.hpp"
#include "DOSShell.hpp"
#include "DebugLog.hpp"
#include "HostSystem.hpp"
#include "ShellLine.hpp"
#include "Text.hpp"

namespace {

constexpr const char* kNotFound = "Command or filename not found";

// The default period of duration<double> is one second, so 1,500,000,000 ns becomes 1.5. The
// result is negative if `to` lies before `from`.
double secondsBetween(Clock::Nanos from, Clock::Nanos to) {
    return std::chrono::duration<double>(to - from).count();
}

// Where a cursor `offset` cells after (startX, startY) stands once the text wraps at `cols`.
void cellAt(int startX, int startY, long long offset, int cols, int& x, int& y) {
    // Counts cells from the left edge of the start row. With startX 4, offset 80 and 80 columns, o
    // is 83, which is column 4 one row further down. The row is clamped to the screen, so a
    // position that has scrolled off the top ends up in row 1.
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
    // The one lock covers drawing, scrolling and clearing, so the cursor and the cells change
    // together.
    auto s = screen.lock();
    const int cols = s->columns;
    const DOSCell blank{32, s->_foreground, s->_background};
    const int x0 = std::clamp(startX, 1, cols);
    int x = x0;
    // The start row is capped at the bottom but not at the top: a value below 1 must survive, so
    // that the loop counts through the hidden rows before it reaches visible ones.
    long long y = std::min(startY, 25);
    int scrolled = 0;
    for (char c : buffer) {
        if (y >= 1)
            s->cells[y - 1][x - 1] = DOSCell{static_cast<std::uint8_t>(c), s->_foreground, s->_background};
        // The wrap comes as soon as the last column is filled, not with the next character. A text
        // that exactly fills a row therefore leaves the cursor on the row below, and at the bottom
        // it scrolls.
        if (++x > cols) {
            x = 1;
            if (++y > 25) {
                y = 25;
                s.scrollUp();
                // The caller has to subtract this count from its start row, or the next drawing
                // would begin too low.
                ++scrolled;
            }
        }
    }
    s->_cursorX = x;
    s->_cursorY = static_cast<int>(std::clamp<long long>(y, 1, 25));
    if (y >= 1)
        for (int c = x; c <= cols; ++c)
            s->cells[y - 1][c - 1] = blank;
    // Finds the row where the earlier text ended, moved up by the scrolling just done. From column
    // 4 of row 10, 100 old characters at 80 columns reach (3 + 100) / 80 = 1 row further, row 11.
    // If the new text ends in row 10, row 11 is what the loop below clears.
    const long long previousEnd =
        std::min<long long>(static_cast<long long>(std::min(startY, 25)) - scrolled +
                                (x0 - 1 + static_cast<long long>(previousLength)) / cols,
                            25);
    for (long long r = std::max<long long>(y + 1, 1); r <= previousEnd; ++r)
        s->cells[r - 1].fill(blank);
    return scrolled;
}

std::string onOff(bool on) {
    return on ? "ON" : "OFF";
}

} // namespace

DOSShell::DOSShell(DOSLogic& machine)
    : machine_(machine), screen(machine.screen()), keyboard(machine.keyboard()), fs(machine.fs()),
      runSettings(machine.runSettings()), delayInterrupted(machine.delayInterrupted()) {}

// The returned entry captures `this`, so the shell has to live as long as the entry can be called.
GuestEntry DOSShell::entry() {
    return {std::string(entryName), [this](GuestContext&, const Params& words) { return enter(words); }};
}

// No words means the interactive prompt; otherwise exactly one command is run. {"dir", "*.txt"}
// executes DIR, and {"AUTO", "format", "C:"} goes to runGhostCommand as FORMAT with "C:". Commands
// run this way enter neither the history nor the log.
GuestEnd DOSShell::enter(const Params& words) {
    if (words.empty()) {
        mainLoop();
        // mainLoop ends only when the machine is asked to stop, hence this result and not
        // `returned`.
        return GuestEnd::stopped;
    }
    const bool ghost = Text::asciiUpper(words.front()) == "AUTO";
    const std::size_t at = ghost ? 1 : 0;
    // "AUTO" alone names no command; the test also keeps words[at] within the list.
    if (at >= words.size()) return GuestEnd::returned;
    const std::string verb = Text::asciiUpper(words[at]);
    // Only the verb is folded to upper case. The parameters keep the case they came in.
    const Params params(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
    if (ghost)
        runGhostCommand(verb, params);
    else
        executeCommand(verb, params);
    return GuestEnd::returned;
}

void DOSShell::mydelay(int ms) {
    machine_.mydelay(ms);
}

std::optional<DOSKey> DOSShell::readkeyOrIdle() {
    return machine_.readkeyOrIdle();
}

std::string DOSShell::readLineInput(const std::string& onIdle, bool masked) {
    return machine_.readLineInput(onIdle, masked);
}

void DOSShell::mainLoop() {
    {
        // The block releases the lock before the banner is written.
        auto s = screen.lock();
        s->_foreground = 7;
        s->_background = 0;
        s.clearScreen();
    }
    cmdVer(); // the banner
    debugLog("mainLoop started, autoTypeStart = " + std::to_string(runSettings.autoTypeStart));

    while (!machine_.shouldStop()) {
        const std::string line = editLine();
        // editLine returns an empty string when it is stopped, but a stop may also arrive just as
        // a line is finished; such a line is not run.
        if (machine_.shouldStop()) break;
        const std::string trimmed = ShellLine::trim(line);
        if (trimmed.empty()) continue;
        // The line is remembered before it is parsed, so one that yields no verb can still be
        // recalled and corrected.
        addToDoskey(trimmed);
        const ShellLine::Command command = ShellLine::parse(trimmed);
        if (command.verb.empty()) continue;
        // Logging comes before running, so a command that leaves the shell still has its entry. It
        // also means that LOG is recorded when it switches logging off, but not when it switches
        // it on.
        writeToLog(command.verb, ShellLine::join(command.params));
        executeCommand(command.verb, command.params);
    }
}

// Returns the text on Enter, and an empty string on Ctrl-C, on a stop or after the ghost has run.
// `pos` stays between 0 and buffer.size(). The screen is a picture of `buffer`: each edit changes
// the string first, then redraws it whole and sets the cursor.
std::string DOSShell::editLine() {
    const int priorX = screen.wherex(), priorY = screen.wherey();
    screen.textcolor(7);
    screen.textbackground(0);
    screen.write(currentDir_ + ">");
    const int startX = screen.wherex();
    // Rows move up when a long line scrolls the screen; may go above the top.
    int startY = screen.wherey();
    debugLog("editLine entered: prior wherex=" + std::to_string(priorX) +
             ", wherey=" + std::to_string(priorY) + ", after prompt wherex=" + std::to_string(startX) +
             ", wherey=" + std::to_string(startY));

    std::string buffer;
    std::size_t pos = 0;
    std::size_t drawn = 0; // length on screen, so a shorter line can clear what is left over
    // -1 means that no history line has been chosen yet, so each new prompt starts browsing from
    // the newest.
    doskeyIndex_ = -1;
    Clock::Nanos lastKeyTime = machine_.clock().now();
    if (machine_.shouldStop()) return {};

    auto placeCursor = [&](std::size_t at) {
        auto s = screen.lock();
        cellAt(startX, startY, static_cast<long long>(at), s->columns, s->_cursorX, s->_cursorY);
    };
    // drawLine needs the old length to clear what is left over, so `drawn` is updated only
    // afterwards. The scroll count moves startY up, for example from 25 to 24. The cursor is left
    // at the end of the text, which is why callers follow with placeCursor.
    auto redraw = [&] {
        startY -= drawLine(screen, buffer, startX, startY, drawn);
        drawn = buffer.size();
    };
    // The cell after the last character, without wrapping onto a row of its own.
    auto placeAtLineEnd = [&] {
        auto s = screen.lock();
        const int cols = s->columns;
        const long long end = std::clamp(startX, 1, cols) - 1 + static_cast<long long>(buffer.size());
        // With startX 4, 77 characters and 80 columns, `end` is 80: the text fills its row
        // exactly. The cursor then goes to column 80 of that row instead of column 1 of the next,
        // so the line feed of Enter leaves no empty row.
        if (!buffer.empty() && end % cols == 0) {
            s->_cursorX = cols;
            s->_cursorY = static_cast<int>(std::clamp<long long>(startY + end / cols - 1, 1, 25));
        } else {
            cellAt(startX, startY, static_cast<long long>(buffer.size()), cols, s->_cursorX, s->_cursorY);
        }
    };

    while (!machine_.shouldStop()) {
        // Autorun has precedence: while it is on, a quiet prompt starts the ghost and the saver
        // does not run.
        const bool saverWait = !runSettings.autorunEnabled && runSettings.saverEnabled;
        // For the saver, only the time left since the last key is waited for: a start of 60 after
        // 45 quiet seconds gives 15. The floor of 0.5 keeps the wait from reaching zero or going
        // negative.
        const double timeout =
            saverWait
                ? std::max(runSettings.saverStart - secondsBetween(lastKeyTime, machine_.clock().now()), 0.5)
                : static_cast<double>(runSettings.autoTypeStart);
        const std::optional<DOSKey> key = keyboard.readkey(timeout);

        if (!key) {
            // An empty result is not always a timeout, so a stop is ruled out before anything is
            // started.
            if (machine_.shouldStop()) return {};
            if (runSettings.autorunEnabled) {
                // The line is wiped from column 1, so the prompt's cells must count towards the
                // old length. With startX 5 and 77 characters at 80 columns the text reaches a
                // second row; 77 / 80 would miss that row, 81 / 80 includes it.
                drawn += static_cast<std::size_t>(std::max(startX, 1) - 1);
                buffer.clear();
                startY -= drawLine(screen, buffer, 1, startY, drawn);
                screen.gotoxy(1, startY);
                debugLog("editLine: TIMEOUT - starting auto-mode");
                if (const auto ghost = machine_.autoMode()) ghost->run();
                debugLog("editLine: auto-mode ended");
                // The empty line makes mainLoop go round again and write a fresh prompt below
                // whatever the ghost left.
                return {};
            }
            // The elapsed time is measured again, since the wait may have ended before the full
            // saver time was over.
            if (saverWait && secondsBetween(lastKeyTime, machine_.clock().now()) >= runSettings.saverStart) {
                debugLog("editLine: TIMEOUT - starting DOS snake");
                // Cleared first, so that an interruption left over from earlier does not carry
                // over into the program started here.
                delayInterrupted = false;
                cmdDidivivo();
                // Without this restart the idle time would still be over the limit and the saver
                // would come back after half a second.
                lastKeyTime = machine_.clock().now();
                placeCursor(pos);
            }
            continue;
        }
        // Each key restarts the idle time, even one that the switch below ignores.
        lastKeyTime = machine_.clock().now();

        using K = DOSKey::Kind;
        using E = DOSExtendedKey;
        switch (key->kind) {
        case K::character:
            // In overwrite mode a character typed at the end is still inserted, because there is
            // nothing there to replace.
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
            placeAtLineEnd();
            screen.writeln();
            return buffer;
        case K::backspace:
            // At the start of the line there is nothing to the left, and pos - 1 would wrap round
            // to a huge unsigned value.
            if (pos > 0) {
                buffer.erase(pos - 1, 1);
                redraw();
                --pos;
                placeCursor(pos);
            }
            break;
        case K::escape:
            // The chosen history position is kept, so Up goes on from there after the line has
            // been cleared.
            buffer.clear();
            pos = 0;
            redraw();
            placeCursor(pos);
            break;
        case K::ctrlC:
            // With BREAK off the key is swallowed: the line stays as it is and nothing is printed.
            if (runSettings.breakEnabled) {
                screen.write("^C");
                {
                    // The line feed goes below the whole line, not into its wrapped tail.
                    auto s = screen.lock();
                    int endX = 1, endY = 1;
                    // Finds the row of the last character, using at least 1 so that an empty
                    // buffer does not underflow. With startX 5, 100 characters and 80 columns that
                    // is one row below the start. The cursor is only ever moved down to it, never
                    // up.
                    cellAt(startX, startY,
                           static_cast<long long>(std::max<std::size_t>(buffer.size(), 1) - 1), s->columns,
                           endX, endY);
                    s->_cursorY = std::max(s->_cursorY, endY);
                }
                screen.writeln();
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
                screen.setInsertMode(!screen.insertMode());
                break;
            case E::up:
                if (!doskeyArr_.empty()) {
                    // The first press takes the newest line, later ones go back and stop at the
                    // oldest: with three lines the index runs 2, 1, 0, 0. Text typed so far is
                    // replaced and not kept.
                    doskeyIndex_ = doskeyIndex_ == -1 ? static_cast<int>(doskeyArr_.size()) - 1
                                                      : std::max(doskeyIndex_ - 1, 0);
                    buffer = doskeyArr_[static_cast<std::size_t>(doskeyIndex_)];
                    redraw();
                    pos = buffer.size();
                    placeCursor(pos);
                }
                break;
            case E::down:
                // Stops at the newest line and does not return to an empty one. Pressed before Up,
                // the index goes from -1 to 0, which shows the oldest line.
                if (!doskeyArr_.empty() && doskeyIndex_ < static_cast<int>(doskeyArr_.size()) - 1) {
                    ++doskeyIndex_;
                    buffer = doskeyArr_[static_cast<std::size_t>(doskeyIndex_)];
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
    // Reached only when the machine stops; the unfinished text is given up.
    return {};
}

// Passes a previous length of 0, so nothing below the text's last row is cleared. The scroll count
// is not handed on, so a caller that remembers startY must allow for that itself.
void DOSShell::redrawLine(const std::string& buffer, int startX, int startY) {
    drawLine(screen, buffer, startX, std::clamp(startY, 1, 25), 0);
}

// Only a repeat of the latest line is skipped: DIR, VER, DIR keeps all three. One line is added at
// a time, so dropping one from the front is enough to hold the limit. The shift of the indices
// does no harm, as editLine resets its index at each prompt.
void DOSShell::addToDoskey(const std::string& line) {
    if (!doskeyArr_.empty() && doskeyArr_.back() == line) return;
    doskeyArr_.push_back(line);
    if (doskeyArr_.size() > static_cast<std::size_t>(doskeyMax)) doskeyArr_.erase(doskeyArr_.begin());
}

namespace {

// One name of a shell verb and what it runs; a verb with aliases has a row for each.
struct Verb {
    std::string_view name;
    // A plain function pointer, so a lambda in the table may not capture anything; all it needs
    // comes through the shell argument.
    void (*run)(DOSShell&, const Params&);
};

void writeLines(DOSShell& l, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        l.machine().screen().writeln(line);
}

// Serves both unknown verbs and XCOPY, whose own row brings it here before a guest could be asked
// for it.
void notFound(DOSShell& l, const Params&) {
    writeLines(l, {kNotFound, ""});
}

// No file is touched. Fewer than two names brings the message; otherwise only the blank line is
// printed.
void ren(DOSShell& l, const Params& params) {
    if (params.size() < 2) l.machine().screen().writeln("Required parameter missing");
    l.machine().screen().writeln();
}

// Verbs with aliases have a named function, so that their rows share one body.
void cd(DOSShell& l, const Params& params) {
    l.cmdCd(params);
}
void del(DOSShell& l, const Params& params) {
    l.cmdDel(params);
}
// false marks a run typed by the user; the automatic form is reached only through runGhostCommand.
void landmark(DOSShell& l, const Params&) {
    l.cmdLandmark(false);
}
void ridevore(DOSShell& l, const Params& params) {
    l.cmdRidevore(params);
}
void razuDevaders(DOSShell& l, const Params& params) {
    l.cmdRazuDevaders(params);
}
void defrag(DOSShell& l, const Params&) {
    l.cmdDefrag(false);
}
void turboPascal(DOSShell& l, const Params&) {
    l.runTurboPascalDemo();
}

// The verb is compared exactly and the first match wins, so names are in upper case and a form
// with .EXE needs a row of its own. A row here also takes precedence over a guest's verb of the
// same name.
const Verb kVerbs[] = {
    {"CLS", [](DOSShell& l, const Params&) { l.machine().screen().clrscr(); }},
    {"VER", [](DOSShell& l, const Params&) { l.cmdVer(); }},
    {"VOL", [](DOSShell& l, const Params&) { l.cmdVol(); }},
    {"DIR", [](DOSShell& l, const Params& p) { l.cmdDir(p); }},
    {"HELP", [](DOSShell& l, const Params&) { l.cmdHelp(); }},
    {"MEM", [](DOSShell& l, const Params&) { l.cmdMem(); }},
    {"DATE", [](DOSShell& l, const Params&) { l.cmdDate(); }},
    {"TIME", [](DOSShell& l, const Params&) { l.cmdTime(); }},
    {"ECHO", [](DOSShell& l, const Params& p) { l.cmdEcho(p); }},
    {"SET", [](DOSShell& l, const Params& p) { l.cmdSet(p); }},
    {"PATH", [](DOSShell& l, const Params&) { l.cmdPath(); }},
    {"CHKDSK", [](DOSShell& l, const Params&) { l.cmdChkdsk(); }},
    {"TYPE", [](DOSShell& l, const Params& p) { l.cmdType(p); }},
    {"CD", cd},
    {"CHDIR", cd},
    {"TREE", [](DOSShell& l, const Params&) { l.cmdTree(); }},
    {"FORMAT", [](DOSShell& l, const Params& p) { l.cmdFormat(p); }},
    {"DEL", del},
    {"ERASE", del},
    {"COPY", [](DOSShell& l, const Params& p) { l.cmdCopy(p); }},
    {"MOVE", [](DOSShell& l, const Params& p) { l.cmdMove(p); }},
    {"REN", ren},
    {"RENAME", ren},
    {"PRINT",
     [](DOSShell& l, const Params&) {
         writeLines(l, {"Resident part of PRINT is loaded", "Printer queue is empty", ""});
     }},
    {"MODE", [](DOSShell& l, const Params& p) { l.cmdMode(p); }},
    {"BOOT", [](DOSShell& l, const Params& p) { l.cmdBoot(p); }},
    {"CRASH", [](DOSShell& l, const Params&) { l.cmdCrash(); }},
    {"DIVUVOVU", landmark},
    {"LM", landmark},
    {"ZURAZEDE", [](DOSShell& l, const Params&) { l.cmdPentagon(false); }},
    {"DIDIVIVO", [](DOSShell& l, const Params&) { l.cmdDidivivo(); }},
    {"WARP", [](DOSShell& l, const Params& p) { l.cmdWarp(p); }},
    {"AUTORUN",
     [](DOSShell& l, const Params&) { l.cmdToggle("Autorun", l.machine().runSettings().autorunEnabled); }},
    {"BREAK",
     [](DOSShell& l, const Params&) { l.cmdToggle("Break", l.machine().runSettings().breakEnabled); }},
    {"SOUND",
     [](DOSShell& l, const Params&) { l.cmdToggle("Sound", l.machine().runSettings().soundEnabled); }},
    {"HDD",
     [](DOSShell& l, const Params&) {
         // Read before the flip, so the message is chosen by the old state. cmdToggle is not used
         // because the ON text has its own wording.
         const bool wasOn = l.machine().runSettings().hddEnabled;
         l.machine().runSettings().hddEnabled = !wasOn;
         writeLines(l,
                    {wasOn ? "HDD is OFF" : "HDD is ON! But hey, the function is disabled permanently!", ""});
     }},
    {"SAVER",
     [](DOSShell& l, const Params&) { l.cmdToggle("DOSSaver", l.machine().runSettings().saverEnabled); }},
    {"LOG",
     [](DOSShell& l, const Params&) { l.cmdToggle("Logging", l.machine().runSettings().loggingEnabled); }},
    {"REALVER", [](DOSShell& l, const Params&) { l.cmdRealver(); }},
    {"XCOPY", notFound},
    {"BP",
     [](DOSShell& l, const Params&) {
         writeLines(l, {"", "May the VORN be with you!", ""});
     }},
    {"PELM", [](DOSShell& l, const Params&) { l.cmdPelm(); }},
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
    {"A:", [](DOSShell& l, const Params&) { l.cmdDriveA(); }},
    {"EXIT",
     [](DOSShell& l, const Params&) {
         // If the password is not accepted, the command simply returns and the prompt carries on.
         if (l.machine().exitPasswordAccepted()) l.machine().doExit();
     }},
};

} // namespace

// The shell's own table comes first, then the guests, then the error. A guest therefore cannot
// replace a built-in verb.
void DOSShell::executeCommand(const std::string& verb, const Params& params) {
    const auto found =
        std::find_if(std::begin(kVerbs), std::end(kVerbs), [&verb](const Verb& v) { return v.name == verb; });
    if (found != std::end(kVerbs)) return found->run(*this, params);
    // A guest's own verbs (ATA, QL.EXE) come from its row of the entry table.
    if (const GuestDescriptor* guest = machine_.guestOfProgram(verb))
        return machine_.enterGuest(*guest, params);
    notFound(*this, params);
}

// These verbs have a separate automatic form, and the others run just as if typed. The aliases are
// compared by hand, so a new alias for one of these programs must be added here as well as in
// kVerbs, or the ghost would start its interactive form.
void DOSShell::runGhostCommand(const std::string& verb, const Params& params) {
    if (verb == "DATE") return cmdDate_auto();
    if (verb == "TIME") return cmdTime_auto();
    if (verb == "FORMAT") return cmdFormat_auto();
    if (verb == "DIVUVOVU" || verb == "LM") return cmdLandmark(true);
    if (verb == "ZURAZEDE") return cmdPentagon(true);
    if (verb == "DEFRAG" || verb == "DEFRAG.EXE") return cmdDefrag(true);
    executeCommand(verb, params);
}

// The setting is read at each call, so a change made by LOG takes effect with the next command.
void DOSShell::writeToLog(const std::string& verb, const std::string& params) {
    if (!runSettings.loggingEnabled) return;
    CommandLog::append(machine_.logPath(), CommandLog::formatLine(machine_.clock().wallTime(), verb, params));
}

void DOSShell::cmdVer() {
    machine_.printDOSBanner();
}

void DOSShell::cmdPath() {
    screen.writeln("PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS");
    screen.writeln();
}

// `key` refers to the setting itself, so the flip takes effect at once and the message reports the
// new state: Sound from true to false prints "Sound is OFF".
void DOSShell::cmdToggle(const std::string& name, bool& key) {
    key = !key;
    screen.writeln(name + " is " + onOff(key));
    screen.writeln();
}

void DOSShell::cmdRealver() {
    screen.writeln();
    // The host's description is converted to code page 437 because a screen cell holds a single
    // byte.
    screen.writeln("Microsoft(R) " + Cp437::fromScalars(HostSystem::description()));
    screen.writeln();
}

void DOSShell::cmdPelm() {
    {
        auto s = screen.lock();
        s->_foreground = 7;
        s->_background = 0;
        s.clearScreen();
    }
    // With the two borders a row is 78 cells wide, which stays clear of the wrap at column 80.
    constexpr int kInner = 76;
    auto frame = [this](std::uint8_t left, std::uint8_t right) {
        screen.writeln(DOSLogic::cp437(left) + DOSLogic::cp437repeat(196, kInner) + DOSLogic::cp437(right));
    };
    auto row = [this](std::string content) {
        // Pads a short text and cuts a long one, so the right border stays in its column. This
        // counts bytes, which works because each character is one byte in this code page.
        content.resize(kInner, ' ');
        screen.writeln(DOSLogic::cp437(179) + content + DOSLogic::cp437(179));
    };
    auto setting = [&row](const std::string& name, const std::string& value) {
        std::string line = " " + name;
        // Dots fill the name up to 24 characters: " Warp factor " has 13 and gets 11 dots. All
        // values thus start in the same column, with 51 cells left for them.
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
    // Shows only whether a password exists, never the password itself.
    setting("Exit password ", s.exitPassword.empty() ? "none" : "set");
    row("");
    frame(195, 180);
    row(" AUTORUN, BREAK, SOUND, SAVER and LOG switch a setting, WARP sets the speed.");
    row(" Such changes last until the next start; the settings window keeps them.");
    // The empty rows bring the page to 24 lines, so the key prompt falls on row 25. A row added
    // above should replace one of these, or the top of the frame scrolls away.
    row("");
    row("");
    row("");
    row("");
    frame(195, 180);
    row(" Pelmora (C)Copyright the Pelmora developers 1994-2025.");
    frame(192, 217);
    // Written without a line end, which on the bottom row would scroll the page.
    screen.write(" Press any key...");
    readkeyOrIdle();
    screen.clrscr();
}

// Takes one waiting key from the queue, so any key other than Ctrl-C is lost to later reads. With
// BREAK off the keyboard is not touched at all.
bool DOSShell::checkBreak() {
    if (!runSettings.breakEnabled) return false;
    const std::optional<DOSKey> key = keyboard.tryReadkey();
    return key && key->kind == DOSKey::Kind::ctrlC;
}

// An entry's parameters as words; the programs' bool modes travel as "AUTO".
namespace {
// The word is the same one that enter() looks for at the front of its list; interactive mode is
// the empty list.
Params autoWord(bool autoMode) {
    return autoMode ? Params{"AUTO"} : Params{};
}
} // namespace

// The string names the guest to enter, and the mode travels only as a word, so this shell needs
// nothing of the program itself.
void DOSShell::cmdDefrag(bool autoMode) {
    machine_.enterGuest("defrag", autoWord(autoMode));
}
// The typed words are passed on unchanged.
void DOSShell::cmdRazuDevaders(const Params& params) {
    machine_.enterGuest("razudevaders", params);
}
void DOSShell::cmdRidevore(const Params& params) {
    machine_.enterGuest("ridevore", params);
}
void DOSShell::runTurboPascalDemo() {
    machine_.enterGuest("turbopascal", {});
}
void DOSShell::cmdPentagon(bool autoMode) {
    machine_.enterGuest("zurazede", autoWord(autoMode));
}
void DOSShell::cmdLandmark(bool autoMode) {
    machine_.enterGuest("divuvovu", autoWord(autoMode));
}
// Started both by its verb and by editLine when the saver time runs out.
void DOSShell::cmdDidivivo() {
    machine_.enterGuest("didivivo", {});
}
