// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The SuperBASIC interpreter: the stored program and the variables, the expression evaluator,
// the runner with its loops and jumps, and every statement. It reaches the QL only through its
// port, so it runs the same in the session, in tests and under a fuzzer.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QLBasicPort.hpp"
#include "QLTokens.hpp"

class QLWindow;

// A number or a text; conditions are numbers (true is 1, any non-zero counts as true).
struct QLValue {
    std::variant<double, std::string> v;

    QLValue() : v(0.0) {}
    QLValue(double d) : v(d) {}
    QLValue(std::string s) : v(std::move(s)) {}
    bool isNum() const { return std::holds_alternative<double>(v); }
    bool isStr() const { return std::holds_alternative<std::string>(v); }
    double number() const { return std::get<double>(v); }
    const std::string& text() const { return std::get<std::string>(v); }
    bool operator==(const QLValue&) const = default;
};

// The tokens of one statement and the next one to read. Every statement a run takes is parsed
// from the runner's own tokens, where they stand; a parser made from a temporary keeps it.
struct QLParser {
    QLParser(const QLTokens& tokens, long long start) : toks(tokens), pos(start) {}
    QLParser(QLTokens&& tokens, long long start) : kept_(std::move(tokens)), toks(kept_), pos(start) {}
    QLParser(const QLParser&) = delete;
    QLParser& operator=(const QLParser&) = delete;

  private:
    QLTokens kept_;

  public:
    const QLTokens& toks;
    long long pos = 0;

    const QLTok* peek() const;
    bool atEnd() const { return pos < 0 || pos >= static_cast<long long>(toks.size()); }
    // Steps over the next token when it equals `t`.
    bool accept(const QLTok& t);
    bool acceptSym(std::string_view s) { return acceptText(QLTok::Kind::sym, s); }
    bool acceptWord(std::string_view w) { return acceptText(QLTok::Kind::word, w); }

  private:
    // As accept with a token of that kind and text, without building one (parsing asks often).
    bool acceptText(QLTok::Kind kind, std::string_view text);
};

struct QLStmt {
    long long line = 0; // 0 for a direct command
    QLTokens toks;
};

struct QLForLoop {
    std::string name;
    double end = 0;
    double step = 1;
    std::size_t body = 0;
    long long line = 0;
    bool inlineLoop = false; // no NEXT follows: the body is the rest of the FOR's line
};

struct QLRepeat {
    std::string name;
    std::size_t body = 0;
};

// The newest REPeat entry of that name.
std::optional<std::size_t> qlFindRepeat(const std::vector<QLRepeat>& stack, std::string_view name);

class QLBasic {
  public:
    // Expressions nest at most this deep ("error in expression"), IF statements inside IF at
    // most this deep ("bad line"), runs inside runs at most kMaxRunDepth ("out of memory").
    static constexpr int kMaxExprDepth = 200;
    static constexpr int kMaxRunDepth = 64;
    // Keys kept while a program runs.
    static constexpr std::size_t kTypeAheadLimit = 128;
    // PAUSE waits at most this long (fiftieths of a second are converted first).
    static constexpr double kMaxPauseSeconds = 3600;

    explicit QLBasic(QLBasicPort& port);

    // The stored program (line number to normalised text) and the variables.
    std::map<long long, std::string> program;
    std::map<std::string, QLValue> vars;

    // A typed line without a number.
    void runDirect(std::string_view text);
    // The stored program from the first line at or above `from`; 0 also clears the variables.
    void runProgram(long long from);
    // A numbered or direct line as the editor enters it: stores, deletes or runs it; errors
    // are printed in #0, stopProgram is ignored, exits pass on.
    void enterLine(std::string_view line);
    // Prints a text and a new line in #0.
    void report(std::string_view text);

    // Expressions (the parser stands on the first token of the expression).
    QLValue evalExpr(QLParser& p);
    double num(const QLValue& v);
    QLWindow& window(long long channel);
    QLWindow& channel(QLParser& p, int defaultChannel);

    // One statement; throws QLSignal.
    void execStmt(const QLTokens& toks, long long line);

    // State of the runner, visible for tests.
    bool inProgram() const { return inProgram_; }
    std::size_t forDepth() const { return forStack_.size(); }

  private:
    friend struct QLStatementTable;
    // The ladder.
    QLValue andExpr(QLParser& p);
    QLValue notExpr(QLParser& p);
    QLValue compareExpr(QLParser& p);
    QLValue concatExpr(QLParser& p);
    QLValue addExpr(QLParser& p);
    QLValue termExpr(QLParser& p);
    QLValue powerExpr(QLParser& p);
    QLValue unaryExpr(QLParser& p);
    QLValue primary(QLParser& p);
    QLValue argument(QLParser& p);
    QLValue rnd(QLParser& p);
    std::string dateText();
    double evalNum(QLParser& p) { return num(evalExpr(p)); }

    // The runner.
    // From `start` on; with stopEndsThem (a program's run) stopProgram ends them quietly, else
    // it passes on.
    void runStatements(std::vector<QLStmt> stmts, std::size_t start, bool stopEndsThem = false);
    void paceCheck();
    void pace(int nominalMs);
    void nextLoop(const std::string& name);
    void goTo(long long line);
    std::optional<std::size_t> findLoopEnd(const std::string& name, std::size_t from) const;
    std::optional<std::size_t> findRepeatEnd(const std::string& name, std::size_t from) const;
    void stFor(QLParser& p, long long line);
    void stIf(QLParser& p, long long line);
    void stEnd(QLParser& p);
    void stExit(QLParser& p);
    void stRepeat(QLParser& p);
    void stGo(QLParser& p, bool oneWord);
    void stRun(QLParser& p);
    void assign(const std::string& name, QLParser& p);

    // The statements.
    void stPrint(QLParser& p);
    void stLine(QLParser& p);
    void stPoint(QLParser& p);
    void stCircle(QLParser& p);
    void stAt(QLParser& p);
    void stColour(QLParser& p, bool paper);
    void stFill(QLParser& p);
    void stPause(double fiftieths);
    void stBeep(QLParser& p);
    void stList(QLParser& p);
    void stCartridge(std::string_view keyword, QLParser& p);
    void stBoot(QLParser& p);
    std::optional<std::string> fileArgument(QLParser& p);
    void require(QLParser& p, std::string_view sym);
    long long wholeNumber(double v, std::string_view message);

    QLBasicPort& port_;
    std::vector<QLStmt> runStmts_;
    std::size_t pc_ = 0;
    std::vector<QLForLoop> forStack_;
    std::vector<QLRepeat> repStack_;
    bool inProgram_ = false;
    bool jumped_ = false;
    Clock::Nanos lastPace_{};
    int statementsSinceTurn_ = 0;
    int exprDepth_ = 0;
    int ifDepth_ = 0;
    int runDepth_ = 0;
};
