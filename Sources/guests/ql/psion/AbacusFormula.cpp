// SPDX-License-Identifier: GPL-2.0-or-later
#include "AbacusFormula.hpp"

#include "PsionText.hpp"
#include "Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Evaluates sheet formulas in two ways that share one grammar. The text is normalised, then
// FormulaReader walks it and hands each piece to a sink: DirectSink computes at once, while
// CompileSink emits postfix steps that Impl::run later executes on a stack. References and ranges
// lead back into the evaluator one depth further, so a cycle ends in the error value, a NaN, at
// kAbMaxDepth. The two paths agree bit for bit because they share arith, RangeFold and canonical
// and visit ranges in the same order; change one path and the other must follow. A work budget
// bounds both.
constexpr double kError = std::numeric_limits<double>::quiet_NaN();

using psion::isAsciiDigit;
using psion::isLetter;
using psion::isNumeric;
using psion::isSpace;
using psion::upper;

// Capitals, every blank removed: the form a formula is read in.
std::string normalise(std::string_view text) {
    // Blanks vanish even inside a number or a name, so "1 2 + a 1" is read as "12+A1".
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isSpace(c)) continue;
        out.push_back(static_cast<char>(upper(c)));
    }
    return out;
}

// Arithmetic can yield NaNs that differ in sign or payload, for instance after a negation. Folding
// them into the one kError pattern lets results be compared bit by bit. Infinities pass through
// unchanged.
double canonical(double v) {
    return std::isnan(v) ? kError : v;
}

// A run of digits and points as a decimal number; nothing unless it has one digit or more
// and at most one point (so "5." and ".5" read, "." and "1.2.3" do not).
std::optional<double> readDecimal(std::string_view run) {
    // The caller gathers the run with isNumeric, which need not match isAsciiDigit; a character
    // that only the former accepts makes the whole number unreadable here.
    int digits = 0, points = 0;
    for (unsigned char c : run) {
        if (c == '.')
            ++points;
        else if (isAsciiDigit(c))
            ++digits;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    return Text::readReal(run);
}

enum class RangeFunc : std::uint8_t { sum, ave, max, min, count };

// The match is exact and in capitals, which holds because formulas are normalised before they are
// read.
std::optional<RangeFunc> rangeFunc(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        RangeFunc func;
    } table[] = {{"SUM", RangeFunc::sum},
                 {"AVE", RangeFunc::ave},
                 {"MAX", RangeFunc::max},
                 {"MIN", RangeFunc::min},
                 {"COUNT", RangeFunc::count}};
    for (const auto& entry : table)
        if (entry.name == name) return entry.func;
    return std::nullopt;
}

// Collects range values in visiting order.
struct RangeFold {
    RangeFunc func;
    // Running sum for sum and ave, best value so far for max and min; count leaves it alone.
    double acc = 0;
    long long n = 0;
    // For max and min the first value is taken as it is, so MAX over -5 and -3 gives -3 and not
    // the initial 0. Comparisons with NaN are false: an error value met first stays, one met later
    // is passed over. The result thus depends on the visiting order, which both evaluators must
    // keep the same.
    void add(double v) {
        switch (func) {
        case RangeFunc::sum:
        case RangeFunc::ave:
            acc += v;
            break;
        case RangeFunc::max:
            if (n == 0 || v > acc) acc = v;
            break;
        case RangeFunc::min:
            if (n == 0 || v < acc) acc = v;
            break;
        case RangeFunc::count:
            break;
        }
        ++n;
    }
    double result() const {
        // A range without numbers gives 0 for each function, which also keeps AVE from dividing 0
        // by 0.
        if (n == 0) return 0;
        if (func == RangeFunc::ave) return acc / static_cast<double>(n);
        if (func == RangeFunc::count) return static_cast<double>(n);
        return acc;
    }
};

// The grammar, shared by both evaluators: `Sink` decides what a parsed piece becomes (a
// value at once, or a node of a compiled formula). A syntax error stops the reading; since
// the error value spreads through every operator, the whole formula is then the error value.
template <class Sink> class FormulaReader {
  public:
    using V = typename Sink::Value;
    // Only a view of the text is kept, so the normalised string must outlive the reader.
    FormulaReader(std::string_view s, Sink& sink) : s_(s), sink_(sink) {}

    // The formula's piece, or nothing on a syntax error or characters left over.
    std::optional<V> whole() {
        // Leftover characters count as an error: in "2)3" the expression ends after the 2, the
        // position is 1 of 3, and nothing is returned.
        V v = expr();
        if (failed_ || pos_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    bool more() const { return pos_ < s_.size(); }
    unsigned char cur() const { return static_cast<unsigned char>(s_[pos_]); }
    // The returned V{} is only a placeholder; callers must look at failed_ before they use a piece
    // or pass it to the sink.
    V fail() {
        failed_ = true;
        return V{};
    }

    // The loop makes the operators group from the left: 8-3-2 is (8-3)-2, which is 3.
    V expr() {
        V v = term();
        while (!failed_ && more() && (cur() == '+' || cur() == '-')) {
            const char op = static_cast<char>(cur());
            ++pos_;
            V t = term();
            // Leaving before the sink is called keeps a placeholder operand out of the
            // calculation.
            if (failed_) break;
            v = sink_.binary(op, v, t);
        }
        return v;
    }
    // Called for each operand of expr, so products bind tighter than sums: 2+3*4 hands the sink
    // 3*4 first and gives 14.
    V term() {
        V v = primary();
        while (!failed_ && more() && (cur() == '*' || cur() == '/')) {
            const char op = static_cast<char>(cur());
            ++pos_;
            V p = primary();
            if (failed_) break;
            v = sink_.binary(op, v, p);
        }
        return v;
    }
    V primary() {
        // One step is charged for each primary, before anything is read. With the direct sink a
        // spent budget therefore ends the reading just like a syntax error.
        if (!sink_.step() || !more()) return fail();
        const unsigned char c = cur();
        if (c == '(') {
            // Level 200 is still accepted, level 201 fails. The count goes down again on closing,
            // so "(1)+(2)" never gets past 1; after a failure it no longer matters.
            if (++nesting_ > kAbMaxNesting) return fail();
            ++pos_;
            V v = expr();
            if (failed_ || !more() || cur() != ')') return fail();
            ++pos_;
            --nesting_;
            return v;
        }
        // The sign takes just the next primary, so -2*3 is (-2)*3, and both 2*-3 and --2 are
        // readable. Signs share the nesting count because each one recurses. There is no leading
        // plus: "+5" falls through to the failure at the end.
        if (c == '-') {
            if (++nesting_ > kAbMaxNesting) return fail();
            ++pos_;
            V v = primary();
            if (failed_) return v;
            --nesting_;
            return sink_.negate(v);
        }
        if (isNumeric(c) || c == '.') {
            const std::size_t start = pos_;
            // Points are gathered without counting them, so "1.2.3" reaches readDecimal as one run
            // and is refused as a whole.
            while (more() && (isNumeric(cur()) || cur() == '.'))
                ++pos_;
            auto number = readDecimal(s_.substr(start, pos_ - start));
            if (!number) return fail();
            return sink_.number(*number);
        }
        if (isLetter(c)) {
            const std::size_t start = pos_;
            std::size_t end = pos_;
            while (end < s_.size() && isLetter(static_cast<unsigned char>(s_[end])))
                ++end;
            const auto func = rangeFunc(s_.substr(start, end - start));
            // A name is a function only with a parenthesis right behind it; otherwise the same
            // letters are tried as the start of a cell reference. The argument must be two corners
            // with a colon, so SUM(A1) is an error.
            if (end < s_.size() && s_[end] == '(' && func) {
                pos_ = end + 1;
                auto from = reference();
                if (!from || !more() || cur() != ':') return fail();
                ++pos_;
                auto to = reference();
                if (!to || !more() || cur() != ')') return fail();
                ++pos_;
                return sink_.range(*func, *from, *to);
            }
            auto ref = reference();
            if (!ref) return fail();
            return sink_.ref(*ref);
        }
        return fail();
    }
    // Letters, then the digits after them, naming a cell; the position moves only past a good one.
    std::optional<AbRef> reference() {
        // Only letters followed directly by digits are cut out. abParseRef would also accept
        // "B+7", but here the plus has to stay an operator, so that A1+B7 reads as a sum.
        std::size_t end = pos_;
        while (end < s_.size() && isLetter(static_cast<unsigned char>(s_[end])))
            ++end;
        while (end < s_.size() && isNumeric(static_cast<unsigned char>(s_[end])))
            ++end;
        auto ref = abParseRef(s_.substr(pos_, end - pos_));
        if (ref) pos_ = end;
        return ref;
    }

    std::string_view s_;
    Sink& sink_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
    bool failed_ = false;
};

double divide(double a, double b) {
    // Division by zero, negative zero included, gives the error value instead of an infinity.
    return b == 0 ? kError : a / b;
}
double arith(char op, double a, double b) {
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    default:
        return divide(a, b);
    }
}

// Evaluates while reading, as the language is defined.
struct DirectSink {
    using Value = double;
    const QLSheet& sheet;
    // Depth of the formula being read; cells it refers to are evaluated one deeper.
    int depth;
    AbWorkBudget& budget;

    bool step() { return budget.take(); }
    double binary(char op, double a, double b) { return arith(op, a, b); }
    double negate(double v) { return -v; }
    double number(double v) { return v; }
    // An empty or text cell counts as 0 in arithmetic, whereas a range skips it. abValue adds the
    // one to the depth, so it is passed on unchanged.
    double ref(AbRef r) { return abValue(sheet, abCellName(r), depth, &budget).value_or(0.0); }
    double range(RangeFunc func, AbRef a, AbRef b) {
        RangeFold fold{func};
        // The corners may come in either order: SUM(B3:A1) covers the same cells as SUM(A1:B3).
        const int c0 = std::min(a.col, b.col), c1 = std::max(a.col, b.col);
        const int r0 = std::min(a.row, b.row), r1 = std::max(a.row, b.row);
        for (int c = c0; c <= c1; ++c) {
            for (int r = r0; r <= r1; ++r) {
                // Empty cells are charged too, since a large range costs time even where it holds
                // nothing.
                if (!budget.take()) return kError;
                auto it = sheet.find(abCellName(c, r));
                if (it == sheet.end()) continue;
                if (it->second.kind == QLCell::Kind::num)
                    fold.add(it->second.num);
                else if (it->second.kind == QLCell::Kind::formula)
                    fold.add(abEval(sheet, it->second.text, depth + 1, &budget));
            }
        }
        return fold.result();
    }
};

} // namespace

std::string abColName(int index) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // A negative index is treated as column A. From 26 on, the first letter counts full alphabets:
    // 63/26-1 is 1, B, and 63%26 is 11, L, giving BL.
    if (index < 0) index = 0;
    if (index < 26) return std::string(1, alphabet[index]);
    std::string out;
    out.push_back(alphabet[(index / 26 - 1) % 26]);
    out.push_back(alphabet[index % 26]);
    return out;
}

std::string abCellName(int col, int row) {
    return abColName(col) + std::to_string(row);
}
std::string abCellName(AbRef ref) {
    return abCellName(ref.col, ref.row);
}

std::optional<AbRef> abParseRef(std::string_view text) {
    std::string s;
    for (unsigned char c : text) {
        if (isSpace(c)) continue;
        s.push_back(static_cast<char>(upper(c)));
    }
    std::size_t n = 0;
    while (n < s.size() && s[n] >= 'A' && s[n] <= 'Z')
        ++n;
    // One or two letters are required, with at least one character behind them.
    if (n < 1 || n > 2 || n >= s.size()) return std::nullopt;
    int column = 0;
    // Letters count from 1, so BL is 2*26+12 = 64, which is index 63 and the last column; BM gives
    // 65 and is refused.
    for (std::size_t i = 0; i < n; ++i)
        column = column * 26 + (s[i] - 'A' + 1);
    if (column - 1 > kAbColumns - 1) return std::nullopt;
    std::size_t i = n;
    if (s[i] == '+' || s[i] == '-') ++i;
    if (i >= s.size()) return std::nullopt;
    long long row = 0;
    for (; i < s.size(); ++i) {
        if (!isAsciiDigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        row = row * 10 + (s[i] - '0');
        // Holding the row at 256 keeps a long string of digits from overflowing while the rest is
        // still checked.
        if (row > kAbRows) {
            // Larger rows only grow; read on only to refuse what is not a number at all.
            row = kAbRows + 1;
        }
    }
    if (s[n] == '-') return std::nullopt; // no negative row, and -0 is 0
    if (row < 1 || row > kAbRows) return std::nullopt;
    return AbRef{column - 1, static_cast<int>(row)};
}

std::optional<double> abValue(const QLSheet& sheet, const std::string& name, int depth,
                              AbWorkBudget* budget) {
    // The name is looked up exactly as given; "b3" does not find the entry "B3".
    auto it = sheet.find(name);
    if (it == sheet.end()) return std::nullopt;
    switch (it->second.kind) {
    case QLCell::Kind::text:
        return std::nullopt;
    case QLCell::Kind::num:
        return it->second.num;
    case QLCell::Kind::formula:
        break;
    }
    // This budget covers the call and everything it reaches, because its address is handed down
    // through the nested evaluations.
    AbWorkBudget local{kAbDefaultBudget};
    return abEval(sheet, it->second.text, depth + 1, budget ? budget : &local);
}

double abEval(const QLSheet& sheet, std::string_view formula, int depth, AbWorkBudget* budget) {
    // This ends cycles: a cell A1 holding "A1" is entered at depths 1 to 19, then depth 20 gives
    // the error value, which travels back up.
    if (depth >= kAbMaxDepth) return kError;
    AbWorkBudget local{kAbDefaultBudget};
    AbWorkBudget& work = budget ? *budget : local;
    if (work.spent()) return kError;
    const std::string s = normalise(formula);
    DirectSink sink{sheet, depth, work};
    FormulaReader<DirectSink> reader(s, sink);
    auto v = reader.whole();
    // The budget is checked again because a MAX or MIN can pass over the NaN of a nested formula
    // that ran out, leaving a plausible but incomplete number.
    if (!v || work.spent()) return kError;
    return canonical(*v);
}

std::string abFormat(std::optional<double> value) {
    if (!value) return {};
    const double v = *value;
    if (!std::isfinite(v)) return "ERROR";
    // Whole numbers below 1e9 in size appear without decimals, and the limit keeps the cast in
    // range. 3 gives "3", while 2.5 goes on to two decimals.
    if (std::round(v) == v && std::fabs(v) < 1e9) return std::to_string(static_cast<long long>(v));
    return Text::fixed(v, 2);
}

// ---- The memoised evaluator ----

namespace {

// One step of a formula read once, in postfix order: a long formula is run without recursion.
struct Op {
    enum class Kind : std::uint8_t { number, neg, binary, ref, range };
    Kind kind = Kind::number;
    char binop = '+';
    RangeFunc func = RangeFunc::sum;
    double value = 0;
    // A ref uses only from; a range uses both, already ordered from the smallest to the largest
    // column and row.
    AbRef from, to;
};

// An unreadable formula has no steps and is the error value.
struct Program {
    std::vector<Op> ops;
    bool ok = false;
};

// The reader calls binary and negate after their operands, so appending alone yields postfix
// order: 2+3*4 becomes 2, 3, 4, *, +.
struct CompileSink {
    using Value = int; // the reader's pieces are only emitted, never looked at
    std::vector<Op>& ops;
    // Compiling is free of charge; run charges for each step when it executes. Compiled steps
    // include operators, so the two evaluators count work differently.
    bool step() { return true; }
    int add(Op op) {
        ops.push_back(op);
        return 0;
    }
    int binary(char c, int, int) {
        Op op;
        op.kind = Op::Kind::binary;
        op.binop = c;
        return add(op);
    }
    int negate(int) {
        Op op;
        op.kind = Op::Kind::neg;
        return add(op);
    }
    int number(double v) {
        Op op;
        op.value = v;
        return add(op);
    }
    int ref(AbRef r) {
        Op op;
        op.kind = Op::Kind::ref;
        op.from = r;
        return add(op);
    }
    int range(RangeFunc func, AbRef a, AbRef b) {
        Op op;
        op.kind = Op::Kind::range;
        op.func = func;
        // Sorting the corners here lets rangeAt simply count upwards.
        op.from = {std::min(a.col, b.col), std::min(a.row, b.row)};
        op.to = {std::max(a.col, b.col), std::max(a.row, b.row)};
        return add(op);
    }
};

// The program holds no view into the text, so the normalised string may go once reading ends.
// Steps emitted before a syntax error are dropped.
Program compile(std::string_view formula) {
    Program p;
    const std::string s = normalise(formula);
    CompileSink sink{p.ops};
    FormulaReader<CompileSink> reader(s, sink);
    p.ok = reader.whole().has_value();
    if (!p.ok) p.ops.clear();
    return p;
}

constexpr int cellIndex(int col, int row) {
    // Columns lie one after another: B3 is 1*255+2 = 257. Leaving out unused columns at the right
    // therefore does not shift any other index.
    return col * kAbRows + (row - 1);
}

} // namespace

struct AbacusEvaluator::Impl {
    // The grid points into this map, so the sheet must outlive the evaluator and its entries must
    // not be removed meanwhile.
    const QLSheet& sheet;
    AbWorkBudget budget;
    long long start;
    // Once set it stays set, and take charges nothing further.
    bool exhausted = false;
    // Only as many columns as the sheet uses: an index past the end is an empty cell.
    std::vector<const QLCell*> grid;
    // Formula cells only: their slot, their program once read, their value per depth.
    std::vector<int> slotOf;
    // Empty until a formula is first needed, so cells that are never asked for are never compiled.
    std::vector<std::optional<Program>> programs;
    std::vector<double> memo;
    std::vector<bool> known;

    Impl(const QLSheet& s, long long b) : sheet(s), budget{b}, start(b) {
        int columns = 0;
        for (const auto& entry : sheet)
            if (auto ref = abParseRef(entry.first)) columns = std::max(columns, ref->col + 1);
        grid.assign(static_cast<std::size_t>(columns) * kAbRows, nullptr);
        slotOf.assign(grid.size(), -1);
        for (const auto& [name, cell] : sheet) {
            auto ref = abParseRef(name);
            // A name not written the usual way is never reached by a reference.
            if (!ref || abCellName(*ref) != name) continue;
            const int i = cellIndex(ref->col, ref->row);
            grid[i] = &cell;
            if (cell.kind == QLCell::Kind::formula) {
                slotOf[i] = static_cast<int>(programs.size());
                programs.emplace_back();
            }
        }
        // One entry for each formula cell and depth, because the depth limit can make the same
        // cell differ: near the limit its references may already be errors.
        memo.assign(programs.size() * kAbMaxDepth, 0.0);
        known.assign(programs.size() * kAbMaxDepth, false);
    }

    bool take(long long n = 1) {
        if (exhausted) return false;
        if (!budget.take(n)) exhausted = true;
        return !exhausted;
    }

    // A formula cell's value at the depth its formula is evaluated at.
    double formulaAt(int index, int depth) {
        if (depth >= kAbMaxDepth) return kError;
        const int slot = slotOf[index];
        // Slot 2 at depth 3 is entry 2*20+3 = 43.
        const std::size_t key = static_cast<std::size_t>(slot) * kAbMaxDepth + depth;
        if (known[key]) return memo[key];
        // This reference stays valid through the recursion below, since programs does not grow
        // after construction.
        auto& program = programs[slot];
        if (!program) program = compile(grid[index]->text);
        // The entry is marked known only afterwards. A cycle that returns to this cell arrives at
        // a greater depth and so uses another entry, until the limit stops it.
        const double v = run(*program, depth);
        memo[key] = v;
        known[key] = true;
        return v;
    }

    const QLCell* cellPtr(int index) const {
        return static_cast<std::size_t>(index) < grid.size() ? grid[static_cast<std::size_t>(index)]
                                                             : nullptr;
    }

    // Gives what DirectSink::ref gives: 0 for empty or text, and a formula one depth further.
    double cellAt(int index, int depth) {
        const QLCell* cell = cellPtr(index);
        if (!cell || cell->kind == QLCell::Kind::text) return 0;
        if (cell->kind == QLCell::Kind::num) return cell->num;
        return formulaAt(index, depth + 1);
    }

    double rangeAt(const Op& op, int depth) {
        RangeFold fold{op.func};
        const int rows = op.to.row - op.from.row + 1;
        for (int c = op.from.col; c <= op.to.col; ++c) {
            // A whole column is charged before it is visited, which adds up to the same total as
            // one per cell.
            if (!take(rows)) return kError;
            for (int r = op.from.row; r <= op.to.row; ++r) {
                const int index = cellIndex(c, r);
                const QLCell* cell = cellPtr(index);
                if (!cell) continue;
                if (cell->kind == QLCell::Kind::num)
                    fold.add(cell->num);
                else if (cell->kind == QLCell::Kind::formula)
                    fold.add(formulaAt(index, depth + 1));
                // A nested formula may have used up the budget; the fold would then be incomplete.
                if (exhausted) return kError;
            }
        }
        return fold.result();
    }

    // A readable program leaves exactly one value, and each operator finds its operands on the
    // stack, so back() is never called on an empty one. For 2+3*4 the stack goes 2; 2 3; 2 3 4; 2
    // 12; 14.
    double run(const Program& p, int depth) {
        if (!p.ok || exhausted) return kError;
        std::vector<double> stack;
        stack.reserve(8);
        for (const Op& op : p.ops) {
            if (!take()) return kError;
            switch (op.kind) {
            case Op::Kind::number:
                stack.push_back(op.value);
                break;
            case Op::Kind::neg:
                stack.back() = -stack.back();
                break;
            case Op::Kind::binary: {
                // The right operand was pushed last, so it comes off first; the order matters for
                // minus and division.
                const double b = stack.back();
                stack.pop_back();
                stack.back() = arith(op.binop, stack.back(), b);
                break;
            }
            case Op::Kind::ref:
                stack.push_back(cellAt(cellIndex(op.from.col, op.from.row), depth));
                break;
            case Op::Kind::range:
                stack.push_back(rangeAt(op, depth));
                break;
            }
            if (exhausted) return kError;
        }
        return canonical(stack.back());
    }
};

AbacusEvaluator::AbacusEvaluator(const QLSheet& sheet, long long budget)
    : impl_(std::make_unique<Impl>(sheet, budget)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
AbacusEvaluator::~AbacusEvaluator() = default;

std::optional<double> AbacusEvaluator::value(AbRef ref) {
    // Without this check a row past the end would land in the next column: A256 has index 255, the
    // same as B1.
    if (ref.col < 0 || ref.col >= kAbColumns || ref.row < 1 || ref.row > kAbRows) return std::nullopt;
    const int index = cellIndex(ref.col, ref.row);
    const QLCell* cell = impl_->cellPtr(index);
    if (!cell || cell->kind == QLCell::Kind::text) return std::nullopt;
    if (cell->kind == QLCell::Kind::num) return cell->num;
    // Depth 1 matches abValue called with 0, which evaluates a formula at depth + 1.
    return impl_->formulaAt(index, 1);
}

std::optional<double> AbacusEvaluator::value(const std::string& name) {
    auto ref = abParseRef(name);
    // Only names in the usual spelling are in the grid. Others, such as "B07", are looked up as
    // plain keys, as abValue does; their formula is compiled on each call, though the cells it
    // refers to still use the memo.
    if (ref && abCellName(*ref) == name) return value(*ref);
    auto it = impl_->sheet.find(name);
    if (it == impl_->sheet.end() || it->second.kind == QLCell::Kind::text) return std::nullopt;
    if (it->second.kind == QLCell::Kind::num) return it->second.num;
    return impl_->run(compile(it->second.text), 1);
}

long long AbacusEvaluator::workDone() const {
    // A column charge can push the budget well below zero: from 10 with 3 left, taking 255 leaves
    // -252, and the difference of 262 is capped at 10.
    return std::min(impl_->start, impl_->start - impl_->budget.left);
}
bool AbacusEvaluator::exhausted() const {
    return impl_->exhausted;
}
