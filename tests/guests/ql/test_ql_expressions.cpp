// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "QLTestSupport.hpp"

namespace {

// Combines the test framework's fixture with the interpreter fixture, so each test starts with a
// fresh interpreter and its own variables.
struct Expressions : ::testing::Test, QLBasicFixture {
    // Returns the message of the signal raised by the expression, or an empty text if it evaluates
    // normally. Other exception types pass through and fail the test.
    std::string evalError(std::string_view e) {
        try {
            eval(e);
        } catch (const QLSignal& s) {
            return s.message;
        }
        return "";
    }
};

// Several cases pin down precedence. A leading minus binds tighter than the power, so -2^2 is
// (-2)^2 = 4, and powers group from the right, so 2^3^2 is 2^9 = 512. NOT applies to the whole
// comparison in "NOT 1 = 2", and AND goes before OR. MOD takes the sign of the left operand (-7
// MOD 2 is -1), whereas DIV rounds down (-7 DIV 2 is -4). A text beside a number is compared as a
// number: "10" < 9 is false, though it would be true by characters.
TEST_F(Expressions, NumbersOfEveryOperatorAndFunction) {
    struct Case {
        const char* expr;
        double value;
    } cases[] = {
        {"1+2*3^2", 19},    {"-2^2", 4},
        {"2^3^2", 512},     {"10-4-3", 3},
        {"2*3 MOD 4", 2},   {"7 MOD -2", 1},
        {"-7 MOD 2", -1},   {"-7 DIV 2", -4},
        {"7 DIV 2", 3},     {"7/2", 3.5},
        {"2^-1", 0.5},      {"\"3\"+4", 7},
        {"\" 12 \"*2", 24}, {"'1e3'+0", 1000},
        {"'.5'*2", 1},      {"'-3.5'-1", -4.5},
        {"'+2'+1", 3},      {"NOT 1 = 2", 1},
        {"NOT NOT 5", 1},   {"3 AND 0", 0},
        {"3 OR 0", 1},      {"3 XOR 5", 0},
        {"0 XOR 5", 1},     {"1 < 2", 1},
        {"2 <= 2", 1},      {"3 >= 4", 0},
        {"3 > 2", 1},       {"1 <> 1", 0},
        {"1 == 1", 1},      {"\"10\" < 9", 0},
        {"INT(-2.5)", -3},  {"INT(2.9)", 2},
        {"ABS(-4)", 4},     {"SQRT(16)", 4},
        {"SIN(0)", 0},      {"COS(0)", 1},
        {"TAN(0)", 0},      {"PI", 3.141592653589793},
        {"LEN(12.5)", 4},   {"LEN(\"abc\")", 3},
        {"LEN(1 & 2)", 2},  {"RND(0)", 0},
        {"RND(-3)", 0},     {"--3", 3},
        {"+-+2", -2},       {"(1+2)*3", 9},
        {"unset", 0},       {"1 OR 1 AND 0", 1},
        {"2*-3", -6},       {"1 < 2 = 1", 1},
    };
    for (const Case& c : cases) {
        const QLValue v = eval(c.expr);
        ASSERT_TRUE(v.isNum()) << c.expr;
        EXPECT_DOUBLE_EQ(v.number(), c.value) << c.expr;
    }
}

// Addition goes before joining, so "1+2 & 3" joins 3 and 3 to "33". CHR$ drops the fraction of its
// argument, and 1/3 turns into text with seven digits.
TEST_F(Expressions, Texts) {
    struct Case {
        const char* expr;
        const char* text;
    } cases[] = {
        {"\"ab\" & 1.5", "ab1.5"}, {"1 & 2", "12"},           {"1+2 & 3", "33"},   {"+\"abc\"", "abc"},
        {"CHR$(65)", "A"},         {"CHR$(163)", "\xA3"},     {"CHR$(65.9)", "A"}, {"unset$", ""},
        {"'x' & '' & 'y'", "xy"},  {"1/3 & ''", "0.3333333"},
    };
    for (const Case& c : cases) {
        const QLValue v = eval(c.expr);
        ASSERT_TRUE(v.isStr()) << c.expr;
        EXPECT_EQ(v.text(), c.text) << c.expr;
    }
}

// Only "=" ignores case here, also for the accented letters \xC9 and \xE9. The other operators
// compare exact bytes, so "ABC" = "abc" and "ABC" <> "abc" are both true. Bytes count as unsigned:
// \xE9 is 233 and sorts after "z", which is 122.
TEST_F(Expressions, TextComparison) {
    struct Case {
        const char* expr;
        double value;
    } cases[] = {
        {"\"ABC\" = \"abc\"", 1},  {"\"ABC\" == \"abc\"", 0},  {"\"ABC\" <> \"abc\"", 1},
        {"\"abc\" <> \"abc\"", 0}, {"\"ab\" < \"abc\"", 1},    {"\"B\" < \"a\"", 1},
        {"\"b\" > \"a\"", 1},      {"\"a\" <= \"a\"", 1},      {"\"b\" >= \"c\"", 0},
        {"\"\xE9\" > \"z\"", 1},   {"\"\xC9\" = \"\xE9\"", 1}, {"\"abc\" == \"abc\"", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expr).number(), c.value) << c.expr;
}

// A missing operand gives "error in expression", while a missing parenthesis gives "bad line". In
// "CHR$(1/0 + 1)" the division fails before CHR$ can check its range, so "overflow" wins.
TEST_F(Expressions, Errors) {
    struct Case {
        const char* expr;
        const char* message;
    } cases[] = {
        {"1/0", "overflow"},
        {"1 MOD 0", "overflow"},
        {"1 DIV 0", "overflow"},
        {"\"abc\"+1", "error in expression"},
        {"-\"abc\"", "error in expression"},
        {"\"a\" < 1", "error in expression"},
        {"'12abc'*1", "error in expression"},
        {"''+1", "error in expression"},
        {"'++1'+1", "error in expression"},
        {"CHR$(256)", "out of range"},
        {"CHR$(-1)", "out of range"},
        {"CHR$(1/0 + 1)", "overflow"},
        {"SQRT(-1)", "out of range"},
        {"SQRT 4", "bad line"},
        {"SQRT(4", "bad line"},
        {"(1+2", "bad line"},
        {"", "error in expression"},
        {"TO", "error in expression"},
        {"PRINT", "error in expression"},
        {")", "error in expression"},
        {"1+", "error in expression"},
        {"RND(1 TO 2", "bad line"},
        {"RND(10^19)", "out of range"},
        {"RND(1 TO 10^300*10^300)", "out of range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evalError(c.expr), c.message) << c.expr;
}

// Division by zero is an error, but powers and text conversions may yield infinity or NaN without
// one. The "<>" case is true because NaN differs from itself, and infinity is formatted as "0".
TEST_F(Expressions, NonFiniteArithmeticIsAnOrdinaryNumber) {
    EXPECT_TRUE(std::isinf(eval("10^400").number()));
    EXPECT_TRUE(std::isnan(eval("(-8)^(1/3)").number()));
    EXPECT_EQ(eval("'1e999'+0").number(), HUGE_VAL);
    EXPECT_EQ(eval("'1e-999'+0").number(), 0);
    EXPECT_EQ(eval("(-8)^0.5 <> (-8)^0.5").number(), 1);
    EXPECT_EQ(qlFormat(eval("10^400").number()), "0");
}

// The five tokens have positions 0 to 4. Evaluation takes "1 < 2" and stops at position 3, without
// treating the rest as an error.
TEST_F(Expressions, ComparisonsDoNotChain) {
    QLParser p{qlTokenize("1 < 2 < 3"), 0};
    EXPECT_EQ(basic.evalExpr(p).number(), 1);
    EXPECT_EQ(p.pos, 3); // the second "<" is left for the statement
}

// The bounds of RND may come in either order, and both ends are included. A single argument loses
// its fraction, so RND(2.9) gives 0, 1 or 2.
TEST_F(Expressions, RandomNumbersStayInTheirRange) {
    for (int i = 0; i < 200; ++i) {
        const double a = eval("RND(5 TO 3)").number();
        EXPECT_TRUE(a >= 3 && a <= 5 && a == std::floor(a)) << a;
        const double b = eval("RND(2.9)").number();
        EXPECT_TRUE(b >= 0 && b <= 2 && b == std::floor(b)) << b;
        const double c = eval("RND").number();
        EXPECT_TRUE(c >= 0 && c < 1) << c;
    }
}

// Variables are stored under upper-case names, which is how "a" finds "A" and "n$" finds "N$".
TEST_F(Expressions, ReadingAVariableCreatesNone) {
    eval("a & b$ & c");
    EXPECT_TRUE(basic.vars.empty());
    basic.vars["A"] = 2.0;
    basic.vars["N$"] = std::string("hi");
    EXPECT_EQ(eval("a * 3").number(), 6);
    EXPECT_EQ(eval("n$ & '!'").text(), "hi!");
}

TEST_F(Expressions, DateTextIsOf1984) {
    const std::string d = eval("DATE$").text();
    EXPECT_EQ(d.size(), 20u);
    EXPECT_EQ(d.substr(0, 5), "1984 ");
    EXPECT_EQ(d[8], ' ');
    EXPECT_EQ(d[14], ':');
}

TEST_F(Expressions, Channels) {
    // Returns the chosen window's address, to compare with the port's windows, and the token
    // position where parsing stopped. The default channel is 1.
    auto chan = [&](std::string_view text) {
        QLParser p{qlTokenize(text), 0};
        QLWindow* w = &basic.channel(p, 1);
        return std::pair{w, p.pos};
    };
    EXPECT_EQ(chan("#1+1, 5").first, &port.w2);
    // The tokens are #, 1, +, 1, the comma and 5, so position 5 shows that the separator was
    // consumed too.
    EXPECT_EQ(chan("#1+1, 5").second, 5);
    EXPECT_EQ(chan("#0; 5").first, &port.w0);
    // Without a separator, parsing stops right after the channel number, at position 2.
    EXPECT_EQ(chan("#0 5").second, 2);
    EXPECT_EQ(chan("5").first, &port.w1);
    EXPECT_EQ(chan("").first, &port.w1);
    for (const char* bad : {"#3", "#-1", "#10^30", "#(0/0+1)"}) {
        try {
            chan(bad);
            ADD_FAILURE() << bad;
        } catch (const QLSignal& s) {
            // "#(0/0+1)" fails with "overflow" while its number is being evaluated; a number that
            // names no open window gives the other message.
            EXPECT_TRUE(s.message == "channel not open" || s.message == "overflow")
                << bad << ": " << s.message;
        }
    }
    EXPECT_EQ(error("PRINT #3, 1"), "channel not open");
}

// Depth 150 must still work, while 5000 must end in an ordinary error instead of exhausting the
// stack. Parentheses, minus signs, NOT, powers and function calls are each tried, since every one
// of them can nest on its own.
TEST_F(Expressions, NestingIsLimited) {
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') + "1" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    EXPECT_EQ(eval(nested(150)).number(), 1);
    EXPECT_EQ(evalError(nested(5000)), "error in expression");
    EXPECT_EQ(evalError(std::string(5000, '-') + "1"), "error in expression");
    std::string nots;
    for (int i = 0; i < 5000; ++i)
        nots += "NOT ";
    EXPECT_EQ(evalError(nots + "1"), "error in expression");
    // No parentheses are needed here: powers group from the right, so each further "^1" lies one
    // level deeper.
    std::string powers = "2";
    for (int i = 0; i < 5000; ++i)
        powers += "^1";
    EXPECT_EQ(evalError(powers), "error in expression");
    std::string args;
    for (int i = 0; i < 5000; ++i)
        args += "ABS(";
    EXPECT_EQ(evalError(args + "1" + std::string(5000, ')')), "error in expression");
}

} // namespace
