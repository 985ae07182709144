// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>

#include "RandomSource.hpp"
#include "ql/basic/QLBasicFuzz.hpp"
#include "ql/basic/QLTokens.hpp"

namespace {

// Random typed lines: keywords, names, numbers, strings and symbols, with and without line
// numbers, plus raw bytes now and then.
std::string randomLine(RandomSource& r) {
    // Loose closing brackets, a bare TO or THEN and the empty string are in the table, so most
    // lines are malformed and the parser's refusals get exercised as well as its statements.
    static const char* pieces[] = {
        "(", ")", ",", ";", ":", "=",  "<",   ">",    "<=",    "<>",    "==",  "+",   "-",  "*",
        "/", "^", "&", "#", "!", "\\", "TO",  "STEP", "THEN",  "ELSE",  "i",   "j",   "a$", "x",
        "r", "0", "1", "2", "7", "50", "0.5", "1000", "99999", "\"t\"", "'u'", "\"\""};
    std::string line;
    if (r.chance(0.4)) line += std::to_string(r.uniformInt(0, 120)) + " ";
    // The bound 68 is used directly as an index into qlKeywords, so it must stay within that table
    // if keywords are removed.
    if (r.chance(0.85)) line += std::string(qlKeywords[static_cast<std::size_t>(r.uniformInt(0, 68))]) + " ";
    const int n = r.uniformInt(0, 14);
    for (int i = 0; i < n; ++i) {
        if (r.chance(0.05)) {
            // A newline would split the line in two and upset the line count the caller expects,
            // so byte 10 is turned into 255. NUL is not drawn.
            const int byte = r.uniformInt(1, 254);
            line += static_cast<char>(byte == '\n' ? 255 : byte);
        } else if (r.chance(0.1)) {
            line += std::string(qlKeywords[static_cast<std::size_t>(r.uniformInt(0, 68))]);
        } else {
            line += pieces[r.uniformInt(0, static_cast<int>(std::size(pieces)) - 1)];
        }
        // Without the blank, neighbours fuse into new tokens: 1 and 2 become 12, < and > become
        // <>.
        line += r.chance(0.7) ? " " : "";
    }
    return line;
}

// The fixed seed makes a failing program repeatable.
TEST(QLFuzzLines, RandomLinesNeitherCrashNorHang) {
    RandomSource r(2024);
    const auto start = std::chrono::steady_clock::now();
    for (int program = 0; program < 300; ++program) {
        std::string input;
        const int lines = r.uniformInt(1, 25);
        for (int i = 0; i < lines; ++i)
            input += randomLine(r) + "\n";
        if (r.chance(0.5)) input += "RUN\n";
        EXPECT_EQ(qlBasicFuzzLines(input, static_cast<std::uint64_t>(program)),
                  static_cast<std::size_t>(lines + (input.ends_with("RUN\n") ? 1 : 0)));
    }
    // Every run ends by its virtual budget; this is no timing assertion, only a guard
    // against a line that would spin for ever.
    SUCCEED() << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s";
}

TEST(QLFuzzLines, KnownHardLines) {
    // Huge bounds, a zero STEP, a doubling text and programs that restart themselves: each has to
    // come back from the call by itself.
    const char* inputs[] = {
        "10 RUN\nRUN\n",
        "10 REPeat r : END REPeat r\nRUN\n",
        "FOR i = 1 TO 10^300 STEP 0 : x = x + 1\n",
        "PAUSE 10^300\n",
        "10 a$ = 'ab'\n20 REPeat r : a$ = a$ & a$ : END REPeat r\nRUN\n",
        "LINE 0,0 TO 10^300,10^300 TO -10^300,5\n",
        "CIRCLE 50,50,10^300 : FILL 1 : CIRCLE 50,50,10^300\n",
        "10 LRUN mdv1_x\nRUN\n",
        "10 GO TO 10\nRUN\n",
        "IF 1 THEN IF 1 THEN IF 1 THEN IF 1 THEN PRINT ((((((1))))))\n",
        "LIST 0 TO 10^18\n",
        "BEEP 10^300, -10^300\n",
        "AT 10^18, -10^18\n",
        "PRINT CHR$(0) & CHR$(255) & DATE$\n",
        "\xff\xfe\x01\x02 PRINT\n",
        "10 NEXT i\n20 END FOR i\n30 EXIT i\nRUN\n",
    };
    for (const char* in : inputs)
        EXPECT_GT(qlBasicFuzzLines(in), 0u) << in;
    // A parser that recursed once for each bracket without a limit could exhaust the stack here.
    // The line must still be counted as one.
    const std::string deep = "PRINT " + std::string(100000, '(') + "1\n";
    EXPECT_EQ(qlBasicFuzzLines(deep), 1u);
    std::string ifs;
    for (int i = 0; i < 20000; ++i)
        ifs += "IF 1 THEN ";
    EXPECT_EQ(qlBasicFuzzLines(ifs + "PRINT 1\n"), 1u);
}

} // namespace
