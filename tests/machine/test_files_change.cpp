// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "test_files_fixture.hpp"

namespace {

using Rows = std::vector<std::string>;

// Keeps the order getFiles returns, so a comparison against a Rows list checks the position of
// each entry as well as its presence.
std::vector<std::string> names(const std::vector<VornFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back(f.fullName());
    return out;
}

// The whole answer has to be a single letter y. "YES" and "yy" begin with Y and still cancel, as
// does pressing Enter alone. Each answer gets its own machine because rows, clock and queued keys
// would otherwise carry over from the previous one.
TEST(FormatCommand, AnythingButYCancels) {
    for (const char* answer : {"n\n", "YES\n", "\n", "yy\n"}) {
        FilesMachine m;
        answerWithKeys(m, answer);
        m.logic.shell().cmdFormat({"a:"});
        std::string echoed(answer);
        // Enter ends the answer but is not echoed as a character, so "yy\n" must appear on the
        // screen as "yy".
        echoed.pop_back();
        // row() strips trailing blanks, so an empty answer leaves the question without the blank
        // that normally separates it from the echo.
        const std::string question =
            echoed.empty() ? "Continue format (Y/N)?" : "Continue format (Y/N)? " + echoed;
        EXPECT_EQ(m.rows(1, 4), (Rows{"WARNING: All data on drive A: will be deleted!", question, "", ""}))
            << answer;
        EXPECT_EQ(m.screen.cursorY(), 4);
        EXPECT_EQ(m.logic.fs().volumeLabel, "MS-DOS");
        // Keys from answerWithKeys arrive without moving the virtual clock, so a reading of zero
        // shows that no formatting step ran.
        EXPECT_EQ(m.clock.now(), msToNanos(0));
    }
}

TEST(FormatCommand, YesCountsAndTakesANewLabel) {
    FilesMachine m;
    // The two line ends split the text into two answers: "y" for the question and "mydisk" for the
    // label. If the command waited for yet another key, the helper would report a failure and stop
    // the machine.
    answerWithKeys(m, "y\nmydisk\n");
    m.logic.shell().cmdFormat({"a:"});
    // The counter goes through many steps but fills one screen row, because each step overwrites
    // the one before; what remains is the last value, 100%.
    EXPECT_EQ(m.rows(1, 10), (Rows{
                                 "WARNING: All data on drive A: will be deleted!",
                                 "Continue format (Y/N)? y",
                                 "100% formatted",
                                 "Format complete.",
                                 "",
                                 "Enter volume label for drive A: [max. 11 char.]: mydisk",
                                 "",
                                 "Volume label: MYDISK",
                                 "",
                                 "",
                             }));
    // The stored label is padded with blanks to eleven characters, here 6 letters plus 5 blanks.
    // The screen row above shows none of them because row() trims the end.
    EXPECT_EQ(m.logic.fs().volumeLabel, "MYDISK     ");
    // 101 steps of 50 ms plus 0 to 150 ms each.
    EXPECT_GE(m.clock.now(), msToNanos(101 * 50));
    // The pause differs from step to step, so the test accepts a range, 5,050 to 20,200 ms,
    // instead of one exact time.
    EXPECT_LE(m.clock.now(), msToNanos(101 * 200));
    EXPECT_EQ(m.logic.fs().getFiles("C:\\").size(), 35u); // nothing is removed
}

TEST(FormatCommand, LabelIsCutToElevenAndAnEmptyAnswerKeepsIt) {
    FilesMachine m;
    // Sixteen letters are typed and the first eleven, a to k, are kept in upper case. The capital
    // Y also shows that the confirmation ignores case.
    answerWithKeys(m, "Y\nabcdefghijklmnop\n");
    m.logic.shell().cmdFormat({"C:"});
    EXPECT_EQ(m.logic.fs().volumeLabel, "ABCDEFGHIJK");
    EXPECT_EQ(m.row(8), "Volume label: ABCDEFGHIJK");

    FilesMachine keep;
    // A label other than the initial "MS-DOS" is set first, so the check can tell a label that was
    // kept from one that was reset.
    keep.logic.fs().volumeLabel = "OLD        ";
    // The second line end is the empty answer to the label question.
    answerWithKeys(keep, "y\n\n");
    keep.logic.shell().cmdFormat({"b:"});
    EXPECT_EQ(keep.logic.fs().volumeLabel, "OLD        ");
    // No "Volume label:" row follows when the old label stays.
    EXPECT_EQ(keep.rows(6, 9), (Rows{"Enter volume label for drive B: [max. 11 char.]:", "", "", ""}));
    EXPECT_EQ(keep.screen.cursorY(), 8);
}

// No key handler is installed, so nobody answers. The fixture switches autorun off, which is why
// the test has to switch it on before the question can time out; with autoTypeStart at 3 that
// happens after 5,000 ms of virtual time.
TEST(FormatCommand, GivenUpWaitCancels) {
    FilesMachine m;
    m.logic.runSettings().autorunEnabled = true;
    m.logic.runSettings().autoTypeStart = 3;
    m.logic.shell().cmdFormat({"a:"});
    EXPECT_EQ(m.clock.now(), msToNanos(5000));
    EXPECT_EQ(m.rows(2, 4), (Rows{"Continue format (Y/N)?", "", ""}));
    // findRow returns 0 when no row begins with the text, so this asserts that the closing message
    // is absent.
    EXPECT_EQ(m.findRow("Format complete."), 0);
}

TEST(FormatCommand, WithoutDrive) {
    FilesMachine m;
    m.logic.shell().cmdFormat({});
    EXPECT_EQ(m.rows(1, 3), (Rows{"Required parameter missing", "", ""}));
}

TEST(FormatRun, AKeyEndsTheCounterAndStaysQueued) {
    FilesMachine m;
    // Virtual time halts at 1,000 ms. The blocked handler then queues a key and lifts the limit,
    // which places the key press in the middle of the count at a repeatable moment.
    m.clock.setHorizon(msToNanos(1000));
    m.clock.setBlockedHandler([&] {
        m.keyboard.inject(DOSKey::ch('x'));
        m.clock.setHorizon(Clock::Nanos::max());
    });
    m.logic.shell().cmdFormat_auto();
    const std::string counter = m.row(1);
    // "% formatted" has 11 characters, so with one digit the row has at least 12. Asserting this
    // first keeps the subtraction in the next line from wrapping below zero.
    ASSERT_GE(counter.size(), 12u);
    EXPECT_EQ(counter.substr(counter.size() - 11), "% formatted");
    // stoi stops at the percent sign, so "7% formatted" would give 7.
    const int percent = std::stoi(counter);
    // A step lasts 50 to 200 ms, so 1,000 ms hold about 5 to 20 steps of one percent. The bounds
    // leave room for where the count starts.
    EXPECT_GT(percent, 3);
    EXPECT_LT(percent, 20);
    EXPECT_EQ(m.rows(2, 4), (Rows{"Format complete.", "", ""}));
    // The key ends the count without being read, so it is still there for whoever reads the
    // keyboard next.
    EXPECT_EQ(m.keyboard.count(), 1u);
}

TEST(FormatRun, AQueuedKeySkipsTheCounter) {
    FilesMachine m;
    // The key is queued before the command starts, so the counter prints nothing: row 1 stays
    // empty and no virtual time passes.
    m.keyboard.inject(DOSKey::ctrlC());
    m.logic.shell().cmdFormat_auto();
    EXPECT_EQ(m.rows(1, 4), (Rows{"", "Format complete.", "", ""}));
    EXPECT_EQ(m.keyboard.count(), 1u);
    EXPECT_EQ(m.clock.now(), msToNanos(0));
}

TEST(DelCommand, DeletesFilesOfTheCurrentDirectory) {
    FilesMachine m;
    m.logic.shell().cmdDel({"readme.txt"});
    EXPECT_EQ(m.rows(1, 2), (Rows{"", ""}));
    EXPECT_FALSE(m.logic.fs().fileExists("C:\\", "README.TXT"));
    // The same name in other letter case now finds nothing, because the first call already removed
    // the file. Its message is on row 2, since a successful deletion prints one empty line.
    m.logic.shell().cmdDel({"README.TXT"});
    EXPECT_EQ(m.rows(2, 4), (Rows{"File not found", "", ""}));

    FilesMachine other;
    other.logic.shell().setCurrentDir("C:\\DOS");
    other.logic.shell().cmdDel({"C:\\TEMP\\*.*"}); // a directory part matches nothing, and asks nothing
    EXPECT_EQ(other.rows(1, 2), (Rows{"File not found", ""}));
    other.logic.shell().cmdDel({"*.hlp", "*.exe"}); // further words are ignored
    EXPECT_EQ(other.logic.fs().countFiles("C:\\DOS", "*.HLP").count, 0);
    EXPECT_EQ(other.logic.fs().countFiles("C:\\DOS", "*.EXE").count, 21);
    other.logic.shell().cmdDel({});
    // Row 4 follows from the calls before: the failed deletion used rows 1 and 2, and the
    // successful one printed an empty line on row 3.
    EXPECT_EQ(other.rows(4, 5), (Rows{"Required parameter missing", ""}));
}

TEST(DelCommand, AllFilesOnlyAfterY) {
    FilesMachine no;
    no.logic.shell().setCurrentDir("C:\\WINDOWS");
    answerWithKeys(no, "n\n");
    no.logic.shell().cmdDel({"*.*"});
    EXPECT_EQ(no.rows(1, 2), (Rows{"All files in directory will be deleted! Are you sure (Y/N)? n", ""}));
    EXPECT_EQ(no.screen.cursorY(), 2); // nothing more, not even an empty line
    EXPECT_EQ(no.logic.fs().getFiles("C:\\WINDOWS").size(), 38u);

    FilesMachine yes;
    yes.logic.shell().setCurrentDir("C:\\WINDOWS");
    answerWithKeys(yes, "y\n");
    // A lone star is treated like "*.*" and asks the same question.
    yes.logic.shell().cmdDel({"*"});
    EXPECT_EQ(yes.rows(1, 3),
              (Rows{"All files in directory will be deleted! Are you sure (Y/N)? y", "", ""}));
    EXPECT_EQ(yes.screen.cursorY(), 3);
    // Directories survive the deletion. Of the 38 entries, 30 files go and these 8 stay, the two
    // dot entries included.
    EXPECT_EQ(names(yes.logic.fs().getFiles("C:\\WINDOWS")),
              (Rows{".", "..", "SYSTEM", "COMMAND", "TEMP", "FONTS", "HELP", "MEDIA"}));
    // Deletion does not descend: SYSTEM still has its 10 files and two dot entries.
    EXPECT_EQ(yes.logic.fs().getFiles("C:\\WINDOWS\\SYSTEM").size(), 12u);
}

TEST(DelCommand, NobodyAnsweringCancels) {
    FilesMachine m;
    m.logic.runSettings().autorunEnabled = true;
    m.logic.shell().cmdDel({"*.*"});
    // Without an answer the question gives up after 15 seconds of virtual time and counts as a no,
    // so the root keeps its 35 entries.
    EXPECT_EQ(m.clock.now(), msToNanos(15000));
    EXPECT_EQ(m.logic.fs().getFiles("C:\\").size(), 35u);
}

TEST(CopyCommand, CopiesMatchingFilesWithOneLineEach) {
    FilesMachine m;
    m.logic.shell().cmdCopy({"*.txt", "c:\\temp"});
    EXPECT_EQ(m.rows(1, 7), (Rows{
                                "C:\\BOOTLOG.TXT => C:\\TEMP\\BOOTLOG.TXT [OK]",
                                "C:\\DETLOG.TXT => C:\\TEMP\\DETLOG.TXT [OK]",
                                "C:\\NETLOG.TXT => C:\\TEMP\\NETLOG.TXT [OK]",
                                "C:\\README.TXT => C:\\TEMP\\README.TXT [OK]",
                                "        4 file(s) copied",
                                "",
                                "",
                            }));
    // Four files at 100 ms each.
    EXPECT_EQ(m.clock.now(), msToNanos(400));
    // Copies are appended behind the dot entries in the order of the source listing.
    EXPECT_EQ(names(m.logic.fs().getFiles("C:\\TEMP")),
              (Rows{".", "..", "BOOTLOG.TXT", "DETLOG.TXT", "NETLOG.TXT", "README.TXT"}));
    EXPECT_EQ(m.logic.fs().getFiles("C:\\").size(), 35u);
}

TEST(CopyCommand, SourceDirectoryIsTakenAsWritten) {
    FilesMachine m;
    // A source with a directory part is not joined to the current directory. Although the current
    // directory is C:\, "windows\win.ini" is therefore not found, while the full path further down
    // is.
    m.logic.shell().cmdCopy({"windows\\win.ini", "C:\\TEMP"});
    EXPECT_EQ(m.rows(1, 3), (Rows{"File not found - windows\\win.ini", "        0 file(s) copied", ""}));
    m.logic.shell().setCurrentDir("C:\\DOS");
    m.logic.shell().cmdCopy({"C:\\WINDOWS\\WIN.INI", "\\TEMP"});
    EXPECT_EQ(m.row(4), "C:\\WINDOWS\\WIN.INI => \\TEMP\\WIN.INI [OK]");
    EXPECT_TRUE(m.logic.fs().dirExists("\\TEMP")); // a target as written, not joined
    // Without a leading backslash the target is joined to the current directory, giving
    // C:\DOS\TEMP. Each COPY here takes three rows, hence rows 4, 7 and 10.
    m.logic.shell().cmdCopy({"C:\\WINDOWS\\WIN.INI", "TEMP"});
    EXPECT_EQ(m.row(7), "C:\\WINDOWS\\WIN.INI => C:\\DOS\\TEMP\\WIN.INI [OK]");
    m.logic.shell().cmdCopy({"README.TXT"});
    EXPECT_EQ(m.rows(10, 11), (Rows{"Required parameter missing", ""}));
}

TEST(CopyCommand, UnknownTargetBecomesAHiddenListing) {
    FilesMachine m;
    // The second word is always taken as a directory, so this does not make a copy named B.TXT; it
    // makes a listing C:\B.TXT that holds README.TXT.
    m.logic.shell().cmdCopy({"README.TXT", "B.TXT"});
    EXPECT_EQ(m.row(1), "C:\\README.TXT => C:\\B.TXT\\README.TXT [OK]");
    EXPECT_EQ(names(m.logic.fs().getFiles("C:\\B.TXT")), (Rows{"README.TXT"}));
    EXPECT_TRUE(m.logic.fs().fileExists("C:\\", "README.TXT"));
    // The new listing gets no entry in its parent, so the root still counts 35.
    EXPECT_EQ(m.logic.fs().getFiles("C:\\").size(), 35u);
}

TEST(MoveCommand, MovesAndHidesTheSource) {
    FilesMachine m;
    m.logic.shell().cmdMove({"C:\\WINDOWS\\WIN.INI", "C:\\TEMP"});
    EXPECT_EQ(m.rows(1, 3),
              (Rows{"C:\\WINDOWS\\WIN.INI => C:\\TEMP\\WIN.INI [OK]", "        1 file(s) moved", ""}));
    EXPECT_TRUE(m.logic.fs().fileExists("C:\\TEMP", "WIN.INI"));
    EXPECT_FALSE(m.logic.fs().fileExists("C:\\WINDOWS", "WIN.INI"));
    // The first move hid the source, so repeating it in lower case fails, and the message shows
    // the word as it was typed.
    m.logic.shell().cmdMove({"c:\\windows\\win.ini", "C:\\TEMP"});
    EXPECT_EQ(m.rows(4, 6), (Rows{"File not found - c:\\windows\\win.ini", "        0 file(s) moved", ""}));
}

// A move hides its source, so a target that is wrong or is the source directory itself has to be
// refused before anything changes. Each case expects one refusal, a count of zero, and the same
// files and directories as before. The second case shows that letter case and a trailing backslash
// do not disguise the same directory.
TEST(MoveCommand, NeverLosesAFile) {
    struct Case {
        const char* dir;
        Params words;
        const char* refusal;
    };
    const Case cases[] = {
        {"C:\\", {"README.TXT", "C:\\"}, "File cannot be moved onto itself"},
        {"C:\\TEMP", {"C:\\WINDOWS\\*.INI", "c:\\windows\\"}, "File cannot be moved onto itself"},
        {"C:\\", {"README.TXT", "B.TXT"}, "Invalid directory - B.TXT"},
        {"C:\\", {"*.TXT", "C:\\NOWHERE"}, "Invalid directory - C:\\NOWHERE"},
        {"C:\\", {"*.TXT", "TEMP\\SUB"}, "Invalid directory - TEMP\\SUB"},
    };
    for (const auto& c : cases) {
        FilesMachine m;
        m.logic.shell().setCurrentDir(c.dir);
        // Splits the source word into directory and pattern: "C:\WINDOWS\*.INI" gives
        // "C:\WINDOWS\" and "*.INI". A word without a backslash refers to the current directory.
        const std::string source = c.words[0].find('\\') == std::string::npos
                                       ? c.dir
                                       : c.words[0].substr(0, c.words[0].rfind('\\') + 1);
        // Without a backslash rfind returns npos, and npos + 1 wraps to 0, so the whole word
        // becomes the pattern.
        const std::string pattern = c.words[0].substr(c.words[0].rfind('\\') + 1);
        const auto before = m.logic.fs().countFiles(source, pattern).count;
        const auto directories = m.logic.fs().directories().size();
        m.logic.shell().cmdMove(c.words);
        EXPECT_EQ(m.rows(1, 3), (Rows{c.refusal, "        0 file(s) moved", ""})) << c.words[1];
        EXPECT_EQ(m.logic.fs().countFiles(source, pattern).count, before) << c.words[1];
        // Unlike COPY, MOVE must not create a listing for an unknown target.
        EXPECT_EQ(m.logic.fs().directories().size(), directories) << c.words[1];
        EXPECT_TRUE(m.logic.fs().deletedFiles().empty());
    }
}

TEST(MoveCommand, IntoAListingCopyMade) {
    // A target that COPY created is a directory for MOVE as it is for CD and DIR.
    FilesMachine m;
    m.logic.shell().cmdCopy({"README.TXT", "B.TXT"});
    m.logic.shell().cmdMove({"CONFIG.SYS", "B.TXT"});
    EXPECT_EQ(m.row(4), "C:\\CONFIG.SYS => C:\\B.TXT\\CONFIG.SYS [OK]");
    // The moved file goes to the end of the listing, after the one that COPY put there.
    EXPECT_EQ(names(m.logic.fs().getFiles("C:\\B.TXT")), (Rows{"README.TXT", "CONFIG.SYS"}));
    EXPECT_FALSE(m.logic.fs().fileExists("C:\\", "CONFIG.SYS"));
}

TEST(MoveCommand, WholeDirectoryThenItsListing) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\WINDOWS\\SYSTEM");
    m.logic.shell().cmdMove({"*.*", "C:\\TEMP"});
    // Ten result rows come first, so the total is on row 11.
    EXPECT_EQ(m.row(11), "        10 file(s) moved");
    EXPECT_EQ(names(m.logic.fs().getFiles("C:\\WINDOWS\\SYSTEM")), (Rows{".", ".."}));
    const auto temp = m.logic.fs().getFiles("C:\\TEMP");
    // Two dot entries plus ten moved files. This is an ASSERT because the lines below index up to
    // 11.
    ASSERT_EQ(temp.size(), 12u);
    EXPECT_EQ(temp[2].fullName(), "KERNEL32.DLL");
    // Compares the whole record, so size, date and time must arrive with the name.
    EXPECT_EQ(temp[11], (VornFile{"DURNE", "DLL", 666, "06-06-99", " 6:06a", false}));
}

} // namespace
