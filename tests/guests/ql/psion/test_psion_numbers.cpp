// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "FakePsionHost.hpp"
#include "GermanLocale.hpp"
#include "ql/psion/AbacusData.hpp"
#include "ql/psion/AbacusProgram.hpp"
#include "ql/psion/EaselData.hpp"
#include "ql/psion/EaselProgram.hpp"
#include "ql/psion/PsionText.hpp"

namespace {

// The decimal forms are the shared reader's; the Psion programs also take hexadecimal ones.
TEST(PsionNumbers, WholeTextsReadAsTheCConversionDoes) {
    // The power after p is binary, so "-0x1p-2" is -(1 * 2^-2) = -0.25, and ".8" in hexadecimal is
    // 8/16 = 0.5. Numbers beyond the range of a double still count as read, giving infinity or
    // zero, while std::nullopt stands for a text refused as a whole: no digit after the prefix, a
    // sign behind it, a leading blank or a decimal comma.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.50", 12.5},        {"-1e999", -INFINITY},   {"0x1A", 26.0},       {"-0x1p-2", -0.25},
        {"+0X.8", 0.5},         {"0x1p99999", INFINITY}, {"0x1p-99999", 0.0},  {"0x", std::nullopt},
        {"0x-1", std::nullopt}, {"0xg", std::nullopt},   {" 1", std::nullopt}, {"12,5", std::nullopt},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(psion::readNumber(text), value) << text;
}

class PsionUnderGermanLocale : public ::testing::Test {
  protected:
    void SetUp() override { SKIP_WITHOUT_GERMAN_LOCALE(locale); }
    GermanLocale locale;
    FakePsionHost host;
};

// Each row builds on the ones above it: A1 is 12.5, A2 is 1.5 * 12.5 = 18.75, and A3 is (12.5 +
// 18.75) / 7 = 4.464..., shown as 4.46. The order of the cases therefore matters.
TEST_F(PsionUnderGermanLocale, AbacusReadsAndShowsPointDecimals) {
    AbacusState state;
    const struct {
        const char* typed;
        QLCell cell;
        const char* shown;
    } cases[] = {
        {"12.50", QLCell::makeNum(12.5), "12.50"},
        {"1.5*a1", QLCell::makeFormula("1.5*a1"), "18.75"},
        {"sum(a1:a2)/7", QLCell::makeFormula("sum(a1:a2)/7"), "4.46"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        state.row = static_cast<int>(i) + 1;
        typeInto([&](DOSKey k) { abacusKey(host, state, k); }, cases[i].typed);
        abacusKey(host, state, DOSKey::enter());
        const std::string name = "A" + std::to_string(i + 1);
        // This has to stop the test on failure, because at() below throws for a missing cell.
        ASSERT_EQ(state.cells.count(name), 1u) << cases[i].typed;
        EXPECT_EQ(state.cells.at(name), cases[i].cell) << cases[i].typed;
        AbacusEvaluator values(state.cells);
        EXPECT_EQ(abFormat(values.value(name)), cases[i].shown) << cases[i].typed;
    }
    AbacusEvaluator values(state.cells);
    // The cursor row is still 3 from the last pass of the loop, hence A3.
    EXPECT_EQ(abacusStatus(state, values).first, "A3  sum(a1:a2)/7 = 4.46");
}

// The number must go in first: the formula then halves the new January figure, 12.5 * 0.5 = 6.25.
TEST_F(PsionUnderGermanLocale, EaselReadsPointDecimalsInNumbersAndFormulas) {
    EaselState state;
    state.doc = qlProductionChart();
    const auto press = [&](DOSKey k) { easelKey(host, state, k); };
    typeInto(press, "12.5");
    press(DOSKey::enter());
    EXPECT_EQ(state.ui.message, "");
    EXPECT_EQ(state.doc.sets[0].values[0], 12.5);
    typeInto(press, "half = sales * 0.5");
    press(DOSKey::enter());
    const auto half = state.doc.findSet("half");
    ASSERT_TRUE(half);
    EXPECT_EQ(state.doc.sets[static_cast<std::size_t>(*half)].values[0], 6.25);
}

} // namespace
