// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "GermanLocale.hpp"
#include "Text.hpp"

namespace {

// The whole text has to be a number: leading blanks, a dangling exponent and a decimal comma give
// nothing. Values out of range are still numbers, so 1e999 becomes infinity and 0.0001e-400
// becomes 0.
TEST(TextNumbers, RealsReadAsTheCConversionDoes) {
    constexpr double inf = INFINITY;
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5},        {"-3", -3.0},          {"+2", 2.0},           {"1E3", 1000.0},
        {".5", 0.5},           {"5.", 5.0},           {"INF", inf},          {"1e999", inf},
        {"-123456e400", -inf}, {"0.0001e-400", 0.0},  {"", std::nullopt},    {"-", std::nullopt},
        {"+-1", std::nullopt}, {"--1", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt},
        {"1e", std::nullopt},  {" 1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::readReal(c.text), c.value) << c.text;
    // NaN is not equal to itself and so cannot stand in the table. The fallback 0 makes a rejected
    // text fail here.
    EXPECT_TRUE(std::isnan(Text::readReal("-nan").value_or(0)));
}

TEST(TextNumbers, FixedAndGeneralAsPrintfInTheCLocale) {
    const struct {
        double v;
        int decimals;
        std::size_t width;
        const char* text;
    } fixedCases[] = {
        {2.5, 2, 0, "2.50"},
        {-3.14159, 2, 0, "-3.14"},
        {1e9, 2, 0, "1000000000.00"},
        {850.65, 0, 5, "  851"},
        {0.125, 2, 0, "0.12"},
        {5000, 2, 5, "5000.00"},
        {1e20, 1, 0, "100000000000000000000.0"},
    };
    for (const auto& c : fixedCases)
        EXPECT_EQ(Text::fixed(c.v, c.decimals, c.width), c.text) << c.v;
    EXPECT_EQ(Text::general(1234567.0), "1.23457e+06");
    EXPECT_EQ(Text::general(0.5), "0.5");
}

TEST(TextNumbers, TheLocaleChangesNothing) {
    GermanLocale locale;
    SKIP_WITHOUT_GERMAN_LOCALE(locale);
    EXPECT_EQ(Text::readReal("12.5"), 12.5);
    EXPECT_EQ(Text::readReal("12,5"), std::nullopt);
    EXPECT_EQ(Text::fixed(35.48, 2), "35.48");
    EXPECT_EQ(Text::general(6.5), "6.5");
}

} // namespace
