// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "FakePsionHost.hpp"
#include "ql/psion/EaselData.hpp"
#include "ql/psion/EaselProgram.hpp"

namespace {

using Values = std::vector<std::optional<double>>;

// Feeds key presses to the chart program's key handler and checks what they leave in the document,
// the prompt, the message and the status lines. The fixture holds one fake host and one state,
// built anew for each test, and its helpers all end in the single-key call that passes both to the
// handler. Within a test nothing is reset between steps, so later checks rest on the crosswire,
// sets and file name that earlier entries left. The closing tests need no fixture: they check the
// format mapping and the axis scale as plain functions of a number.
class EaselProgramTest : public ::testing::Test {
  protected:
    FakePsionHost host;
    EaselState state;

    // Passes on the handler's result, which is true when the program is to be left: ENTER at the
    // Quit prompt gives true, a stray letter there false.
    bool press(DOSKey k) { return easelKey(host, state, k); }
    bool press(char c) { return press(key(c)); }
    bool press(DOSExtendedKey k) { return press(key(k)); }
    void type(std::string_view text) {
        for (char c : text)
            press(c);
    }
    // Where a prompt opens with a suggested text, the first typed character replaces it, so the
    // text given here is the whole answer.
    void enter(std::string_view text) {
        type(text);
        press(DOSKey::enter());
    }
    // With no letters this only opens the menu; with two, as in "cf", the second answers the
    // prompt opened by the first.
    void command(std::string_view letters) {
        press(DOSExtendedKey::f3);
        type(letters);
    }
    // Replaces the document alone: crosswire, file name and input mode stay as the test left them.
    void loadDemo() { state.doc = qlProductionChart(); }
    // The name must exist, since the lookup is dereferenced unchecked. The reference points into
    // the document, so take it afresh after an entry that may add a set.
    const QLEaselSet& set(std::string_view name) { return state.doc.sets[*state.doc.findSet(name)]; }
};

TEST_F(EaselProgramTest, TheStartDocument) {
    const QLEaselDoc& doc = state.doc;
    EXPECT_EQ(doc.title, "");
    EXPECT_EQ(doc.labels, EaselTexts::months());
    ASSERT_EQ(doc.sets.size(), 1u);
    // Twelve empty optionals: the points are absent, which is not the same as zero.
    EXPECT_EQ(doc.sets[0], (QLEaselSet{"figures", Values(12), 4, false}));
    EXPECT_EQ(doc.format, 0);
    EXPECT_EQ(state.cross, 0);
    EXPECT_FALSE(state.showCross);
}

TEST_F(EaselProgramTest, ANumberSetsThePointAndMovesOn) {
    enter("5");
    EXPECT_EQ(state.doc.sets[0].values[0], 5.0);
    EXPECT_EQ(state.cross, 1);
    EXPECT_TRUE(state.showCross);
    // At the last of twelve points there is nowhere to move on to, so the crosswire stays and the
    // next number overwrites the same point.
    state.cross = 11;
    enter(" 1.5e3 ");
    EXPECT_EQ(state.doc.sets[0].values[11], 1500.0);
    EXPECT_EQ(state.cross, 11);
    enter(".5");
    EXPECT_EQ(state.doc.sets[0].values[11], 0.5);
}

TEST_F(EaselProgramTest, EntriesThatDoNotRead) {
    // The first character chooses the reader: "-inf" and ".nan" start like numbers and fail as
    // such, while "x" goes to the formula reader. "1e999" has the form of a number but is too
    // large for a double.
    const std::pair<const char*, const char*> cases[] = {
        {"-", "Not a number"},
        {"x", "Formula not understood"},
        {"1.2.3", "Not a number"},
        {"-inf", "Not a number"},
        {"1e999", "Not a number"},
        {".nan", "Not a number"},
        {"+5", "Formula not understood"}, // only a digit, a point or a hyphen starts a number
    };
    for (auto [typed, message] : cases) {
        enter(typed);
        EXPECT_EQ(state.ui.message, message) << typed;
        EXPECT_EQ(state.doc.sets[0].values[0], std::nullopt) << typed;
        EXPECT_EQ(state.cross, 0);
        EXPECT_EQ(state.ui.mode, PsMode::idle());
        // Neighbouring cases expect the same message, so a leftover one could let the next round
        // pass wrongly.
        press(DOSExtendedKey::up); // the next idle key clears the message
        EXPECT_EQ(state.ui.message, "");
    }
}

TEST_F(EaselProgramTest, BackspaceLeavesAnEmptiedNumberButNotATitle) {
    press('7');
    // Deleting the only digit closes the number entry, whereas the title prompt below stays open
    // when there is nothing left to delete.
    press(DOSKey::backspace());
    EXPECT_EQ(state.ui.mode, PsMode::idle());
    press('"');
    EXPECT_EQ(state.ui.mode, PsMode::input("text> \""));
    press(DOSKey::backspace());
    EXPECT_EQ(state.ui.mode, PsMode::input("text> \""));
    enter("  My chart ");
    EXPECT_EQ(state.doc.title, "  My chart "); // as typed
}

TEST_F(EaselProgramTest, Formulas) {
    loadDemo();
    // January's sales are 42 and its costs 31, hence 73. The new set also becomes the current one.
    enter("total = sales + costs");
    const QLEaselSet& total = set("total");
    EXPECT_EQ(total.colour, 4); // three sets before it
    EXPECT_FALSE(total.isLine);
    EXPECT_EQ(total.values[0], 73.0);
    EXPECT_EQ(total.values[1], 79.0);
    EXPECT_EQ(total.values[2], 86.0);
    EXPECT_EQ(state.doc.current, 3);

    // Names match whatever their case, so this overwrites the existing set in place: still four
    // sets, 42 * 2 = 84, and the current index goes back to 0.
    enter("SALES=sales*2");
    EXPECT_EQ(state.doc.sets.size(), 4u);
    EXPECT_EQ(set("sales").values[0], 84.0);
    EXPECT_EQ(state.doc.current, 0);

    // Dividing by zero is no error: the set is made, with every point absent.
    enter("a = sales / 0");
    EXPECT_EQ(set("a").values, Values(12));
    // The colour follows from the number of sets already there: three before gave 4, four give 2,
    // and five give 7 for the next set.
    EXPECT_EQ(set("a").colour, 2);
    EXPECT_EQ(state.ui.message, "");

    // A leading equals sign is accepted, and so is a minus straight after an operator: (11 - 1) *
    // -2 = -20.
    enter("=b=(profits - 1) * -2");
    EXPECT_EQ(set("b").values[0], -20.0);
    EXPECT_EQ(set("b").colour, 7);
}

TEST_F(EaselProgramTest, FormulasThatDoNotReadChangeNothing) {
    loadDemo();
    // A full copy, so that a set half made before the error was noticed, or a changed value, would
    // show up below.
    const QLEaselDoc before = state.doc;
    // Exponents are not part of the formula syntax: "a = 1e5" is refused here although 1.5e3 is
    // fine as a typed point. The other cases cover unknown names, unbalanced brackets, missing
    // operands and bad target names.
    for (const char* formula :
         {"a = nosuch + 1", "a = (sales", "a = sales +", "a", "= sales", "a b = 1", "a = 1.2.3", "a = sales)",
          "a == sales", "a = 1e5", "a = sales * 1e308 * 10", "a-b = 1", "a = ,"}) {
        enter(formula);
        EXPECT_EQ(state.ui.message, "Formula not understood") << formula;
        EXPECT_EQ(state.doc, before) << formula;
    }
}

TEST_F(EaselProgramTest, AbsentPointsStayAbsentThroughAFormula) {
    loadDemo();
    state.cross = 2;
    // F4 removes the point under the crosswire, here March and then June.
    press(DOSExtendedKey::f4);
    state.cross = 5;
    press(DOSExtendedKey::f4);
    EXPECT_EQ(set("sales").values[2], std::nullopt);
    // One absent operand makes the result absent. Costs has all its points, so the gaps at 2 and 5
    // come from sales alone.
    enter("up = sales * 1.1 + 0 * costs");
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(set("up").values[i].has_value(), i != 2 && i != 5) << i;
    EXPECT_DOUBLE_EQ(*set("up").values[0], 42 * 1.1);
    // A set may be computed from itself, and its gaps survive that too.
    enter("sales = sales * 1.1");
    EXPECT_EQ(set("sales").values[2], std::nullopt);
    EXPECT_DOUBLE_EQ(*set("sales").values[1], 46 * 1.1);
}

TEST_F(EaselProgramTest, DeeplyNestedFormulasAreRefusedNotOverflowed) {
    // Nesting this deep has to be refused by a limit, because a reader that calls itself for each
    // bracket would run out of stack.
    enter("a = " + std::string(100000, '(') + "1" + std::string(100000, ')'));
    EXPECT_EQ(state.ui.message, "Formula not understood");
    // A chain of minus signs nests just as brackets do and needs the same limit.
    enter("a = " + std::string(100000, '-') + "1");
    EXPECT_EQ(state.ui.message, "Formula not understood");
    // A hundred levels still read, so the limit must not be set below that.
    enter("a = " + std::string(100, '(') + "1" + std::string(100, ')'));
    EXPECT_EQ(state.ui.message, "");
}

TEST_F(EaselProgramTest, TheCrosswireAndNewPoints) {
    // Already at the first point, the key moves nothing but still makes the crosswire visible.
    press(DOSExtendedKey::left);
    EXPECT_EQ(state.cross, 0);
    EXPECT_TRUE(state.showCross);
    // More presses than there are points: the crosswire stops at index 11 and does not wrap.
    for (int i = 0; i < 20; ++i)
        press(DOSExtendedKey::right);
    EXPECT_EQ(state.cross, 11);
    press(DOSKey::tab());
    EXPECT_EQ(state.cross, 0);
    state.cross = 11;
    loadDemo();
    // F5 inserts after the crosswire: from 11 the new point is index 12, the thirteenth. The
    // labels and every set must grow together, with an empty label and absent values.
    press(DOSExtendedKey::f5);
    EXPECT_EQ(state.doc.labels.size(), 13u);
    EXPECT_EQ(state.doc.labels.back(), "");
    for (const auto& s : state.doc.sets)
        EXPECT_EQ(s.values.back(), std::nullopt);
    EXPECT_EQ(state.cross, 12);
    state.cross = 0;
    // From 0 the new point lands at index 1, so February's label and its sales of 46 shift to
    // index 2 and the crosswire follows to 1.
    press(DOSExtendedKey::f5);
    EXPECT_EQ(state.doc.labels[1], "");
    EXPECT_EQ(state.doc.labels[2], "Feb");
    EXPECT_EQ(set("sales").values[2], 46.0);
    EXPECT_EQ(state.cross, 1);
}

TEST_F(EaselProgramTest, FormatAnswers) {
    // Unlike a number typed at the chart, a format may carry a plus sign.
    const std::pair<const char*, int> good[] = {{"+3", 3}, {" 7 ", 7}, {"0", 0}};
    for (auto [answer, format] : good) {
        command("cf");
        EXPECT_EQ(state.ui.mode, PsMode::asking(PsAsk::format, "format> "));
        enter(answer);
        EXPECT_EQ(state.doc.format, format) << answer;
        EXPECT_EQ(state.ui.message, "");
    }
    // The last good answer left 0, so a known other value shows that refused answers change
    // nothing.
    state.doc.format = 1;
    // 8 is the first value past the range, "2.0" is not a whole number in form, and the last one
    // exceeds any integer type in common use.
    for (const char* answer : {"8", "-1", "2.0", "", "x", "99999999999999999999"}) {
        command("CF");
        // Without this the empty answer would accept the suggested format instead of being
        // refused.
        press(DOSKey::backspace()); // the suggestion goes at once
        enter(answer);
        EXPECT_EQ(state.ui.message, "Formats are 0 to 7") << answer;
        EXPECT_EQ(state.doc.format, 1);
    }
}

TEST_F(EaselProgramTest, TitleAndOtherChangeLetters) {
    state.doc.title = "Old";
    command("ct");
    EXPECT_EQ(psInputText(state.ui), "text> Old");
    enter(" New ");
    EXPECT_EQ(state.doc.title, " New ");
    command("c");
    EXPECT_EQ(psInputText(state.ui), "COMMAND Change: Format or Text");
    press('x');
    EXPECT_EQ(state.ui.message, "Not available in this version");
    command("c");
    // The key ends the Change prompt without a message and is not taken as a call for help either.
    press(DOSExtendedKey::f1); // no character: nothing
    EXPECT_EQ(state.ui.mode, PsMode::idle());
    EXPECT_TRUE(host.helpShown.empty());
}

TEST_F(EaselProgramTest, LoadAndSave) {
    command("s");
    EXPECT_EQ(psInputText(state.ui), "file> chart2_grf");
    press(DOSKey::escape());
    command("l");
    EXPECT_EQ(psInputText(state.ui), "file> chart_grf");
    press(DOSKey::backspace());
    // The name is trimmed, put in lower case and given the chart ending, which makes it chart_grf.
    enter(" Chart ");
    EXPECT_EQ(host.whirrs, std::vector<int>{1500});
    EXPECT_EQ(state.doc, qlProductionChart());
    EXPECT_EQ(state.ui.file, "chart_grf");
    EXPECT_FALSE(state.showCross);
    command("s");
    // After a load, saving suggests the loaded file's name instead of the default chart2_grf.
    EXPECT_EQ(psInputText(state.ui), "file> chart_grf");
    press(DOSKey::escape());

    command("l");
    enter("accounts");
    EXPECT_EQ(state.ui.message, "File not found: accounts_grf");
    command("l");
    // Another program's ending is not recognised, so the chart ending is added behind it.
    enter("accounts_aba"); // an Abacus sheet is no chart
    EXPECT_EQ(state.ui.message, "File not found: accounts_aba_grf");

    // Changes the chart first, so the saved content can be told from the one loaded.
    enter("x = sales");
    command("s");
    enter("mine");
    ASSERT_TRUE(host.cart.findFile("mine_grf"));
    EXPECT_EQ(host.cart.files.back().content, QLCartContent::easel(state.doc));
    EXPECT_EQ(host.cart.free, 93);
    EXPECT_EQ(state.ui.file, "mine_grf");

    // One sector fewer than a new file needs. The failed save must also leave the current file
    // name alone.
    host.cart.free = 2;
    command("s");
    enter("other");
    EXPECT_EQ(state.ui.message, "Drive full");
    EXPECT_EQ(state.ui.file, "mine_grf");
}

TEST_F(EaselProgramTest, NewDataAndView) {
    command("n");
    // The suggested name counts the sets: one exists, so the next is data2.
    EXPECT_EQ(psInputText(state.ui), "name> data2");
    press(DOSKey::enter());
    EXPECT_EQ(state.doc.sets.size(), 2u);
    EXPECT_EQ(state.doc.currentSet(), (QLEaselSet{"data2", Values(12), 2, false}));
    loadDemo();
    command("n");
    press(DOSKey::backspace());
    // Trimmed and compared without case, this is the existing sales set, so it is selected and no
    // duplicate is made.
    enter(" Sales ");
    EXPECT_EQ(state.doc.sets.size(), 3u);
    EXPECT_EQ(state.doc.current, 0);
    command("n");
    press(DOSKey::backspace());
    // A name of blanks only adds nothing.
    enter("   ");
    EXPECT_EQ(state.doc.sets.size(), 3u);

    command("v");
    EXPECT_EQ(psInputText(state.ui), "view> sales");
    enter("COSTS");
    EXPECT_EQ(state.doc.current, 2);
    command("v");
    // The message shows the name trimmed but in the case typed.
    enter("Nothing ");
    EXPECT_EQ(state.ui.message, "No figures called Nothing");
    EXPECT_EQ(state.doc.current, 2);
}

TEST_F(EaselProgramTest, ZapQuitPrintAndTheRest) {
    loadDemo();
    // File name and crosswire get values unlike those of a fresh start, so that the reset after
    // Zap is visible.
    state.ui.file = "chart_grf";
    state.cross = 4;
    state.showCross = true;
    command("z");
    EXPECT_EQ(psInputText(state.ui), "Zap: ENTER clears the graph, ESC cancels");
    press(DOSKey::escape());
    EXPECT_EQ(state.doc, qlProductionChart());
    command("Z");
    press(DOSKey::enter());
    EXPECT_EQ(state.doc, easelStartDoc());
    EXPECT_EQ(state.cross, 0);
    // Zap moves the crosswire to the first point but does not hide it.
    EXPECT_TRUE(state.showCross);
    EXPECT_EQ(state.ui.file, "");
    EXPECT_EQ(easelStatus(state).second, "Mode: View Data          Memory used: 23%          ");

    command("p");
    EXPECT_EQ(state.ui.message, "Print: the printer is not responding");
    for (const char* letter : {"d", "E", "k", "o", "r", "h", "1"}) {
        command(letter);
        EXPECT_EQ(state.ui.message, "Not available in this version") << letter;
    }
    command("");
    press(DOSExtendedKey::f1);
    press(DOSExtendedKey::f1);
    EXPECT_EQ(host.helpShown.size(), 2u);
    EXPECT_EQ(host.helpShown[0], EaselTexts::help());
    press(DOSExtendedKey::f2);
    EXPECT_FALSE(state.ui.showControl);

    command("q");
    EXPECT_EQ(psInputText(state.ui), "Quit: ENTER leaves Easel, ESC stays");
    // Any other key at the Quit prompt does not leave, so the command is given again before ENTER.
    EXPECT_FALSE(press('q'));
    command("Q");
    EXPECT_TRUE(press(DOSKey::enter()));
}

TEST_F(EaselProgramTest, StatusLines) {
    loadDemo();
    state.ui.file = "chart_grf";
    EXPECT_EQ(easelStatus(state).first, "Format 1     Figures: sales     Style: bar 0");
    EXPECT_EQ(easelStatus(state).second, "Mode: View Data          Memory used: 23%          chart_grf");
    // This set is drawn as a line by its own flag, even in a bar format.
    state.doc.current = 1;
    EXPECT_EQ(easelStatus(state).first, "Format 1     Figures: profits     Style: line");
    state.doc.current = 0;
    // The format decides before the set's flag: 3 and 6 make sales a line and 7 a pie, while 5
    // leaves it a bar.
    const std::pair<int, const char*> styles[] = {
        {0, "bar 0"}, {3, "line"}, {6, "line"}, {7, "pie"}, {5, "bar 0"}};
    for (auto [format, style] : styles) {
        state.doc.format = format;
        EXPECT_EQ(easelStatus(state).first,
                  "Format " + std::to_string(format) + "     Figures: sales     Style: " + style);
    }
    press('4');
    EXPECT_EQ(easelStatus(state).second.substr(0, 16), "Mode: Enter Data");
    press(DOSKey::escape());
    // The empty string stands for the bare menu; the prompts opened from it count as command mode
    // too.
    for (const char* opened : {"", "c", "z", "l"}) {
        command(opened);
        EXPECT_EQ(easelStatus(state).second.substr(0, 13), "Mode: Command") << opened;
        press(DOSKey::escape());
    }
}

TEST(EaselChartKind, FormatsMapToFiveCharts) {
    // Formats 4 to 6 repeat the kinds of 1 to 3, and values outside 0 to 7 are clamped to the
    // nearest end.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 1},
                                         {5, 2},  {6, 3}, {7, 7}, {8, 7}, {99, 7}};
    for (auto [format, kind] : cases)
        EXPECT_EQ(easelChartKind(format), kind) << format;
}

TEST(EaselScale, NiceSteps) {
    const struct {
        double x, top, step;
    } cases[] = {
        {76, 80, 10},  {9, 10, 2}, {100, 100, 20}, {123, 140, 20}, {1.6, 1.6, 0.2},
        {1.7, 2, 0.5}, {0, 10, 1}, {-4, 10, 1},    {10, 10, 2},    {0.03, 0.03, 0.005},
    };
    for (const auto& c : cases) {
        const auto [top, step] = niceScale(c.x);
        EXPECT_NEAR(top, c.top, 1e-9 * c.top) << c.x;
        EXPECT_NEAR(step, c.step, 1e-9 * c.step) << c.x;
    }
}

TEST(EaselScale, OnlyNothingAboveZeroGetsTheFixedScale) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN fails every comparison, so it needs to end up with the negative values and zero rather
    // than in the logarithmic range.
    for (double x : {std::nan(""), -inf, -1e300, 0.0})
        EXPECT_EQ(niceScale(x), (std::pair<double, double>(10, 1))) << x;
    const struct {
        double x, top, step;
    } beyond[] = {
        {2e300, 2e300, 5e299},
        {1e301, 1e301, 2e300},
        {3e-301, 3e-301, 5e-302},
        {1e-310, 1e-310, 2e-311},
    };
    for (const auto& c : beyond) {
        const auto [top, step] = niceScale(c.x);
        EXPECT_NEAR(top, c.top, 1e-9 * c.top) << c.x;
        EXPECT_NEAR(step, c.step, 1e-6 * c.step) << c.x;
    }
    // A stack's total that overflowed scales as the largest double.
    EXPECT_EQ(niceScale(inf).first, std::numeric_limits<double>::max());
}

TEST(EaselScale, EveryScaleIsFiniteAndAtMostEightSteps) {
    // A fixed seed keeps the values the same on each run, so a failure can be repeated.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> exponent(-300, 300), mantissa(1, 10);
    for (int i = 0; i < 20000; ++i) {
        // Drawing the exponent evenly spreads the values over all magnitudes; drawing x itself
        // evenly would give almost only huge ones.
        const double x = mantissa(rng) * std::pow(10.0, exponent(rng));
        const auto [top, step] = niceScale(x);
        ASSERT_TRUE(std::isfinite(top) && std::isfinite(step) && step > 0) << x;
        // Towards the ends of the double range this loop asks only for finite values and a
        // positive step; the second loop checks the bounds there.
        if (x > 1e300 || x < 1e-300) continue;
        // The top may fall short of x by rounding only, or the tallest bar would stick out of the
        // chart.
        ASSERT_GE(top, x * (1 - 1e-12)) << x;
        ASSERT_LE(top / step, 8 + 1e-9) << x;
    }
    // The same over every double above zero, subnormals and the largest included.
    std::uniform_int_distribution<std::uint64_t> bits(1, 0x7FEF'FFFF'FFFF'FFFF);
    for (int i = 0; i < 20000; ++i) {
        // Bit patterns from 1 up to the largest finite double leave out zero, infinity, NaN and
        // negative numbers, and reach every exponent about equally often.
        const double x = std::bit_cast<double>(bits(rng));
        const auto [top, step] = niceScale(x);
        ASSERT_TRUE(std::isfinite(top) && std::isfinite(step) && step > 0) << x;
        ASSERT_GE(top, x * (1 - 1e-12)) << x;
        ASSERT_LE(top / step, x < 1e-300 ? 9 : 8 + 1e-9) << x; // subnormal steps round
    }
}

} // namespace
