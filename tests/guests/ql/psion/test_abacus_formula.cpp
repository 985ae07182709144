// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ql/psion/AbacusData.hpp"
#include "ql/psion/AbacusFormula.hpp"
#include "ql/psion/AbacusFuzz.hpp"

namespace {

// Checks how a sheet's cell names, formulas and values are read and shown. A cell can be evaluated
// in two ways: abValue works out what it needs anew, while AbacusEvaluator remembers the values of
// one sheet by cell and depth, and the two have to agree, errors included. Both give an error when
// references nest too deeply or when their work budget runs out, so cycles and huge ranges come to
// an end. Results are compared as the text that abFormat makes, where ERROR stands for NaN or an
// infinity; the random sheets compare the values bit by bit.
std::string shown(const QLSheet& sheet, std::string_view formula) {
    return abFormat(abEval(sheet, formula, 1));
}

// Columns count from 0 and run A to Z, then AA onwards. BL is the last of 64: B is the second
// letter, so 2 * 26 + 11 = 63.
TEST(AbacusNames, ColumnLetters) {
    const std::pair<int, const char*> cases[] = {{0, "A"},   {25, "Z"},  {26, "AA"},
                                                 {51, "AZ"}, {52, "BA"}, {63, "BL"}};
    for (auto [i, name] : cases)
        EXPECT_EQ(abColName(i), name) << i;
}

// Blanks, letter case, leading zeros and a plus sign before the row are accepted; a minus is not.
// The sheet ends at BL255, so BM1, A0 and A256 give no reference, and neither does a row number
// too large for an integer. The literal "\xC9" is split from its "1" because a hex escape would
// take the digit as well.
TEST(AbacusNames, References) {
    struct Case {
        const char* text;
        std::optional<AbRef> ref;
    } cases[] = {
        {" g 3 ", AbRef{6, 3}},
        {"BL255", AbRef{63, 255}},
        {"b7", AbRef{1, 7}},
        {"B 7", AbRef{1, 7}},
        {"B07", AbRef{1, 7}},
        {"B+7", AbRef{1, 7}},
        {"a1", AbRef{0, 1}},
        {"BM1", std::nullopt},
        {"A0", std::nullopt},
        {"A256", std::nullopt},
        {"AB", std::nullopt},
        {"ABC1", std::nullopt},
        {"A", std::nullopt},
        {"1A", std::nullopt},
        {"B-7", std::nullopt},
        {"B-0", std::nullopt},
        {"B+", std::nullopt},
        {"\xC9"
         "1",
         std::nullopt},
        {"A99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(abParseRef(c.text), c.ref) << c.text;
}

// A whole number is shown without decimals below 1e9 and with two from there on, so 999999999 and
// 1e9 look different. Minus zero shows as 0, a missing value as an empty text.
TEST(AbacusFormat, ShownTexts) {
    const std::pair<std::optional<double>, const char*> cases[] = {
        {4200.0, "4200"},           {1100.5, "1100.50"},  {1e9, "1000000000.00"},
        {-0.25, "-0.25"},           {-0.0, "0"},          {-7.0, "-7"},
        {999999999.0, "999999999"}, {std::nullopt, ""},   {std::nan(""), "ERROR"},
        {INFINITY, "ERROR"},        {-INFINITY, "ERROR"}, {2.5, "2.50"},
        {-3.14159, "-3.14"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(abFormat(v), text);
}

// Formulas typed on the demonstration sheet and what the grid shows for them.
TEST(AbacusFormulas, OnTheAccountsSheet) {
    const QLSheet& sheet = qlAccountsSheet();
    // Operators of one rank group from the left: B3-B4-B5 is 4200 - 3100 - 1100 = 0, where
    // grouping from the right would give 2200. Blanks are dropped before reading, so "3 4" is 34.
    // A range may name its corners in any order: g4:b3 adds both rows, 30250 + 20950 = 51200.
    // COUNT(A1:G5) finds 18 numbers, six columns times three rows, and skips the labels.
    const std::pair<const char*, const char*> cases[] = {
        {"B3-B4", "1100"},
        {"b3 - b4", "1100"},
        {"(B3-B4)/B4*100", "35.48"},
        {"B3/0", "ERROR"},
        {"B3/(B4-B4)", "ERROR"},
        {"2*-3", "-6"},
        {"--2", "2"},
        {"+5", "ERROR"},
        {"3 4", "34"},
        {"A1+5", "5"},   // a label counts as 0
        {"H200*2", "0"}, // so does an empty cell
        {"SUM(B3:G3)", "30250"},
        {"sum(G3:B3)", "30250"},
        {"sum(g4:b3)", "51200"},
        {"SUM(B3)", "ERROR"},
        {"SUM(B3:G3", "ERROR"},
        {"FOO(B3:G3)", "ERROR"},
        {"SUMX", "ERROR"},
        {"AVE(A3:B5)", "2800"}, // three values and three labels: divided by 3
        {"AVE(A3:A5)", "0"},
        {"ave(b5:g5)", "1550"},
        {"MAX(B3:G3)", "6100"},
        {"MIN(B4:G4)", "3100"},
        {"MAX(B5:G5)", "2200"},
        {"COUNT(A1:G5)", "18"},
        {"COUNT(A1:A5)", "0"},
        {"B7", "30250"},
        {"B07+B 8", "51200"},
        {"B+7", "ERROR"}, // a reference in a formula is letters then digits
        {"1E5", "ERROR"},
        {".5*2", "1"},
        {"5.+1", "6"},
        {".", "ERROR"},
        {"1.2.3", "ERROR"},
        {"((B3))", "4200"},
        {"(B3", "ERROR"},
        {"B3)", "ERROR"},
        {"", "ERROR"},
        {"B3,B4", "ERROR"},
        {"B3**2", "ERROR"},
        {"BM1", "ERROR"},
        {"B3-B4-B5", "0"},
        {"B3/B4/2", "0.68"},
        {"1/3*3", "1"},
        {"B3\xB2", "ERROR"}, // a superscript two is numeric but no digit
        {"\xE9"
         "3",
         "ERROR"},
        {"b3\xA0+1", "4201"}, // a no-break space is a blank
    };
    for (auto [formula, text] : cases)
        EXPECT_EQ(shown(sheet, formula), text) << formula;
}

TEST(AbacusFormulas, DemonstrationValues) {
    const QLSheet& sheet = qlAccountsSheet();
    EXPECT_EQ(sheet.size(), 37u);
    const std::pair<const char*, const char*> cells[] = {
        {"B5", "1100"}, {"C5", "1350"},  {"D5", "1550"},  {"E5", "1400"}, {"F5", "1700"},
        {"G5", "2200"}, {"B7", "30250"}, {"B8", "20950"}, {"B9", "9300"}, {"B10", "1550"},
        {"A1", ""},     {"B3", "4200"},  {"H9", ""},
    };
    AbacusEvaluator evaluator(sheet);
    for (auto [name, text] : cells) {
        // A label and an empty cell have no value and show nothing, though both count as 0 inside
        // a formula.
        EXPECT_EQ(abFormat(abValue(sheet, name, 0)), text) << name;
        EXPECT_EQ(abFormat(evaluator.value(std::string(name))), text) << name;
    }
}

TEST(AbacusFormulas, CyclesAreErrors) {
    QLSheet sheet = qlAccountsSheet();
    sheet["A1"] = QLCell::makeFormula("A1+1");
    sheet["B7"] = QLCell::makeFormula("SUM(B3:B7)");
    sheet["C7"] = QLCell::makeFormula("D7");
    sheet["D7"] = QLCell::makeFormula("C7*2");
    AbacusEvaluator evaluator(sheet);
    for (const char* name : {"A1", "B7", "C7", "D7"}) {
        EXPECT_EQ(abFormat(abValue(sheet, name, 0)), "ERROR") << name;
        EXPECT_EQ(abFormat(evaluator.value(std::string(name))), "ERROR") << name;
    }
    // After four failed cells the same evaluator still gives B8, so an error is not carried over
    // to cells outside the cycles.
    EXPECT_EQ(abFormat(evaluator.value(std::string("B8"))), "20950");
}

// A1 = A2, A2 = A3, ... ending at a number.
QLSheet chain(int formulas) {
    QLSheet sheet;
    // For chain(19), A1 to A19 are formulas and A20 holds 42. abCellName takes the column from 0
    // but the row from 1.
    for (int i = 1; i <= formulas; ++i)
        sheet[abCellName(0, i)] = QLCell::makeFormula(abCellName(0, i + 1));
    sheet[abCellName(0, formulas + 1)] = QLCell::makeNum(42);
    return sheet;
}

TEST(AbacusFormulas, NineteenFormulasDeepEvaluate) {
    const QLSheet sheet = chain(19);
    AbacusEvaluator evaluator(sheet);
    EXPECT_EQ(abFormat(abValue(sheet, "A1", 0)), "42");
    EXPECT_EQ(abFormat(evaluator.value(std::string("A1"))), "42");
}

TEST(AbacusFormulas, TwentyFormulasDeepAreAnError) {
    const QLSheet sheet = chain(20);
    AbacusEvaluator evaluator(sheet);
    EXPECT_EQ(abFormat(abValue(sheet, "A1", 0)), "ERROR");
    EXPECT_EQ(abFormat(abValue(sheet, "A2", 0)), "42");
    EXPECT_EQ(abFormat(evaluator.value(std::string("A1"))), "ERROR");
    EXPECT_EQ(abFormat(evaluator.value(std::string("A2"))), "42");
    // Asked the other way round, the remembered values must not leak between depths.
    AbacusEvaluator fresh(sheet);
    EXPECT_EQ(abFormat(fresh.value(std::string("A2"))), "42");
    // A2 was just found as 42 when asked for directly, but here it is reached one level down,
    // where the depth limit makes it an error. Keeping values by cell alone would give 42.
    EXPECT_EQ(abFormat(fresh.value(std::string("A1"))), "ERROR");
}

TEST(AbacusFormulas, RangesCountOneLevelDeeper) {
    // A1 = SUM over a chain's cell: the range adds a level just as a reference does.
    QLSheet sheet = chain(19);
    // Without A1 there are 18 formulas, A2 to A19, left above the number. C1 makes 19 and still
    // works; D1 makes 20 and fails.
    sheet.erase("A1");
    sheet["C1"] = QLCell::makeFormula("SUM(A2:A2)");
    EXPECT_EQ(abFormat(abValue(sheet, "C1", 0)), "42");
    sheet["D1"] = QLCell::makeFormula("C1");
    EXPECT_EQ(abFormat(abValue(sheet, "D1", 0)), "ERROR");
    AbacusEvaluator evaluator(sheet);
    EXPECT_EQ(abFormat(evaluator.value(std::string("C1"))), "42");
    EXPECT_EQ(abFormat(evaluator.value(std::string("D1"))), "ERROR");
}

TEST(AbacusFormulas, MaxAndMinPassOverLaterErrors) {
    QLSheet sheet;
    sheet["A1"] = QLCell::makeNum(3);
    sheet["A2"] = QLCell::makeFormula("1/0");
    sheet["A3"] = QLCell::makeNum(9);
    sheet["B1"] = QLCell::makeFormula("1/0");
    sheet["B2"] = QLCell::makeNum(5);
    AbacusEvaluator evaluator(sheet);
    // SUM and AVE pass an error on, and COUNT counts the cell in error. MAX and MIN skip errors
    // after the first value, but an error that comes first stays, as in B1:B2. B1:A3 covers the
    // same cells as A1:B3 and is read from A1, so it starts with the 3 there and gives 9.
    const std::pair<const char*, const char*> cases[] = {
        {"MAX(A1:A3)", "9"},     {"MIN(A1:A3)", "3"},   {"SUM(A1:A3)", "ERROR"},
        {"AVE(A1:A3)", "ERROR"}, {"COUNT(A1:A3)", "3"}, {"MAX(B1:B2)", "ERROR"},
        {"MIN(B1:B2)", "ERROR"}, {"MAX(A1:B3)", "9"},   {"MAX(B1:A3)", "9"},
    };
    for (auto [formula, text] : cases)
        EXPECT_EQ(shown(sheet, formula), text) << formula;
}

// Two cells that each add up the whole sheet, themselves included: read directly this is
// 2^19 passes over 16,320 cells.
TEST(AbacusBudget, TwoWholeSheetSumsAnswerQuickly) {
    QLSheet sheet;
    sheet["A1"] = QLCell::makeFormula("sum(a1:bl255)");
    sheet["B1"] = QLCell::makeFormula("sum(a1:bl255)");
    sheet["C1"] = QLCell::makeNum(5);
    AbacusEvaluator evaluator(sheet);
    EXPECT_EQ(abFormat(evaluator.value(std::string("A1"))), "ERROR");
    EXPECT_EQ(abFormat(evaluator.value(std::string("B1"))), "ERROR");
    // Each cell once per depth: well inside the budget, so nothing else is cut short.
    EXPECT_FALSE(evaluator.exhausted());
    // Two summing cells, 20 depths and the 64 * 255 = 16,320 cells of the sheet, with a little to
    // spare: 653,800 steps.
    EXPECT_LT(evaluator.workDone(), 2 * 20 * 16320 + 1000);
    EXPECT_EQ(abFormat(evaluator.value(std::string("C1"))), "5");

    AbWorkBudget budget{500'000};
    EXPECT_EQ(abFormat(abValue(sheet, "A1", 0, &budget)), "ERROR");
    EXPECT_TRUE(budget.spent());
}

TEST(AbacusBudget, ASheetFullOfWholeSheetSumsRunsOutAndShowsErrors) {
    QLSheet sheet;
    // 400 formulas that each read the whole sheet are too much even when values are remembered:
    // 400 * 20 * 16,320 is over 130 million steps.
    for (int c = 0; c < 20; ++c)
        for (int r = 1; r <= 20; ++r)
            sheet[abCellName(c, r)] = QLCell::makeFormula("SUM(A1:BL255)+1");
    AbacusEvaluator evaluator(sheet);
    // Cells asked for after the budget is gone must show an error too rather than start working
    // again.
    for (int c = 0; c < 8; ++c)
        for (int r = 1; r <= 15; ++r)
            EXPECT_EQ(abFormat(evaluator.value(AbRef{c, r})), "ERROR");
    EXPECT_TRUE(evaluator.exhausted());
    EXPECT_LE(evaluator.workDone(), kAbDefaultBudget);
}

TEST(AbacusBudget, OrdinarySheetsStayWellInside) {
    QLSheet sheet = qlAccountsSheet();
    // A full column of running totals.
    for (int r = 12; r <= 255; ++r)
        sheet[abCellName(2, r)] = QLCell::makeFormula("SUM(B3:G4)+C" + std::to_string(r - 1));
    // The number that ends the chain: C12 is 51200 + 1, and C30, the nineteenth formula, is 19 *
    // 51200 + 1 = 972801.
    sheet["C11"] = QLCell::makeNum(1);
    AbacusEvaluator evaluator(sheet);
    EXPECT_EQ(abFormat(evaluator.value(std::string("C12"))), "51201");
    EXPECT_EQ(abFormat(evaluator.value(std::string("C30"))), "972801"); // 19 formulas deep
    EXPECT_EQ(abFormat(evaluator.value(std::string("C31"))), "ERROR");
    // Shows that C31 failed through its depth of 20 formulas and not through the budget.
    EXPECT_FALSE(evaluator.exhausted());
}

TEST(AbacusFormulas, LongFormulasNeitherOverflowNorStall) {
    std::string sum = "1";
    for (int i = 0; i < 100000; ++i)
        sum += "+1";
    // A long row of additions does not nest, so it meets no limit, whereas the 100,000 brackets or
    // minus signs below do. That limit lies above 150.
    EXPECT_EQ(shown({}, sum), "100001");
    QLSheet sheet;
    sheet["A1"] = QLCell::makeFormula(sum);
    AbacusEvaluator evaluator(sheet);
    EXPECT_EQ(abFormat(evaluator.value(std::string("A1"))), "100001");

    std::string nested(100000, '(');
    nested += "1";
    nested += std::string(100000, ')');
    EXPECT_EQ(shown({}, nested), "ERROR");
    EXPECT_EQ(shown({}, std::string(100000, '-') + "1"), "ERROR");
    const std::string fine = std::string(150, '(') + "2" + std::string(150, ')');
    EXPECT_EQ(shown({}, fine), "2");
    EXPECT_EQ(shown({}, std::string(150, '-') + "2"), "2");
}

// ---- The memoised evaluator against the direct reading ----

class RandomSheets {
  public:
    explicit RandomSheets(unsigned seed) : rng_(seed) {}

    QLSheet sheet() {
        QLSheet s;
        for (int c = 0; c < 4; ++c) {
            for (int r = 1; r <= 4; ++r) {
                const int kind = pick(0, 9);
                const std::string name = abCellName(c, r);
                if (kind <= 2) continue;
                if (kind == 3)
                    s[name] = QLCell::makeText("t");
                else if (kind <= 5)
                    s[name] = QLCell::makeNum(number());
                else
                    s[name] = QLCell::makeFormula(formula(3));
            }
        }
        return s;
    }

    std::string formula(int depth) {
        // At depth 0 only kinds 0 to 3 can come up, and these do not call formula again, so the
        // recursion ends.
        const int k = pick(0, depth > 0 ? 9 : 3);
        switch (k) {
        case 0:
            return ref();
        case 1: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", std::fabs(number()));
            return buf;
        }
        case 2:
            return pick(0, 1) ? ref() : "0";
        case 3:
            return pick(0, 20) == 0 ? "1.2.3" : "2";
        case 4:
        case 5: {
            static const char ops[] = "+-*/";
            return formula(depth - 1) + ops[pick(0, 3)] + formula(depth - 1);
        }
        case 6:
            return "(" + formula(depth - 1) + ")";
        case 7:
            return "-" + formula(depth - 1);
        case 8: {
            static const char* funcs[] = {"sum", "AVE", "max", "MIN", "count"};
            return std::string(funcs[pick(0, 4)]) + "(" + ref() + ":" + ref() + ")";
        }
        default:
            return pick(0, 1) ? formula(depth - 1) + " " : "+" + formula(depth - 1);
        }
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double number() {
        // Values at the edges of double: 1e308 overflows when multiplied by 7, 1e-320 is below the
        // normal range, -0.0 keeps a sign and 0.1 is inexact, so a change in the order of
        // additions can show.
        static const double values[] = {0, 1, -1, 2.5, 1e308, -0.0, 3, 7, 0.1, 1e-320};
        return values[pick(0, 9)];
    }
    // Reaches one column and one row past the 4 by 4 cells that sheet fills, so some references
    // meet empty cells.
    std::string ref() { return abCellName(pick(0, 4), pick(1, 5)); }
    std::mt19937 rng_;
};

bool sameBits(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // With == two NaN errors would differ and 0 would equal -0.0; comparing the bytes avoids both.
    return std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

TEST(AbacusEvaluatorProperty, EqualsTheDirectReadingOnRandomSmallSheets) {
    RandomSheets random(2024);
    int compared = 0, skipped = 0;
    for (int n = 0; n < 300; ++n) {
        const QLSheet sheet = random.sheet();
        AbacusEvaluator evaluator(sheet);
        for (int c = 0; c < 5; ++c) {
            for (int r = 1; r <= 5; ++r) {
                const std::string name = abCellName(c, r);
                // A new budget for each cell, so that one costly cell does not cause the next to
                // be skipped. A direct reading cut short by it ends in an error that says nothing
                // about the evaluator.
                AbWorkBudget budget{50'000};
                const auto direct = abValue(sheet, name, 0, &budget);
                if (budget.spent()) {
                    ++skipped;
                    continue;
                }
                const auto memoised = evaluator.value(AbRef{c, r});
                ASSERT_TRUE(sameBits(direct, memoised))
                    << name << ": " << abFormat(direct) << " against " << abFormat(memoised);
                ++compared;
            }
        }
        ASSERT_FALSE(evaluator.exhausted());
    }
    // 300 sheets of 25 cells make 7500; more than 6750 must have been compared, or the test would
    // pass on too little.
    EXPECT_GT(compared, 9 * (compared + skipped) / 10) << skipped << " skipped";
}

TEST(AbacusEvaluatorProperty, RandomBytesNeverCrashAndBothReadingsAgree) {
    std::mt19937 rng(99);
    static const char alphabet[] = "()+-*/:.0123456789ABCDsumavecontxi \xB2\xE9\xA0,";
    for (int n = 0; n < 3000; ++n) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rng() % 80));
        // Odd rounds use arbitrary bytes, even rounds characters that occur in formulas, which get
        // further into the reader. The - 1 leaves out the literal's closing zero.
        for (auto& b : bytes)
            b = n % 2 ? static_cast<std::uint8_t>(rng())
                      : static_cast<std::uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]);
        ASSERT_TRUE(abFuzzFormula(bytes.data(), bytes.size())) << n;
    }
}

} // namespace
