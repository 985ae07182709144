// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "QLTestSupport.hpp"
#include "ql/basic/QLTokens.hpp"

namespace {

// Checks the text layer of the BASIC one function at a time: keyword lookup, tokens, splitting
// into statements, the syntax check, the stored form of a line and the printing of numbers. The
// functions are called directly with text, without session or port. Most tests walk a table of
// inputs and expected results. describe turns a token list into one string, with a letter for the
// kind before each payload, so that a whole list compares and prints as text; failsBadLine turns
// the expected exception into a bool.
std::string describe(const QLTokens& toks) {
    std::string s;
    for (const QLTok& t : toks) {
        if (!s.empty()) s += ' ';
        switch (t.kind) {
        case QLTok::Kind::num:
            s += "n:" + qlFormat(t.number);
            break;
        case QLTok::Kind::str:
            s += "s:" + t.text;
            break;
        case QLTok::Kind::word:
            s += "w:" + t.text;
            break;
        case QLTok::Kind::sym:
            s += "y:" + t.text;
            break;
        }
    }
    return s;
}

// True only for an error signal with exactly this message. Text that tokenizes gives false, and an
// exception of another type passes through and fails the test.
bool failsBadLine(std::string_view text) {
    try {
        qlTokenize(text);
    } catch (const QLSignal& s) {
        return s.isError() && s.message == "bad line";
    }
    return false;
}

TEST(QLKeywords, TheTableInItsOrder) {
    // An assertion, because the fixed indexes below need the full table.
    ASSERT_EQ(qlKeywords.size(), 69u);
    EXPECT_EQ(qlKeywords.front(), "PRINT");
    EXPECT_EQ(qlKeywords[11], "REMark");
    EXPECT_EQ(qlKeywords[36], "EXEC_W");
    EXPECT_EQ(qlKeywords[53], "CHR$");
    EXPECT_EQ(qlKeywords.back(), "STRIP");
    // Only five keywords have small letters, so only they can be abbreviated.
    int mixed = 0;
    // Counts the entries that differ from their upper-case form: REMark, PROCedure, REPeat, DEFine
    // and RETurn.
    for (std::string_view k : qlKeywords)
        mixed += k != qlUpper(k);
    EXPECT_EQ(mixed, 5);
}

TEST(QLKeywords, LookupAndAbbreviations) {
    // The capitals of an entry are the shortest form accepted, and any longer beginning of the
    // word works too: REM and REMA find REMark, but RE is too short and REPEATS too long. Entries
    // written all in capitals must be complete, so PRIN finds nothing. Case in the input does not
    // matter.
    struct Case {
        const char* word;
        const char* keyword; // nullptr: none
    } cases[] = {
        {"print", "PRINT"}, {"PRIN", nullptr},     {"rem", "REMark"},
        {"REMA", "REMark"}, {"remark", "REMark"},  {"RE", nullptr},
        {"GOTO", nullptr},  {"proc", "PROCedure"}, {"PROCED", "PROCedure"},
        {"P", nullptr},     {"EXEC_w", "EXEC_W"},  {"exec", "EXEC"},
        {"chr$", "CHR$"},   {"rep", "REPeat"},     {"REPEATS", nullptr},
        {"def", "DEFine"},  {"ret", "RETurn"},     {"return", "RETurn"},
        {"date$", "DATE$"}, {"x", nullptr},        {"to", "TO"},
        {"go", "GO"},
    };
    for (const Case& c : cases) {
        const auto k = qlKeyword(c.word);
        // Tested first, because a null pointer must not be compared as text.
        if (c.keyword == nullptr)
            EXPECT_FALSE(k) << c.word;
        else
            EXPECT_EQ(k.value_or("<none>"), c.keyword) << c.word;
    }
}

TEST(QLTokenize, Tokens) {
    // Two-character operators are taken whole, but "=<" is not one and gives two tokens. Numbers
    // have no exponent, so 1E5 is 1 followed by the word E5. Words are put in capitals while
    // strings keep their case, and either quote may stand inside the other. After REMark the rest
    // of the line is dropped.
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"x<=10", "w:X y:<= n:10"},
        {"x=<10", "w:X y:= y:< n:10"},
        {".5+1.", "n:0.5 y:+ n:1"},
        {"print \"a'b\";'c\"d'", "w:PRINT s:a'b y:; s:c\"d"},
        {"PRINT \"\"", "w:PRINT s:"},
        {"1E5", "n:1 w:E5"},
        {"a$=b%", "w:A$ y:= w:B%"},
        {"rem this ( is : ignored", "w:REMARK"},
        {"x rem", "w:X w:REMARK"},
        {"end for i", "w:END w:FOR w:I"},
        {"a==b<>c>=d", "w:A y:== w:B y:<> w:C y:>= w:D"},
        {"#1,\\!&^", "y:# n:1 y:, y:\\ y:! y:& y:^"},
        {"  \t ", ""},
        {"Exec_w mdv1_x", "w:EXEC_W w:MDV1_X"},
        {"i_2$(3)", "w:I_2$ y:( n:3 y:)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(qlTokenize(c.text)), c.tokens) << c.text;
}

TEST(QLTokenize, UnreadableTextIsABadLine) {
    // These cover malformed numbers, strings left open, a lone type sign and characters outside
    // the language. A point set apart by spaces belongs to no number.
    for (const char* text :
         {".", "1..2", "1.2.3", "\"open", "'open", "x?", "a[1]", "$", "%", "caf\xE9", "x = 1 . 2"})
        EXPECT_TRUE(failsBadLine(text)) << text;
}

TEST(QLTokenize, TokensCompareByCaseAndPayload) {
    EXPECT_EQ(QLTok::num(1), QLTok::num(1.0));
    // Payloads compare as doubles, so a token holding NaN is not even equal to itself.
    EXPECT_FALSE(QLTok::num(std::nan("")) == QLTok::num(std::nan("")));
    // The same text in a different kind is a different token.
    EXPECT_FALSE(QLTok::word("TO") == QLTok::str("TO"));
    EXPECT_FALSE(QLTok::sym("<") == QLTok::sym("<="));
}

TEST(QLSplit, StatementsOfALine) {
    auto split = [](const char* text) {
        std::string s;
        for (const QLTokens& st : qlSplit(qlTokenize(text)))
            s += "[" + describe(st) + "]";
        return s;
    };
    // The colon stands at bracket depth 1, so it does not separate statements.
    EXPECT_EQ(split("PRINT (1:2)"), "[w:PRINT y:( n:1 y:: n:2 y:)]");
    // IF takes the rest of the line, colons included. In the next case only the PRINT in front of
    // it is split off.
    EXPECT_EQ(split("IF x THEN PRINT 1: PRINT 2"), "[w:IF w:X w:THEN w:PRINT n:1 y:: w:PRINT n:2]");
    EXPECT_EQ(split("PRINT 0: IF x THEN PRINT 1: PRINT 2"),
              "[w:PRINT n:0][w:IF w:X w:THEN w:PRINT n:1 y:: w:PRINT n:2]");
    // Empty statements between, before or after colons are dropped.
    EXPECT_EQ(split("::CLS::PRINT:"), "[w:CLS][w:PRINT]");
    EXPECT_EQ(split("PRINT ): CLS"), "[w:PRINT y:) y:: w:CLS]"); // depth -1: the colon stays inside
}

TEST(QLSyntax, WhatAStoredLineMayBe) {
    // Brackets must pair up in order, and a statement may not end in an operator waiting for a
    // value. A closing semicolon after PRINT is allowed, as is anything at all after REMark. An
    // empty text and a bare number are refused.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"", false},         {"= 3", false},        {"PRINT (", false},   {"PRINT 1 +", false},
        {"PRINT )(", false}, {"PRINT x;", true},    {"REMark (((", true}, {"PRINT \"open", false},
        {"10", false},       {"x = 1,", false},     {"PRINT f(1)", true}, {"PRINT 1:", true},
        {"PRINT a&", false}, {"PRINT \"a\"", true}, {"x = -", false},     {"CLS", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlSyntaxOK(c.text), c.ok) << c.text;
}

TEST(QLNormalize, KeywordsTakeTheirCanonicalForm) {
    // Only whole words that are keywords change. Spacing, names, strings and the text after REMark
    // stay as typed, so myPrint and x1print are left alone. An open string is kept too, since this
    // step does not judge the line.
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {
        {"print x", "PRINT x"},
        {"rep loop", "REPeat loop"},
        {"rem Hello print", "REMark Hello print"},
        {"end for i", "END FOR i"},
        {"print \"print rem\"; 'to'", "PRINT \"print rem\"; 'to'"},
        {"print \"open", "PRINT \"open"},
        {"Ink  3 :  paper 2", "INK  3 :  PAPER 2"},
        {"myPrint = print2", "myPrint = print2"},
        {"x1print", "x1print"},
        {"exec_w mdv1_easel", "EXEC_W mdv1_easel"},
        {"a$=chr$(65)", "a$=CHR$(65)"},
        {"proced", "PROCedure"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlNormalize(c.text), c.stored) << c.text;
}

TEST(QLFormat, NumbersAsPrintShowsThem) {
    // Whole numbers of up to nine digits print in full. Others are rounded to seven significant
    // digits, so 1234567.8 becomes 1234568 and 999999999.5 becomes 1e+09. Negative zero, infinity
    // and NaN print as 0.
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {3, "3"},
        {2.5, "2.5"},
        {1.0 / 3, "0.3333333"},
        {1e9, "1e+09"},
        {123456789, "123456789"},
        {0.00001, "1e-05"},
        {-7, "-7"},
        {999999999.5, "1e+09"},
        {-0.0, "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
        {-2.25, "-2.25"},
        {1234567.8, "1234568"},
        {0.1, "0.1"},
        {-999999999, "-999999999"},
        {1e300, "1e+300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlFormat(c.x), c.text) << c.x;
}

TEST(QLFormat, DoesNotFollowTheLocale) {
    // Any installed locale with a decimal comma will do; without one the C locale is tested.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string it points to.
    const std::string saved = before ? before : "C";
    // The names with a decimal comma come first, and the loop stops at the first one that is
    // installed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    EXPECT_EQ(qlFormat(1.0 / 3), "0.3333333");
    EXPECT_EQ(qlFormat(2.5), "2.5");
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are expectations, which let the test go on to this line even when they fail.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
