// SPDX-License-Identifier: GPL-2.0-or-later
// The SuperBASIC statements and the table that dispatches them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "QLBasic.hpp"
#include "QLCartridge.hpp"
#include "QLSignal.hpp"
#include "QLWindow.hpp"

// Runs one tokenised SuperBASIC statement. execStmt looks its first word up in a fixed table of
// keywords, and the row found passes the parser, already past that word, to the method that reads
// the arguments and acts on a window, the stored program or the port. A word that is no keyword
// can still start an assignment. Bad input leaves through qlFail; STOP, and NEW or LRUN inside a
// running program, leave by throwing a signal that ends the run, so nothing after the throw is
// executed.
struct QLStatementTable {
    using Run = void (*)(QLBasic&, QLParser&, long long line);
    struct Row {
        std::string_view keyword;
        Run run;
    };
    static std::span<const Row> rows();
};

namespace {

using Row = QLStatementTable::Row;

// Has the same signature as Run, so a row can name it directly. Such a row makes a known keyword
// answer with its own message instead of the "bad line" that execStmt gives keywords without a
// row.
[[noreturn]] void notImplemented(QLBasic&, QLParser&, long long) {
    qlFail("not implemented yet");
}

} // namespace

// The table is static, so the returned span stays valid after the call. Keywords are compared
// exactly with the token text, which the tokenizer has expanded and upper-cased: REM arrives as
// REMARK, so a row spelled REM or REMark would not be found. The line number matters only to the
// FOR and IF rows.
std::span<const QLStatementTable::Row> QLStatementTable::rows() {
    static const Row table[] = {
        {"REMARK", [](QLBasic&, QLParser&, long long) {}},
        {"PRINT", [](QLBasic& b, QLParser& p, long long) { b.stPrint(p); }},
        {"CLS",
         [](QLBasic& b, QLParser& p, long long) {
             b.channel(p, 1).cls();
             b.port_.markDirty();
         }},
        {"PAPER", [](QLBasic& b, QLParser& p, long long) { b.stColour(p, true); }},
        {"INK", [](QLBasic& b, QLParser& p, long long) { b.stColour(p, false); }},
        {"FILL", [](QLBasic& b, QLParser& p, long long) { b.stFill(p); }},
        {"CIRCLE", [](QLBasic& b, QLParser& p, long long) { b.stCircle(p); }},
        {"LINE", [](QLBasic& b, QLParser& p, long long) { b.stLine(p); }},
        {"POINT", [](QLBasic& b, QLParser& p, long long) { b.stPoint(p); }},
        {"AT", [](QLBasic& b, QLParser& p, long long) { b.stAt(p); }},
        {"PAUSE", [](QLBasic& b, QLParser& p, long long) { b.stPause(p.atEnd() ? 0 : b.evalNum(p)); }},
        {"BEEP", [](QLBasic& b, QLParser& p, long long) { b.stBeep(p); }},
        {"STOP", [](QLBasic&, QLParser&, long long) { throw QLSignal::stopProgram(); }},
        {"FOR", [](QLBasic& b, QLParser& p, long long line) { b.stFor(p, line); }},
        {"END", [](QLBasic& b, QLParser& p, long long) { b.stEnd(p); }},
        {"NEXT",
         [](QLBasic& b, QLParser& p, long long) {
             const QLTok* t = p.peek();
             if (t == nullptr || t->kind != QLTok::Kind::word) qlFail("bad line");
             b.nextLoop(t->text);
         }},
        {"REPEAT", [](QLBasic& b, QLParser& p, long long) { b.stRepeat(p); }},
        {"EXIT", [](QLBasic& b, QLParser& p, long long) { b.stExit(p); }},
        {"IF", [](QLBasic& b, QLParser& p, long long line) { b.stIf(p, line); }},
        {"GO", [](QLBasic& b, QLParser& p, long long) { b.stGo(p, false); }},
        {"GOTO", [](QLBasic& b, QLParser& p, long long) { b.stGo(p, true); }},
        {"LET",
         [](QLBasic& b, QLParser& p, long long) {
             const QLTok* t = p.peek();
             if (t == nullptr || t->kind != QLTok::Kind::word) qlFail("bad line");
             // Steps over the name, so assign starts on the token after it, just as it does when
             // execStmt calls it for an assignment without LET.
             ++p.pos;
             b.assign(t->text, p);
         }},
        {"RUN", [](QLBasic& b, QLParser& p, long long) { b.stRun(p); }},
        {"LIST", [](QLBasic& b, QLParser& p, long long) { b.stList(p); }},
        {"NEW",
         [](QLBasic& b, QLParser&, long long) {
             b.program.clear();
             b.vars.clear();
             // Inside a program the lines being run have just been erased, so the run has to end
             // here; typed as a direct command, NEW simply returns.
             if (b.inProgram_) throw QLSignal::stopProgram();
         }},
        {"CLEAR", [](QLBasic& b, QLParser&, long long) { b.vars.clear(); }},
        {"DIR", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("DIR", p); }},
        {"LOAD", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("LOAD", p); }},
        {"LRUN", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("LRUN", p); }},
        {"MERGE", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("MERGE", p); }},
        {"SAVE", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("SAVE", p); }},
        {"CALL", [](QLBasic& b, QLParser&, long long) { b.port_.crash(); }},
        {"EXEC", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("EXEC", p); }},
        {"EXEC_W", [](QLBasic& b, QLParser& p, long long) { b.stCartridge("EXEC", p); }},
        {"BOOT", [](QLBasic& b, QLParser& p, long long) { b.stBoot(p); }},
        {"BORDER", notImplemented},
        {"CSIZE", notImplemented},
        {"WINDOW", notImplemented},
        {"MODE", notImplemented},
        {"SCALE", notImplemented},
        {"DEFINE", notImplemented},
        {"PROCEDURE", notImplemented},
        {"RETURN", notImplemented},
        {"DELETE", notImplemented},
        {"FORMAT", notImplemented},
        {"OVER", notImplemented},
        {"UNDER", notImplemented},
        {"FLASH", notImplemented},
        {"STRIP", notImplemented},
    };
    return table;
}

void QLBasic::execStmt(const QLTokens& toks, long long line) {
    if (toks.empty()) return;
    if (toks[0].kind != QLTok::Kind::word) qlFail("bad line");
    const std::string& word = toks[0].text;
    // Position 1 is the token after the keyword or name; the rows count on never seeing the first
    // word again.
    QLParser p{toks, 1};
    for (const auto& row : QLStatementTable::rows()) {
        if (row.keyword == word) {
            row.run(*this, p, line);
            return;
        }
    }
    // Catches keywords that cannot begin a statement, such as TO, THEN or PI. It has to come
    // before the assignment test, or PI = 3 would create a variable under a keyword's name.
    if (qlKeyword(word)) qlFail("bad line");
    if (toks.size() > 1 && toks[1].isSym("=")) {
        assign(word, p);
        return;
    }
    qlFail("bad name");
}

// Prints items as they are evaluated, so what stands before a failing expression is already in the
// window. The closing newline belongs to a value that ends the statement: PRINT "A" moves to the
// next line, PRINT "A"; leaves the cursor behind the A.
void QLBasic::stPrint(QLParser& p) {
    QLWindow& w = channel(p, 1);
    if (p.atEnd()) {
        w.newline();
        port_.markDirty();
        return;
    }
    while (!p.atEnd()) {
        if (p.acceptSym(";")) continue;
        if (p.acceptSym(",")) {
            // Tab stops lie every 8 columns, and a cursor on a stop moves to the next one: column
            // 3 gives 3 / 8 * 8 + 8 = 8, column 8 gives 16. A stop at or past the window's width
            // becomes a newline instead.
            const int stop = w.cx / 8 * 8 + 8;
            if (stop >= w.columns()) {
                w.newline();
            } else {
                while (w.cx < stop)
                    w.putChar(' ');
            }
            continue;
        }
        if (p.acceptSym("\\")) {
            w.newline();
            continue;
        }
        if (p.acceptSym("!")) {
            // The space of "!" is left out at the start of a line, so separated items never begin
            // a line with a blank.
            if (w.cx != 0) w.putChar(' ');
            continue;
        }
        const QLValue v = evalExpr(p);
        w.write(v.isStr() ? v.text() : qlFormat(v.number()));
        if (p.atEnd()) w.newline();
    }
    port_.markDirty();
}

void QLBasic::stColour(QLParser& p, bool paper) {
    QLWindow& w = channel(p, 1);
    // The value is checked before the assignment, so a refused colour leaves the old one in place.
    const long long colour = wholeNumber(evalNum(p), "out of range");
    (paper ? w.paper : w.ink) = colour;
}

void QLBasic::stFill(QLParser& p) {
    QLWindow& w = channel(p, 1);
    w.fillMode = evalNum(p) != 0;
}

void QLBasic::stCircle(QLParser& p) {
    QLWindow& w = channel(p, 1);
    const double x = evalNum(p);
    require(p, ",");
    const double y = evalNum(p);
    require(p, ",");
    const double r = evalNum(p);
    w.circle(x, y, r);
    pace(45);
}

void QLBasic::stPoint(QLParser& p) {
    QLWindow& w = channel(p, 1);
    const double x = evalNum(p);
    require(p, ",");
    const double y = evalNum(p);
    // Infinite and NaN coordinates have no pixel and are not plotted, yet the position is still
    // remembered below; a LINE that begins with TO starts from it.
    if (std::isfinite(x) && std::isfinite(y)) w.plot(w.gx(x), w.gy(y));
    w.lastX = x;
    w.lastY = y;
    port_.markDirty();
}

// Takes three forms: LINE x,y plots one point, LINE x,y TO x2,y2 draws from that point, and LINE
// TO x2,y2 draws from the window's last position. The first test only peeks at TO, so the loop
// further down still finds it.
void QLBasic::stLine(QLParser& p) {
    QLWindow& w = channel(p, 1);
    double x = w.lastX, y = w.lastY;
    if (!(p.peek() != nullptr && p.peek()->isWord("TO"))) {
        x = evalNum(p);
        require(p, ",");
        y = evalNum(p);
    }
    if (!(p.peek() != nullptr && p.peek()->isWord("TO"))) {
        if (std::isfinite(x) && std::isfinite(y)) w.plot(w.gx(x), w.gy(y));
        w.lastX = x;
        w.lastY = y;
        port_.markDirty();
        return;
    }
    while (p.acceptWord("TO")) {
        const double x2 = evalNum(p);
        require(p, ",");
        const double y2 = evalNum(p);
        w.line(x, y, x2, y2);
        pace(15);
        x = x2;
        y = y2;
    }
}

void QLBasic::stAt(QLParser& p) {
    QLWindow& w = channel(p, 1);
    // The row comes first, then the column; both are read and checked before the cursor moves.
    const long long row = wholeNumber(evalNum(p), "out of range");
    require(p, ",");
    const long long column = wholeNumber(evalNum(p), "out of range");
    w.at(row, column);
}

void QLBasic::stPause(double fiftieths) {
    // NaN counts as no time; a time beyond an hour waits an hour.
    const bool timed = fiftieths > 0;
    // The argument counts fiftieths of a second: PAUSE 50 gives 50 / 50.0 = 1 second, a deadline
    // 1000 ms ahead. Without a positive time the pause waits for a key, but still no longer than
    // the maximum.
    const double seconds = timed ? std::min(fiftieths / 50.0, kMaxPauseSeconds) : kMaxPauseSeconds;
    const Clock::Nanos deadline = port_.now() + msToNanos(seconds * 1000.0);
    while (port_.now() < deadline) {
        if (port_.stopping()) throw QLSignal::exit(QLExit::stopped);
        if (port_.ghostOn()) {
            if (port_.keyWaiting()) port_.takeover();
            // While the ghost is on, a pause without a time does not wait for a key: it takes a
            // fixed short pause and goes on, so a scripted run is not held up.
            if (!timed) {
                port_.pause(1000);
                return;
            }
        } else if (const auto key = port_.takeKey()) {
            // Escape and Ctrl-C abort the statement with an error; another key just ends the pause
            // early, a timed one too.
            if (key->kind == DOSKey::Kind::escape || key->kind == DOSKey::Kind::ctrlC) qlFail("not complete");
            return;
        }
        port_.present();
        // Sleeping in short steps lets the loop notice a key, a stop request or the deadline soon
        // after it comes.
        port_.sleepMs(15);
    }
}

void QLBasic::stBeep(QLParser& p) {
    if (p.atEnd()) {
        port_.silence();
        return;
    }
    const double duration = evalNum(p);
    require(p, ",");
    const double pitch = evalNum(p);
    // Further parameters are evaluated and dropped. This comes before the test for playable sound,
    // so a faulty expression is reported even when no tone can be played.
    while (p.acceptSym(","))
        evalExpr(p);
    if (!port_.beepPlayable()) return;
    // A value that is not finite is no tone.
    if (!std::isfinite(duration) || !std::isfinite(pitch)) return;
    // A larger pitch value gives a lower tone: pitch 0 gives 11447 / 10.6, about 1080, and pitch
    // 100 about 103.5. Negative pitches count as 0, which also keeps the divisor above zero.
    const double frequency = 11447.0 / (std::max(pitch, 0.0) + 10.6);
    // A duration of 10000 becomes 720 ms; 100 would be 7.2 ms and is raised to 20. The clamp also
    // keeps the conversion to int in range.
    const int ms = static_cast<int>(std::clamp(duration * 0.072, 20.0, 3000.0));
    port_.tone(frequency, ms);
}

// The limits start wide open, so LIST shows everything, LIST TO 50 all lines up to 50, LIST 100 TO
// all from 100 on, and LIST 100 that line alone. They are read before the window is cleared, so a
// bad number leaves the old listing standing.
void QLBasic::stList(QLParser& p) {
    long long from = std::numeric_limits<long long>::min(), to = std::numeric_limits<long long>::max();
    if (p.acceptWord("TO")) {
        to = wholeNumber(evalNum(p), "out of range");
    } else if (!p.atEnd()) {
        from = wholeNumber(evalNum(p), "out of range");
        if (p.acceptWord("TO")) {
            if (!p.atEnd()) to = wholeNumber(evalNum(p), "out of range");
        } else {
            to = from;
        }
    }
    QLWindow& w = window(2);
    w.cls();
    // The limits need not be existing lines: with 10, 20 and 30 stored, LIST 15 TO 25 shows 20. A
    // start above the end lists nothing.
    for (auto it = program.lower_bound(from); it != program.end() && it->first <= to; ++it) {
        w.write(std::to_string(it->first));
        w.putChar(' ');
        w.write(it->second);
        w.newline();
    }
    port_.markDirty();
}

// Accepts a quoted string or a bare word, so LOAD "mdv1_x" and LOAD mdv1_x both work, the bare one
// reaching here in capitals. No argument gives an empty result, which the caller must handle; a
// number or symbol is an error.
std::optional<std::string> QLBasic::fileArgument(QLParser& p) {
    const QLTok* t = p.peek();
    if (t == nullptr) return std::nullopt;
    ++p.pos;
    if (t->kind == QLTok::Kind::str || t->kind == QLTok::Kind::word) return t->text;
    qlFail("bad name");
}

void QLBasic::stCartridge(std::string_view keyword, QLParser& p) {
    const auto argument = fileArgument(p);
    if (keyword == "DIR") {
        port_.cartDir(qlDevice(argument.value_or("MDV1_")).drive);
        return;
    }
    if (!argument) qlFail("bad name");
    const QLDevice device = qlDevice(*argument);
    if (keyword == "SAVE") {
        port_.cartSave(device.drive, device.name);
    } else if (keyword == "EXEC") {
        port_.cartExec(device.drive, device.name);
    } else {
        const bool run = keyword == "LRUN";
        // Read before cartLoad, so the test below tells whether LRUN itself was given inside a
        // program, whatever loading does to that state.
        const bool nested = inProgram_;
        port_.cartLoad(device.drive, device.name, run);
        if (run && nested) throw QLSignal::stopProgram();
    }
}

void QLBasic::stBoot(QLParser& p) {
    const QLTok* t = p.peek();
    if (t == nullptr || t->isWord("DOS")) port_.bootDOS();
    report("only available from DOS");
}
