// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "QLTestSupport.hpp"

namespace {

// Types BASIC lines into the interpreter and compares the text its windows then show. A line with
// a number is stored in basic.program, one without is executed at once, and RUN starts what is
// stored. Errors are read from window #0 through cmd(), printed output from #1 through out() and
// listings from #2 through listing(). Reading does not clear a window, so later expectations in a
// test include the earlier text. Tests driven by a table build a new QLBasicFixture for each case,
// which keeps program, variables and windows from leaking into the next one.
struct Programs : ::testing::Test, QLBasicFixture {};

TEST_F(Programs, LineEntryStoresDeletesAndRefuses) {
    // Line numbers run from 1 to 32767, and the 20-digit one must not wrap into that range. The
    // other three have a valid number but fail the syntax check on entry.
    for (const char* refused :
         {"0 PRINT 1", "32768 PRINT 1", "12345678901234567890 PRINT 1", "10 PRINT (", "40 x = 1 +", "50 5"}) {
        QLBasicFixture f;
        f.basic.enterLine(refused);
        EXPECT_EQ(f.cmd(), "bad line\n") << refused;
        EXPECT_TRUE(f.basic.program.empty()) << refused;
    }
    // Entry normalises the text: outer blanks go, keywords take their standard spelling, and names
    // such as x keep their case. No blank is needed after the number.
    type({"32767 PRINT 1", "  20 print x  ", "30PRINT 3"});
    EXPECT_EQ(basic.program.size(), 3u);
    EXPECT_EQ(basic.program.at(20), "PRINT x");
    EXPECT_EQ(basic.program.at(30), "PRINT 3");
    EXPECT_EQ(basic.program.at(32767), "PRINT 1");
    // A number alone deletes that line. For 99, which was never stored, it does nothing.
    type({"20", "99"});
    EXPECT_EQ(basic.program.count(20), 0u);
    EXPECT_EQ(cmd(), ""); // deleting prints nothing
}

TEST_F(Programs, RunReadsBackAsWindowText) {
    // The comma moves to the next multiple of 8 columns. "Hello 1" takes 7 cells, so one blank
    // follows it. Fractions show seven digits.
    type({"10 FOR i = 1 TO 3", "20 PRINT \"Hello \"; i, i/3", "30 END FOR i", "RUN"});
    EXPECT_EQ(out(), "Hello 1 0.3333333\nHello 2 0.6666667\nHello 3 1\n");
    // Variables are keyed by upper-case name. A finished FOR leaves its variable at the last value
    // used, 3 and not 4.
    EXPECT_EQ(basic.vars.at("I").number(), 3);
}

TEST_F(Programs, ControlFlow) {
    // A loop that never starts leaves its variable at the start value, hence after5. FOR without
    // NEXT repeats the rest of its line, and when two stand on one line only the inner one
    // repeats: 11 12. Leaving such a loop with EXIT ends the run. In the text case b becomes 5
    // from a$, so b + 1 prints 6 and a$ & "!" prints 5!, together 65!.
    struct Case {
        std::vector<std::string_view> lines;
        const char* output;
    } cases[] = {
        {{"FOR i = 1 TO 3 : PRINT i"}, "1\n2\n3\n"},
        {{"10 FOR i = 5 TO 1 : PRINT i", "20 PRINT \"after\"; i", "RUN"}, "after5\n"},
        {{"10 FOR i = 5 TO 1", "20 PRINT i", "30 NEXT i", "40 PRINT \"end\"", "RUN"}, "end\n"},
        {{"FOR i = 10 TO 1 STEP -3 : PRINT i;\" \";"}, "10 7 4 1\n"},
        {{"10 FOR i = 1 TO 9", "20 IF i = 3 THEN EXIT i", "30 PRINT i", "40 NEXT i", "50 PRINT \"out\"",
          "RUN"},
         "1\n2\nout\n"},
        {{"10 FOR i = 1 TO 9 : PRINT i : IF i = 2 THEN EXIT i", "20 PRINT \"never\"", "RUN"}, "1\n2\n"},
        {{"10 n = 0", "20 REPeat loop", "30 n = n + 1 : IF n > 3 THEN EXIT loop", "40 PRINT n",
          "50 END REPeat loop", "60 PRINT \"done\"", "RUN"},
         "1\n2\n3\ndone\n"},
        {{"IF 0 THEN PRINT 1 ELSE PRINT 2 : PRINT 3"}, "2\n3\n"},
        {{"IF 1 THEN PRINT 1 ELSE PRINT 2 : PRINT 3"}, "1\n"},
        {{"IF 1 PRINT \"no then\""}, "no then\n"},
        {{"10 IF 1 THEN 100", "20 PRINT \"skipped\"", "110 PRINT \"landed\"", "RUN"}, "landed\n"},
        {{"10 GO TO 55", "20 PRINT 20", "60 PRINT 60", "RUN"}, "60\n"},
        {{"10 GOTO 99", "20 PRINT 20", "RUN"}, ""},
        {{"10 PRINT 10", "50 RUN 60", "55 PRINT 55", "60 PRINT 60", "70 PRINT 70", "RUN"}, "10\n60\n70\n"},
        {{"10 PRINT \"prog\"", "RUN : PRINT 1"}, "prog\n1\n"},
        {{"10 PRINT 1", "20 STOP", "30 PRINT 3", "RUN"}, "1\n"},
        {{"PRINT 1 : STOP : PRINT 2"}, "1\n"},
        {{"10 a$ = 5", "20 b = a$", "30 PRINT b + 1; a$ & \"!\"", "RUN"}, "65!\n"},
        {{"LET x = 2 : x = x * 21 : PRINT x"}, "42\n"},
        {{"10 FOR i = 1 TO 2", "20 FOR j = 1 TO 2", "30 PRINT i; j; \" \";", "40 NEXT j", "50 NEXT i", "RUN"},
         "11 12 21 22\n"},
        {{"10 FOR i = 1 TO 3 : PRINT i; : NEXT i : PRINT \"!\"", "RUN"}, "123!\n"},
        {{"10 FOR i = 1 TO 2 : FOR j = 1 TO 2 : PRINT i; j; \" \";", "RUN"}, "11 12\n"},
    };
    for (const Case& c : cases) {
        QLBasicFixture f;
        for (std::string_view l : c.lines)
            f.basic.enterLine(l);
        // The text read back has no trailing blanks, so 10 7 4 1 matches although the program
        // prints a blank after the 1.
        EXPECT_EQ(f.out(), c.output) << c.lines.back();
        // Running off the end, STOP and a jump past the last line are normal endings and report
        // nothing.
        EXPECT_EQ(f.cmd(), "") << c.lines.back();
    }
}

TEST_F(Programs, RunClearsVariablesAndGoToKeepsThem) {
    type({"10 PRINT x", "100 PRINT x + 1", "x = 5", "RUN"});
    EXPECT_EQ(out(), "0\n1\n");
    // RUN with a line number keeps the variables just as GO TO does: both print 5 + 1.
    type({"x = 5", "RUN 100", "GO TO 100"});
    EXPECT_EQ(out(), "0\n1\n6\n6\n");
}

// The prefix "At line N" appears only when the failing statement ran from the stored program. The
// same statement typed directly gives the bare message.
TEST_F(Programs, FailuresCarryTheirLineNumber) {
    // Many of these lines pass the check on entry and fail only when executed. Multiplying 10^300
    // by itself is not reported as overflow; the statement that receives the result refuses it, GO
    // TO with bad line, AT and LIST with out of range. A device without its underscore, as in LOAD
    // mdv1, is a bad name, while the well-formed flp1_ is not found.
    struct Case {
        std::vector<std::string_view> lines;
        const char* message;
    } cases[] = {
        {{"10 PRINT 1", "20 PRINT 1/0", "RUN"}, "At line 20 overflow\n"},
        {{"PRINT 1/0"}, "overflow\n"},
        {{"10 NEXT j", "RUN"}, "At line 10 bad line\n"},
        {{"NEXT j"}, "bad line\n"},
        {{"10 GO SUB 100", "RUN"}, "At line 10 bad line\n"},
        {{"10 IF 1 THEN", "RUN"}, "At line 10 not implemented yet\n"},
        {{"10 EXIT", "RUN"}, "At line 10 bad line\n"},
        {{"10 END", "RUN"}, "At line 10 bad line\n"},
        {{"10 END DEFine", "RUN"}, "At line 10 bad line\n"},
        {{"10 END REPeat r", "RUN"}, "At line 10 bad line\n"},
        {{"10 REPeat 3", "RUN"}, "At line 10 bad line\n"},
        {{"10 FOR 3 = 1 TO 2", "RUN"}, "At line 10 bad line\n"},
        {{"10 FOR to = 1 TO 2", "RUN"}, "At line 10 bad line\n"},
        {{"10 FOR i 1 TO 2", "RUN"}, "At line 10 bad line\n"},
        {{"10 FOR i = 1, 2", "RUN"}, "At line 10 bad line\n"},
        {{"10 LET 5 = 1", "RUN"}, "At line 10 bad line\n"},
        {{"10 c = \"x\"", "RUN"}, "At line 10 error in expression\n"},
        {{"THEN PRINT 1"}, "bad line\n"},
        {{"STEP 2"}, "bad line\n"},
        {{"FOO"}, "bad name\n"},
        {{"10 FOO", "RUN"}, "At line 10 bad name\n"},
        {{"5 + 3"}, "bad line\n"},
        {{"PRINT TO 10"}, "error in expression\n"},
        {{"PAPER"}, "error in expression\n"},
        {{"CIRCLE 50, 50"}, "bad line\n"},
        {{"POINT 5"}, "bad line\n"},
        {{"AT 1"}, "bad line\n"},
        {{"BEEP 100"}, "bad line\n"},
        {{"LOAD"}, "bad name\n"},
        {{"SAVE 5"}, "bad name\n"},
        {{"DIR 5"}, "bad name\n"},
        {{"DIR flp1_"}, "not found\n"},
        {{"LOAD mdv1"}, "bad name\n"},
        {{"PRINT \"open"}, "bad line\n"},
        {{"GO TO 10^300*10^300"}, "bad line\n"},
        {{"INK 10^19"}, "out of range\n"},
        {{"AT 0/1, 10^300*10^300"}, "out of range\n"},
        {{"LIST 10^300*10^300"}, "out of range\n"},
    };
    for (const Case& c : cases) {
        QLBasicFixture f;
        for (std::string_view l : c.lines)
            f.basic.enterLine(l);
        // The whole window is compared, so a second message after the first failure would be
        // noticed.
        EXPECT_EQ(f.cmd(), c.message) << c.lines.front();
    }
}

TEST_F(Programs, NotImplementedKeywords) {
    for (const char* k : {"BORDER", "CSIZE", "WINDOW", "MODE", "SCALE", "DEFine", "PROCedure", "RETurn",
                          "DELETE", "FORMAT", "OVER", "UNDER", "FLASH", "STRIP"}) {
        QLBasicFixture f;
        // Each keyword is tried directly with an argument and then bare in a program. Storing the
        // bare form must stay silent, since only two messages are expected.
        f.basic.enterLine(std::string(k) + " 1");
        f.basic.enterLine(std::string("10 ") + k);
        f.basic.enterLine("RUN");
        EXPECT_EQ(f.cmd(), "not implemented yet\nAt line 10 not implemented yet\n") << k;
    }
}

// Tab stops lie every 8 columns and a comma always moves forward: after 8 characters the cursor is
// already on a stop, so the next item starts at column 16. In the row of seven numbers the sixth
// stands at column 40; the next stop, 48, is beyond the 42 columns, so the 7 goes to a new row. An
// exclamation mark gives a blank except at the start of a row, and a backslash starts a new row.
TEST_F(Programs, PrintSeparators) {
    struct Case {
        const char* line;
        const char* output;
    } cases[] = {
        {"PRINT", "\n"},
        {"PRINT 1;2", "12\n"},
        {"PRINT 1 2", "12\n"},
        {"PRINT \"a\", \"b\"", "a       b\n"},
        {"PRINT \"x\" ! \"y\"", "x y\n"},
        {"PRINT ! \"y\"", "y\n"},
        {"PRINT \\ \"z\"", "\nz\n"},
        {"PRINT 1; : PRINT 2", "12\n"},
        {"PRINT \"12345678\", \"a\"", "12345678        a\n"},
        {"PRINT 1,2,3,4,5,6,7", "1       2       3       4       5       6\n7\n"},
        {"PRINT -0.5; 1/3", "-0.50.3333333\n"},
    };
    for (const Case& c : cases) {
        QLBasicFixture f;
        f.basic.enterLine(c.line);
        std::string all;
        for (const std::string& row : qlReadWindow(f.port.w1))
            all += row + "\n";
        // Drops the empty rows below the output but keeps leading ones, which the backslash case
        // needs. If all rows are empty the search gives npos, npos + 1 wraps to 0 and everything
        // is erased.
        all.erase(all.find_last_not_of('\n') + 1);
        EXPECT_EQ(all + "\n", std::string(c.output)) << c.line;
        EXPECT_EQ(f.cmd(), "") << c.line;
    }
    // A comma whose stop is past the last column starts a new line.
    QLBasicFixture f;
    f.basic.enterLine("PRINT \"" + std::string(40, 'x') + "\", \"y\"");
    EXPECT_EQ(qlReadWindow(f.port.w1)[1], "y");
    // PRINT ending with a separator leaves the cursor behind.
    f.basic.enterLine("PRINT 1;");
    EXPECT_EQ(f.port.w1.cx, 1);
}

TEST_F(Programs, ChannelsInkPaperAndCursor) {
    // INK keeps the number as given, 9 included, and PAPER takes the first of its values. AT
    // limits row 30 to 19 and column 60 to 41, so the A is printed in the last cell and then moves
    // up to row 18.
    type({"PRINT #0, \"to zero\"", "INK 9", "PAPER #2, 4 5", "AT 30, 60 : PRINT \"A\""});
    EXPECT_EQ(cmd(), "to zero\n");
    EXPECT_EQ(port.w1.ink, 9);
    EXPECT_EQ(port.w2.paper, 4);
    EXPECT_EQ(qlReadWindow(port.w1)[18], std::string(41, ' ') + "A"); // the line end scrolled
    type({"CLS 5"});
    EXPECT_EQ(out(), "");
}

TEST_F(Programs, ListRanges) {
    // A shortened keyword is stored in its full spelling, so rem is listed as REMark, with the
    // remark text left alone.
    type({"10 print 1", "20 rem twenty", "30 print \"x\"", "40 stop"});
    struct Case {
        const char* command;
        const char* listing;
    } cases[] = {
        {"LIST", "10 PRINT 1\n20 REMark twenty\n30 PRINT \"x\"\n40 STOP\n"},
        {"LIST 20", "20 REMark twenty\n"},
        {"LIST 20 TO", "20 REMark twenty\n30 PRINT \"x\"\n40 STOP\n"},
        {"LIST TO 20", "10 PRINT 1\n20 REMark twenty\n"},
        {"LIST 15 TO 35", "20 REMark twenty\n30 PRINT \"x\"\n"},
        {"LIST 25", ""},
        {"LIST 10+10.9", "20 REMark twenty\n"},
    };
    for (const Case& c : cases) {
        // LIST has to clear its window first, even when no line matches; otherwise this text would
        // show up in the listing.
        port.w2.write("junk");
        basic.enterLine(c.command);
        EXPECT_EQ(listing(), c.listing) << c.command;
    }
}

TEST_F(Programs, NewAndClear) {
    type({"10 x = 1", "20 NEW", "30 PRINT \"never\"", "RUN"});
    EXPECT_TRUE(basic.program.empty());
    EXPECT_TRUE(basic.vars.empty());
    EXPECT_EQ(out(), "");
    // CLEAR, unlike NEW, leaves the stored line in place.
    type({"10 PRINT y", "y = 4", "CLEAR", "RUN"});
    EXPECT_EQ(basic.program.size(), 1u);
    EXPECT_EQ(out(), "0\n");
}

TEST_F(Programs, CartridgeStatementsReachTheCartridge) {
    // DIR without a name means drive 1. Device names are accepted in either case and file names
    // arrive in lower case, quoted or not. MERGE reaches the port as a load and EXEC_W as an exec.
    type({"DIR", "DIR mdv1_", "DIR MDV2_x", "LOAD mdv1_DEMO_BAS", "MERGE 'mdv1_demo_bas'",
          "LRUN mdv1_hello_bas", "SAVE mdv1_test", "EXEC mdv1_abacus", "EXEC_W mdv1_easel"});
    EXPECT_EQ(port.cartCalls,
              (std::vector<std::string>{"dir 1", "dir 1", "dir 2", "load 1 demo_bas", "load 1 demo_bas",
                                        "lrun 1 hello_bas", "save 1 test", "exec 1 abacus", "exec 1 easel"}));
    EXPECT_EQ(cmd(), "");
    // LRUN inside a program ends the outer run.
    type({"10 LRUN mdv1_x", "20 PRINT \"not here\"", "RUN"});
    EXPECT_EQ(out(), "");
}

TEST_F(Programs, SystemStatements) {
    type({"BOOT LINUX", "10 BOOT LINUX", "20 PRINT \"goes on\"", "RUN"});
    EXPECT_EQ(cmd(), "only available from DOS\nonly available from DOS\n");
    EXPECT_EQ(out(), "goes on\n");
    // BOOT and CALL 0 leave the interpreter by throwing QLSignal through enterLine, and the same
    // interpreter still accepts lines afterwards.
    EXPECT_THROW(basic.enterLine("BOOT"), QLSignal);
    EXPECT_THROW(basic.enterLine("boot dos"), QLSignal);
    EXPECT_EQ(port.boots, 2);
    EXPECT_THROW(basic.enterLine("CALL 0"), QLSignal);
    EXPECT_EQ(port.crashes, 1);
    basic.enterLine("EXIT");
    EXPECT_EQ(port.exits, 1);
    // Bare EXIT leaves only as a direct command. In a program it belongs to loops, so the count of
    // exits stays at 1.
    type({"10 EXIT", "RUN"});
    EXPECT_EQ(port.exits, 1);
}

TEST_F(Programs, RunsNestAtMost64Deep) {
    // RUN 10 keeps the variables, so n counts the nested runs. The numbers and their blanks take 9
    // * 2 + 55 * 3 = 183 cells and wrap over several rows of #0, so only the tail is searched for.
    type({"10 n = n + 1 : PRINT #0; n; \" \";", "20 RUN 10", "RUN"});
    // 64 runs print, the 65th fails where line 20 asks for it; the error reaches the editor.
    EXPECT_NE(cmd().find("64 At line 20 out of memory"), std::string::npos) << cmd();
    EXPECT_EQ(basic.vars.at("N").number(), 64);
    // The failure at the deepest level must unwind all the outer runs too, or later direct lines
    // would be treated as part of a program.
    EXPECT_FALSE(basic.inProgram());
}

TEST_F(Programs, IfNestingIsLimited) {
    // Nesting this deep is refused as an ordinary bad line, while 50 levels must still work; the
    // limit lies somewhere between.
    std::string line;
    for (int i = 0; i < 3000; ++i)
        line += "IF 1 THEN ";
    type({line + "PRINT 1"});
    EXPECT_EQ(cmd(), "bad line\n");
    std::string few;
    for (int i = 0; i < 50; ++i)
        few += "IF 1 THEN ";
    type({few + "PRINT 1"});
    EXPECT_EQ(out(), "1\n");
}

TEST_F(Programs, TextsAreLimited) {
    // Each pass doubles the text: after 14 passes it holds 2^14 = 16384 characters. The 15th would
    // need 32768 and is refused, and a$ keeps its last good value.
    type({"10 a$ = \"x\"", "20 FOR i = 1 TO 40 : a$ = a$ & a$", "RUN"});
    EXPECT_EQ(cmd(), "At line 20 out of memory\n");
    EXPECT_EQ(basic.vars.at("A$").text().size(), 16384u);
}

TEST_F(Programs, KeysTypedDuringARunAreKept) {
    // The run takes all 200 keys from the keyboard but keeps only 128 for later; the other 72 are
    // dropped without a message.
    for (int i = 0; i < 200; ++i)
        port.keyAt(0, DOSKey::ch('a'));
    type({"10 FOR i = 1 TO 20 : CIRCLE 50, 50, 10", "RUN"});
    EXPECT_EQ(port.typeAhead.size(), 128u);
    EXPECT_TRUE(port.keys.empty());
    EXPECT_EQ(cmd(), "");
}

TEST_F(Programs, EscapeEndsARunWithoutALineNumber) {
    // The b arrives before Escape and would normally be kept as type-ahead. Escape discards it, so
    // it does not turn up in the editor after the run.
    port.keyAt(500, DOSKey::ch('b'));
    port.keyAt(600, DOSKey::escape());
    type({"10 REPeat r", "20 x = x + 1", "30 END REPeat r", "RUN"});
    EXPECT_EQ(cmd(), "not complete\n");
    EXPECT_TRUE(port.typeAhead.empty());
    // The loop never ends by itself, so the port's clock shows how soon Escape was noticed: within
    // 100 ms.
    EXPECT_GE(port.ms(), 600);
    EXPECT_LT(port.ms(), 700);
    // The same key inside a PAUSE is a failure of that statement.
    port.keyAt(port.ms() + 100, DOSKey::escape());
    type({"NEW", "10 PRINT 1", "30 PAUSE 500", "RUN"});
    EXPECT_EQ(cmd(), "not complete\nAt line 30 not complete\n");
}

TEST_F(Programs, AStopEndsARun) {
    // A stop request leaves as a QLSignal and not as a BASIC error. Even a loop with an empty body
    // has to look for it often enough to end within 20 ms.
    port.stopAtMs = 300;
    EXPECT_THROW(type({"10 REPeat r : END REPeat r", "RUN"}), QLSignal);
    EXPECT_LT(port.ms(), 320);
}

} // namespace
