// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Abacus cells and formulas: naming, references, the formula language and the shown text of a
// value. Pure computation on a sheet; texts are Latin-1, one byte per character.
//
// Two evaluators give the same values bit for bit: `abEval` / `abValue` read a formula as they
// evaluate it, exactly as the language is defined, and `AbacusEvaluator` compiles each formula
// once and remembers each cell's value per depth, so a display costs each cell once. Both stop
// at a work budget and answer the error value then, so a sheet of cycles through large ranges
// cannot stall the machine.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The content of one cell.
struct QLCell {
    enum class Kind : std::uint8_t { text, num, formula };
    Kind kind = Kind::text;
    std::string text; // the label, or the formula as stored
    double num = 0;

    static QLCell makeText(std::string t) { return {Kind::text, std::move(t), 0}; }
    static QLCell makeNum(double v) { return {Kind::num, {}, v}; }
    static QLCell makeFormula(std::string f) { return {Kind::formula, std::move(f), 0}; }
    bool operator==(const QLCell& o) const {
        if (kind != o.kind) return false;
        if (kind == Kind::num) return num == o.num || (num != num && o.num != o.num);
        return text == o.text;
    }
};

// Cell name (such as "B3") to content; a name without an entry is an empty cell.
using QLSheet = std::map<std::string, QLCell>;

struct AbRef {
    int col = 0; // 0 to 63, A to BL
    int row = 1; // 1 to 255
    bool operator==(const AbRef&) const = default;
};

inline constexpr int kAbColumns = 64;
inline constexpr int kAbRows = 255;
// A formula evaluated at this depth or deeper gives the error value.
inline constexpr int kAbMaxDepth = 20;
// Parentheses and signs nested deeper than this inside one formula give the error value, so a
// long formula cannot exhaust the stack.
inline constexpr int kAbMaxNesting = 200;

// The column letters: 0 A, 25 Z, 26 AA, 63 BL (the rule holds up to 701, ZZ).
std::string abColName(int index);
std::string abCellName(int col, int row);
std::string abCellName(AbRef ref);
// A cell name in any case with blanks anywhere ("g 3", "B07", "B+7"), or nothing.
std::optional<AbRef> abParseRef(std::string_view text);

// Work left for one evaluation; every step of a formula and every cell of a range costs one.
struct AbWorkBudget {
    long long left = 0;
    bool spent() const { return left < 0; }
    bool take(long long n = 1) {
        left -= n;
        return left >= 0;
    }
};
inline constexpr long long kAbDefaultBudget = 4'000'000;

// The cell's value at `depth`: nothing for an empty or text cell, a formula evaluated at
// depth + 1. Without a budget the default one applies to this call.
std::optional<double> abValue(const QLSheet& sheet, const std::string& name, int depth,
                              AbWorkBudget* budget = nullptr);
// The formula's value at `depth`; NaN is the error value.
double abEval(const QLSheet& sheet, std::string_view formula, int depth, AbWorkBudget* budget = nullptr);

// "ERROR", an integer, or two decimals; nothing gives the empty text.
std::string abFormat(std::optional<double> value);

// The values of one display of a sheet. Keep it no longer than the sheet it reads.
class AbacusEvaluator {
  public:
    explicit AbacusEvaluator(const QLSheet& sheet, long long budget = kAbDefaultBudget);
    ~AbacusEvaluator();
    AbacusEvaluator(const AbacusEvaluator&) = delete;
    AbacusEvaluator& operator=(const AbacusEvaluator&) = delete;

    // As abValue(sheet, name, 0).
    std::optional<double> value(const std::string& name);
    std::optional<double> value(AbRef ref);
    // The steps taken so far, and whether the budget ran out (everything after shows ERROR).
    long long workDone() const;
    bool exhausted() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
