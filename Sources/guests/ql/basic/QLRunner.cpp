// SPDX-License-Identifier: GPL-2.0-or-later
// Running SuperBASIC: direct commands, stored programs, the statement runner with its pace,
// loops, jumps and assignments, and the line entry of the editor.
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "QLBasic.hpp"
#include "QLSignal.hpp"
#include "QLWindow.hpp"

namespace {

using namespace std::chrono_literals;
// A turn for stop flag, keyboard and screen comes once more than this has passed since the last
// one.
constexpr auto kPaceInterval = 16ms;
// A turn is due at the latest after this many statements. On a clock that moves only while
// somebody waits (the headless driver's), a loop that never waits would otherwise never get
// its turn; in real time these statements take longer than one interval, so the clock's
// turn always comes first.
constexpr int kTurnStatements = 200'000;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

// Starting from the present moment puts the first turn a full interval after construction.
QLBasic::QLBasic(QLBasicPort& port) : port_(port), lastPace_(port.now()) {}

// Only marks the canvas; the text reaches the screen at the next present.
void QLBasic::report(std::string_view text) {
    QLWindow& w = port_.window(0);
    w.write(text);
    w.newline();
    port_.markDirty();
}

void QLBasic::enterLine(std::string_view line) {
    const std::string_view t = trimmed(line);
    if (t.empty()) return;
    // A leading digit decides between storing and running. The number ends at the first non-digit,
    // so 10PRINT needs no blank.
    if (t.front() >= '0' && t.front() <= '9') {
        std::size_t n = 0;
        while (n < t.size() && t[n] >= '0' && t[n] <= '9')
            ++n;
        const std::string_view digits = t.substr(0, n);
        const std::string_view rest = trimmed(t.substr(n));
        // Twenty digits overflow 64 bits; anything above five cannot be a line number anyway.
        long long number = 0;
        // Eighteen digits stay below 10^18 and fit; longer runs get -1, which the range test
        // refuses.
        if (digits.size() > 18)
            number = -1;
        else
            for (char c : digits)
                number = number * 10 + (c - '0');
        if (number < 1 || number > 32767) {
            report("bad line");
            return;
        }
        if (rest.empty()) {
            // A bare number deletes its line; erasing one that does not exist does nothing.
            program.erase(number);
        } else if (!qlSyntaxOK(rest)) {
            // A refused line leaves the stored one of that number as it was.
            report("bad line");
        } else {
            program[number] = qlNormalize(rest);
        }
        return;
    }
    try {
        runDirect(t);
    } catch (const QLSignal& signal) {
        if (signal.isError())
            report(signal.message);
        else if (!signal.isStopProgram())
            throw;
    }
}

void QLBasic::runDirect(std::string_view text) {
    std::vector<QLStmt> stmts;
    for (QLTokens& toks : qlSplit(qlTokenize(text)))
        stmts.push_back({0, std::move(toks)});
    runStatements(std::move(stmts), 0);
}

// Works on a freshly tokenised copy, so changes to the stored program do not reach a run already
// going.
void QLBasic::runProgram(long long from) {
    if (runDepth_ >= kMaxRunDepth) qlFail("out of memory");
    std::vector<QLStmt> stmts;
    stmts.reserve(program.size());
    for (const auto& [number, text] : program) {
        QLTokens toks;
        try {
            toks = qlTokenize(text);
        } catch (const QLSignal&) {
            // Names the line here because no statement is running yet that could add its number.
            qlFail("At line " + std::to_string(number) + " bad line");
        }
        for (QLTokens& st : qlSplit(std::move(toks)))
            stmts.push_back({number, std::move(st)});
    }
    std::size_t start = 0;
    while (start < stmts.size() && stmts[start].line < from)
        ++start;
    if (start >= stmts.size()) return;
    // Comes after the check for an empty run, so RUN without a program keeps the variables.
    if (from == 0) vars.clear();

    // Works on exceptions too. It puts back the earlier value rather than false, because a run
    // started inside a program must return to one.
    struct Restore {
        QLBasic& b;
        bool inProgram;
        ~Restore() {
            b.inProgram_ = inProgram;
            --b.runDepth_;
        }
    } restore{*this, inProgram_};
    // Belongs directly after the guard, whose destructor takes this one off again.
    ++runDepth_;
    inProgram_ = true;
    runStatements(std::move(stmts), start, true);
}

// Sets the current run aside, works through the given list and brings the old one back on return
// or throw. A nested run thus has its own position and loops, while the variables are shared.
void QLBasic::runStatements(std::vector<QLStmt> list, std::size_t start, bool stopEndsThem) {
    struct Saved {
        QLBasic& b;
        std::vector<QLStmt> stmts;
        std::size_t pc;
        std::vector<QLForLoop> fors;
        std::vector<QLRepeat> reps;
        ~Saved() {
            b.runStmts_ = std::move(stmts);
            b.pc_ = pc;
            b.forStack_ = std::move(fors);
            b.repStack_ = std::move(reps);
        }
    } saved{*this, std::move(runStmts_), pc_, std::move(forStack_), std::move(repStack_)};
    runStmts_ = std::move(list);
    pc_ = start;
    // A vector that was moved from has no guaranteed content, so both stacks are emptied
    // explicitly.
    forStack_.clear();
    repStack_.clear();

    while (pc_ < runStmts_.size()) {
        // A nested run swaps runStmts_ out and back; the vector's buffer moves with it, so
        // the statement stays where it is.
        const QLStmt& st = runStmts_[pc_];
        const long long line = st.line;
        // Advanced before the statement runs: loops store pc_ as the start of their body, and
        // jumps overwrite it.
        ++pc_;
        jumped_ = false;
        try {
            execStmt(st.toks, line);
        } catch (const QLSignal& signal) {
            if (stopEndsThem && signal.isStopProgram()) return;
            // Only the innermost run adds its line; an error that comes up from a nested run
            // already starts with "At line".
            if (signal.isError() && line >= 1 && !startsWith(signal.message, "At line"))
                qlFail("At line " + std::to_string(line) + " " + signal.message);
            throw;
        }
        // True when the line is finished and nothing jumped. For 10 FOR i=1 TO 3: PRINT i there is
        // no NEXT, so the end of the line acts as one: i becomes 2 and pc_ returns to the PRINT.
        if (!jumped_ && !(pc_ < runStmts_.size() && runStmts_[pc_].line == line)) {
            if (!forStack_.empty() && forStack_.back().inlineLoop && forStack_.back().line == line)
                nextLoop(forStack_.back().name);
        }
        paceCheck();
    }
}

// Called after every statement, it mostly just counts. When a turn is due it looks at the stop
// flag, handles keys and presents the canvas, which is why statements need only mark it dirty.
void QLBasic::paceCheck() {
    Clock::Nanos now = port_.now();
    if (now - lastPace_ <= kPaceInterval) {
        if (++statementsSinceTurn_ < kTurnStatements) return;
        // The rest of the interval is waited through the machine's clock, so its time moves.
        port_.sleepMs(std::chrono::duration<double, std::milli>(kPaceInterval - (now - lastPace_)).count());
        // Read again because the sleep moved the clock; lastPace_ must hold the time after it.
        now = port_.now();
    }
    statementsSinceTurn_ = 0;
    lastPace_ = now;
    // An exit is neither an error nor a stopProgram, so it passes through every nested run.
    if (port_.stopping()) throw QLSignal::exit(QLExit::stopped);
    if (port_.ghostOn()) {
        // The key is only detected here, not taken.
        if (port_.keyWaiting()) port_.takeover();
    } else {
        auto& typed = port_.typeAheadKeys();
        // Empties the keyboard. Escape or Ctrl-C also discards what was typed before it and ends
        // the run with an error.
        while (const auto key = port_.takeKey()) {
            if (key->kind == DOSKey::Kind::escape || key->kind == DOSKey::Kind::ctrlC) {
                typed.clear();
                qlFail("not complete");
            }
            // Keys past the limit are still taken from the keyboard, but dropped.
            if (typed.size() < kTypeAheadLimit) typed.push_back(*key);
        }
    }
    port_.present();
}

// Waits in slices of 4 ms so that stopping and Escape are noticed during the delay. A nominal 100
// ms at a scale of 0.5 waits about 50 ms; a delay of 0 still makes one paceCheck.
void QLBasic::pace(int nominalMs) {
    port_.markDirty();
    const Clock::Nanos deadline = port_.now() + msToNanos(nominalMs * port_.delayScale());
    do {
        paceCheck();
        if (port_.now() < deadline) port_.sleepMs(4);
    } while (port_.now() < deadline);
}

// Finds the newest loop of that name, adds the step and either returns to the body or closes the
// loop.
void QLBasic::nextLoop(const std::string& name) {
    std::size_t i = forStack_.size();
    while (i > 0 && forStack_[i - 1].name != name)
        --i;
    if (i == 0) qlFail("bad line");
    const QLForLoop loop = forStack_[i - 1];
    const auto found = vars.find(name);
    // The count lives in the variable itself, so a body that changes it changes the number of
    // rounds.
    const double value = (found == vars.end() ? 0.0 : num(found->second)) + loop.step;
    // The direction of the step decides the comparison. FOR i=3 TO 1 STEP -1 runs with 3, 2 and 1,
    // then 0 >= 1 fails. A step of 0 never reaches an end this way.
    if ((loop.step >= 0 && value <= loop.end) || (loop.step < 0 && value >= loop.end)) {
        vars[name] = value;
        // Drops loops opened inside this one and left without finishing; i is one past this loop's
        // entry, which stays.
        forStack_.resize(i);
        pc_ = loop.body;
        jumped_ = true;
    } else {
        // The new value was not stored, so after FOR i=1 TO 3 the variable holds 3, not 4.
        forStack_.erase(forStack_.begin() + static_cast<long>(i - 1));
    }
}

// Searches forward in program order for NEXT or END FOR with that name. Only the first words of a
// statement count.
std::optional<std::size_t> QLBasic::findLoopEnd(const std::string& name, std::size_t from) const {
    for (std::size_t i = from; i < runStmts_.size(); ++i) {
        const QLTokens& t = runStmts_[i].toks;
        if (t.size() >= 2 && t[0].isWord("NEXT") && t[1].isWord(name)) return i;
        if (t.size() >= 3 && t[0].isWord("END") && t[1].isWord("FOR") && t[2].isWord(name)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> QLBasic::findRepeatEnd(const std::string& name, std::size_t from) const {
    for (std::size_t i = from; i < runStmts_.size(); ++i) {
        const QLTokens& t = runStmts_[i].toks;
        if (t.size() > 2 && t[0].isWord("END") && t[1].isWord("REPEAT") && t[2].isWord(name)) return i;
    }
    return std::nullopt;
}

void QLBasic::stFor(QLParser& p, long long line) {
    const QLTok* t = p.peek();
    // Keywords are refused as loop variables.
    if (t == nullptr || t->kind != QLTok::Kind::word || qlKeyword(t->text)) qlFail("bad line");
    const std::string name = t->text;
    ++p.pos;
    require(p, "=");
    const double start = evalNum(p);
    if (!p.acceptWord("TO")) qlFail("bad line");
    const double end = evalNum(p);
    const double step = p.acceptWord("STEP") ? evalNum(p) : 1.0;
    // Set before the range is tested, so a loop that runs no rounds still leaves its start value.
    vars[name] = start;
    const auto loopEnd = findLoopEnd(name, pc_);
    // Entering a loop again after jumping out of it replaces the old entry instead of piling up
    // another.
    std::erase_if(forStack_, [&](const QLForLoop& l) { return l.name == name; });
    // No round is due, as in FOR i=5 TO 1 with the default step of 1. The body is skipped up to
    // its end statement, or to the end of the line when there is none.
    if ((step >= 0 && end < start) || (step < 0 && end > start)) {
        if (loopEnd) {
            pc_ = *loopEnd + 1;
        } else {
            while (pc_ < runStmts_.size() && runStmts_[pc_].line == line)
                ++pc_;
        }
        // Without this the runner could take the skipped line as finished and advance an inline
        // loop.
        jumped_ = true;
        return;
    }
    // pc_ already stands on the statement after the FOR, which is where each further round begins.
    forStack_.push_back({name, end, step, pc_, line, !loopEnd.has_value()});
}

void QLBasic::stRepeat(QLParser& p) {
    const QLTok* t = p.peek();
    if (t == nullptr || t->kind != QLTok::Kind::word) qlFail("bad line");
    const std::string name = t->text;
    std::erase_if(repStack_, [&](const QLRepeat& r) { return r.name == name; });
    // Keeps no count or condition: END REPEAT goes back each time, until EXIT or a jump leaves the
    // loop.
    repStack_.push_back({name, pc_});
}

void QLBasic::stEnd(QLParser& p) {
    const QLTok* what = p.peek();
    if (what == nullptr || what->kind != QLTok::Kind::word) qlFail("bad line");
    const std::string kind = what->text;
    ++p.pos;
    // Nothing to do, since stIf runs its branch from its own tokens.
    if (kind == "IF") return;
    const QLTok* name = p.peek();
    const bool named = name != nullptr && name->kind == QLTok::Kind::word;
    if (kind == "FOR") {
        if (!named) qlFail("bad line");
        nextLoop(name->text);
        return;
    }
    if (kind == "REPEAT") {
        if (!named) qlFail("bad line");
        const auto i = qlFindRepeat(repStack_, name->text);
        if (!i) qlFail("bad line");
        // The entry stays on the stack for the next round.
        pc_ = repStack_[*i].body;
        jumped_ = true;
        return;
    }
    qlFail("bad line");
}

// With a name it leaves that loop, looking among FOR loops before REPEAT loops. Without one it is
// the command line's way out, refused inside a program.
void QLBasic::stExit(QLParser& p) {
    const QLTok* t = p.peek();
    if (t == nullptr || t->kind != QLTok::Kind::word) {
        if (inProgram_) qlFail("bad line");
        port_.exitPelmora();
        return;
    }
    const std::string name = t->text;
    auto named = [&](const auto& entry) { return entry.name == name; };
    if (std::any_of(forStack_.begin(), forStack_.end(), named)) {
        std::erase_if(forStack_, named);
        const auto e = findLoopEnd(name, pc_);
        // Continues after the loop's end statement; when none follows, pc_ goes past the last
        // statement and the run is over.
        pc_ = e ? *e + 1 : runStmts_.size();
        jumped_ = true;
        return;
    }
    if (std::any_of(repStack_.begin(), repStack_.end(), named)) {
        std::erase_if(repStack_, named);
        const auto e = findRepeatEnd(name, pc_);
        pc_ = e ? *e + 1 : runStmts_.size();
        jumped_ = true;
        return;
    }
    qlFail("bad line");
}

// Runs the chosen branch inside this one call, so the runner sees the whole IF as a single
// statement.
void QLBasic::stIf(QLParser& p, long long line) {
    // IF inside IF recurses through execStmt, so the depth is limited here; the guard lowers it
    // again on return or throw.
    if (ifDepth_ >= kMaxExprDepth) qlFail("bad line");
    struct Nest {
        int& d;
        ~Nest() { --d; }
    } nest{++ifDepth_};
    const double condition = evalNum(p);
    p.acceptWord("THEN");
    // Clamped because an iterator beyond the end would be undefined.
    const auto rest = p.toks.begin() + std::min<long long>(p.pos, static_cast<long long>(p.toks.size()));
    if (rest == p.toks.end()) qlFail("not implemented yet");
    const auto elseAt = std::find_if(rest, p.toks.end(), [](const QLTok& t) { return t.isWord("ELSE"); });
    // A false condition without ELSE gives an empty branch, and execution goes on after the IF.
    QLTokens branch = condition != 0
                          ? QLTokens(rest, elseAt)
                          : (elseAt == p.toks.end() ? QLTokens{} : QLTokens(elseAt + 1, p.toks.end()));
    if (branch.size() == 1 && branch[0].kind == QLTok::Kind::num) {
        goTo(wholeNumber(branch[0].number, "bad line"));
        return;
    }
    for (const QLTokens& st : qlSplit(std::move(branch))) {
        execStmt(st, line);
        // After a jump the rest of the branch must not run, since pc_ already points elsewhere.
        if (jumped_) return;
    }
}

// At the command line this starts a run that keeps the variables, unless the target is 0.
void QLBasic::goTo(long long line) {
    if (!inProgram_) {
        runProgram(line);
        return;
    }
    std::size_t i = 0;
    while (i < runStmts_.size() && runStmts_[i].line < line)
        ++i;
    pc_ = i;
    jumped_ = true;
}

void QLBasic::stGo(QLParser& p, bool oneWord) {
    if (!oneWord && !p.acceptWord("TO")) qlFail("bad line");
    goTo(wholeNumber(evalNum(p), "bad line"));
}

// Without a number it passes 0, which also clears the variables.
void QLBasic::stRun(QLParser& p) {
    const long long line = p.atEnd() ? 0 : wholeNumber(evalNum(p), "bad line");
    const bool nested = inProgram_;
    runProgram(line);
    // The new run replaces the old one, so the calling program must not go on. Each RUN inside a
    // program still nests one run deeper, up to kMaxRunDepth.
    if (nested) throw QLSignal::stopProgram();
}

void QLBasic::assign(const std::string& name, QLParser& p) {
    require(p, "=");
    // Evaluated before the variable is touched, so a = a + 1 reads the old value and an error
    // leaves it unchanged.
    const QLValue value = evalExpr(p);
    // The name decides the type: with "$" a number is stored in its printed form, otherwise text
    // must read as a number or the assignment fails.
    if (!name.empty() && name.back() == '$')
        vars[name] = value.isStr() ? value.text() : qlFormat(value.number());
    else
        vars[name] = num(value);
}

// Cuts off the fraction, so 100.7 becomes 100. The limit keeps the cast inside 64 bits, and the
// caller chooses the error text.
long long QLBasic::wholeNumber(double v, std::string_view message) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) qlFail(std::string(message));
    return static_cast<long long>(std::trunc(v));
}

void QLBasic::require(QLParser& p, std::string_view sym) {
    if (!p.acceptSym(sym)) qlFail("bad line");
}
