// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "test_files_fixture.hpp"

namespace {

using Rows = std::vector<std::string>;

TEST(DirCommand, StandardListingOfADirectory) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\WINDOWS\\MEDIA");
    m.logic.shell().cmdDir({});
    // The expected text fixes column positions as well as values. In this layout the two dot
    // entries are listed and counted as directories.
    EXPECT_EQ(m.rows(1, 17), (Rows{
                                 "",
                                 " Volume in drive C is MS-DOS",
                                 " Volume Serial Number is 1830-AZF7",
                                 " Directory of C:\\WINDOWS\\MEDIA",
                                 "",
                                 ".            <DIR>          05-12-99   4:24p",
                                 "..           <DIR>          05-12-99   4:24p",
                                 "CHIMES   WAV         15,920 04-23-99  10:22p",
                                 "CHORD    WAV         24,982 04-23-99  10:22p",
                                 "DING     WAV         11,598 04-23-99  10:22p",
                                 "TADA     WAV         27,804 04-23-99  10:22p",
                                 "CANYON   MID         33,883 04-23-99  10:22p",
                                 "PASSPORT MID         34,498 04-23-99  10:22p",
                                 "        6 file(s)           148,685 bytes",
                                 "        2 dir(s)      1,273,356,288 bytes free",
                                 "",
                                 "",
                             }));
    EXPECT_EQ(m.screen.cursorY(), 17);
    // Eight entries, the two dot entries and six files, at 50 ms each; header and totals take no
    // time.
    EXPECT_EQ(m.clock.now(), msToNanos(8 * 50)); // one paced row after another
}

TEST(DirCommand, WideListingSkipsDotEntriesAndBracketsDirectories) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\PROGRAMME");
    m.logic.shell().cmdDir({"/w"});
    // Rows 1 to 4 hold the same header as the standard layout. Each name is padded to 16 columns,
    // and the total of 2 directories leaves out the dot entries that this layout skips.
    EXPECT_EQ(m.rows(5, 10), (Rows{
                                 "",
                                 "[TOOLS]         [GAMES]",
                                 "        0 file(s)                 0 bytes",
                                 "        2 dir(s)      1,273,356,288 bytes free",
                                 "",
                                 "",
                             }));
    EXPECT_EQ(m.clock.now(), msToNanos(0)); // not paced
}

TEST(DirCommand, WideRowsOfFiveFillTheScreenWidth) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\DOS");
    m.logic.shell().cmdDir({"/W"});
    // 41 files: eight full rows, each followed by the empty row the wrap leaves, and one name;
    // 26 rows in all, so the screen has scrolled by one.
    EXPECT_EQ(m.row(3), " Directory of C:\\DOS");
    // Names would start on row 6, but the scroll moved them up to row 5. Full rows then take two
    // screen rows each, which puts the eighth on row 19 and the single last name on row 21.
    EXPECT_EQ(m.row(5), "EDIT.COM        EDIT.HLP        QBASIC.EXE      QBASIC.HLP      DELTREE.EXE");
    EXPECT_EQ(m.row(6), "");
    EXPECT_EQ(m.row(19), "GRAPHICS.COM    PRINT.EXE       RECOVER.EXE     APPEND.EXE      EGA.CPI");
    EXPECT_EQ(m.row(20), "");
    EXPECT_EQ(m.row(21), "COUNTRY.SYS");
    EXPECT_EQ(m.row(22), "        41 file(s)         1,269,303 bytes");
    EXPECT_EQ(m.row(23), "        0 dir(s)      1,273,356,288 bytes free");
    EXPECT_EQ(m.screen.cursorY(), 25);
}

TEST(DirCommand, PathsAndPatterns) {
    struct Case {
        const char* currentDir;
        Params params;
        const char* directory; // the header's directory
        const char* firstName; // the first name listed, or "" for "File not found"
        int files;
        int dirs;
    };
    // All wide, so every listing fits the screen.
    const Case cases[] = {
        {"C:\\", {"/W"}, "C:\\", "AUTOEXEC.BAT", 29, 4},
        {"C:\\PROGRAMME", {"games", "/W"}, "C:\\PROGRAMME\\GAMES", "DOOM.EXE", 4, 0},
        {"C:\\", {"GAMES", "/W"}, "C:\\", "", 0, 0},
        {"C:\\", {"readme.txt", "/W"}, "C:\\", "README.TXT", 1, 0},
        {"C:\\", {"NOPE", "/W"}, "C:\\", "", 0, 0},
        {"C:\\WINDOWS", {"C:", "/W"}, "C:\\WINDOWS", "", 0, 0},
        {"C:\\PROGRAMME\\GAMES", {"\\DOS", "/W"}, "C:\\PROGRAMME\\GAMES", "", 0, 0},
        {"C:\\", {"\\WINDOWS\\MEDIA", "/W"}, "C:\\WINDOWS\\MEDIA", "CHIMES.WAV", 6, 0},
        {"C:\\", {"\\programme", "/W"}, "C:\\PROGRAMME", "[TOOLS]", 0, 2},
        {"C:\\WINDOWS", {"C:\\DOS\\*.EXE", "/W"}, "C:\\DOS", "QBASIC.EXE", 21, 0},
        {"C:\\", {"c:\\nowhere\\*.*", "/W"}, "C:\\NOWHERE", "", 0, 0},
        {"C:\\", {"windows\\*.ini", "/W"}, "C:\\WINDOWS", "WIN.INI", 5, 0},
        {"C:\\", {"WINDOWS\\SYSTEM", "/W"}, "C:\\WINDOWS\\SYSTEM", "KERNEL32.DLL", 10, 0},
        {"C:\\WINDOWS", {"system\\", "/W"}, "C:\\WINDOWS\\SYSTEM", "KERNEL32.DLL", 10, 0},
        {"C:\\WINDOWS", {"SYSTEM\\GDI32.DLL", "/W"}, "C:\\WINDOWS\\SYSTEM", "GDI32.DLL", 1, 0},
        {"C:\\", {"*.", "/W"}, "C:\\", "[DOS]", 0, 4},
        {"C:\\WINDOWS\\MEDIA", {"/S", "/W", "/Q"}, "C:\\WINDOWS\\MEDIA", "CHIMES.WAV", 6, 0},
        {"C:\\", {"DOS", "WINDOWS", "/W"}, "C:\\WINDOWS", "WIN.COM", 30, 6}, // the later word wins
    };
    for (const auto& c : cases) {
        FilesMachine m;
        m.logic.shell().setCurrentDir(c.currentDir);
        m.logic.shell().cmdDir(c.params);
        // Names the failing case in the output, since all cases share the same assertions.
        const std::string where = std::string(c.currentDir) + " " + c.params[0];
        EXPECT_EQ(m.row(4), std::string(" Directory of ") + c.directory) << where;
        // An empty first name marks a case that finds nothing. No totals are printed then, so the
        // checks below are skipped.
        if (*c.firstName == 0) {
            EXPECT_EQ(m.rows(6, 8), (Rows{"File not found", "", ""})) << where;
            continue;
        }
        // A wide row can hold five names, so only its beginning is compared.
        EXPECT_EQ(m.row(6).substr(0, std::string(c.firstName).size()), c.firstName) << where;
        // The row of the totals depends on how many names were listed, so it is searched for.
        // Names start on row 6, so a result above 6 also rules out 0, which findRow returns when
        // nothing matches.
        const int summary = m.findRow("        " + std::to_string(c.files) + " file(s) ");
        EXPECT_GT(summary, 6) << where;
        // rfind with position 0 tests whether the row begins with the text; the rest of the row,
        // the free space, is not compared.
        EXPECT_EQ(m.row(summary + 1).rfind("        " + std::to_string(c.dirs) + " dir(s) ", 0), 0u) << where;
    }
}

TEST(DirCommand, DotDotListsTheSelfEntry) {
    // ".." is compared with NAME.EXT, so the entry "." (matched as "..") is the one that fits.
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\DOS");
    m.logic.shell().cmdDir({".."});
    EXPECT_EQ(m.row(4), " Directory of C:\\DOS");
    EXPECT_EQ(m.row(6), ".            <DIR>          05-12-99   4:22p");
    EXPECT_EQ(m.row(7), "        0 file(s)                 0 bytes");
    // The one matching entry is counted as a directory, as dot entries are in the standard layout.
    EXPECT_EQ(m.row(8), "        1 dir(s)      1,273,356,288 bytes free");
}

TEST(DirCommand, RootCountsDotEntriesOnlyInTheStandardLayout) {
    FilesMachine m;
    m.logic.shell().cmdDir({});
    std::int64_t bytes = 0;
    // The expected total comes from the file system itself, so the test does not depend on the
    // sizes of the root files.
    for (const auto& f : m.logic.fs().getFiles("C:\\"))
        bytes += f.size;
    const std::string total = formatNumber(bytes);
    // 43 rows: the screen shows the end of the listing.
    EXPECT_EQ(m.row(21), "TEMP         <DIR>          01-08-01   9:15a");
    // The byte count is right-aligned in 14 columns: a total such as "148,685" gets 7 blanks in
    // front. Five header rows and 35 entries put this line at output row 41, which a scroll of 19
    // brings to screen row 22.
    EXPECT_EQ(m.row(22), "        29 file(s)    " + std::string(14 - total.size(), ' ') + total + " bytes");
    // Four real directories plus the two dot entries; the wide listing of the root counts 4.
    EXPECT_EQ(m.row(23), "        6 dir(s)      1,273,356,288 bytes free");
    EXPECT_EQ(m.row(17), dirRow(m.logic.fs().getFiles("C:\\", std::string("README.TXT")).at(0)));
}

TEST(DirCommand, PagesHoldNineteenThenTwentyTwoRows) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\DOS");
    std::vector<Rows> prompts;
    // The handler runs while the command waits at a prompt, so each stored picture shows the
    // screen exactly as the user would see it on that page.
    m.answerWaits([&] {
        prompts.push_back(m.rows(1, 25));
        return DOSKey::escape(); // any key goes on, Escape too
    });
    m.logic.shell().cmdDir({"/p"});
    const auto dos = m.logic.fs().getFiles("C:\\DOS");
    // 43 entries split into 19, 22 and a last 2, so there are two prompts. It is an ASSERT because
    // the checks below index both pictures.
    ASSERT_EQ(prompts.size(), 2u);
    // Screen rows count from 1 but the stored vector from 0.
    auto at = [&](int prompt, int row) { return prompts[prompt][row - 1]; };
    EXPECT_EQ(at(0, 4), " Directory of C:\\DOS");
    EXPECT_EQ(at(0, 6), dirRow(dos[0]));
    // The header takes rows 1 to 5, which leaves rows 6 to 24 for entries 0 to 18 and row 25 for
    // the prompt.
    EXPECT_EQ(at(0, 24), dirRow(dos[18]));
    EXPECT_EQ(at(0, 25), "Press any key to continue . . .");
    // The next entry overwrote the prompt; 22 entries later the prompt comes again.
    EXPECT_EQ(at(1, 2), dirRow(dos[18]));
    EXPECT_EQ(at(1, 3), dirRow(dos[19]));
    // Entries 19 to 40 fill rows 3 to 24, the 22 rows of a later page. The last entry of the first
    // page stays visible above them, on row 2.
    EXPECT_EQ(at(1, 24), dirRow(dos[40]));
    EXPECT_EQ(at(1, 25), "Press any key to continue . . .");
    // The second prompt is gone because entry 41 was written over it. The last two entries do not
    // fill a page, so the totals follow without another prompt.
    EXPECT_EQ(m.rows(19, 25), (Rows{dirRow(dos[40]), dirRow(dos[41]), dirRow(dos[42]),
                                    "        41 file(s)         1,269,303 bytes",
                                    "        2 dir(s)      1,273,356,288 bytes free", "", ""}));
}

TEST(DirCommand, WidePagingCountsRows) {
    // Both switches in any case: the wide layout pages by its rows of five.
    FilesMachine m;
    // 150 names make exactly 30 rows of five, so paging by entries instead of rows would bring
    // many more prompts.
    for (int i = 0; i < 150; ++i)
        m.logic.fs().copyFile(VornFile{"F" + std::to_string(i), "DAT", 1, "01-01-01", " 1:00a", false},
                              "C:\\TEMP");
    int prompts = 0;
    m.answerWaits([&] {
        ++prompts;
        // The prompt has to be on the cursor's own row, which is where the next output overwrites
        // it.
        EXPECT_EQ(m.row(m.screen.cursorY()), "Press any key to continue . . .");
        return DOSKey::ch(' ');
    });
    m.logic.shell().cmdDir({"c:\\temp", "/W", "/p"});
    // 30 full rows: a prompt after 19 (3 header rows counted first), none for the last 11.
    EXPECT_EQ(prompts, 1);
    // The last names are on row 20. That row is full and leaves row 21 empty, so the totals begin
    // on row 22.
    EXPECT_EQ(m.findRow("        150 file(s)"), 22);
    EXPECT_EQ(m.row(20), "F145.DAT        F146.DAT        F147.DAT        F148.DAT        F149.DAT");
}

TEST(DirCommand, ControlCStopsTheListingWithBreakOn) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\WINDOWS\\MEDIA");
    // The key is queued before the listing starts, yet the first entry still appears: the keyboard
    // is looked at after a row is printed, not before.
    m.keyboard.inject(DOSKey::ctrlC());
    m.logic.shell().cmdDir({});
    // Breaking off still prints the totals, but they cover only what was listed: no files and one
    // directory, the "." entry.
    EXPECT_EQ(m.rows(6, 10), (Rows{".            <DIR>          05-12-99   4:24p", "^C",
                                   "        0 file(s)                 0 bytes",
                                   "        1 dir(s)      1,273,356,288 bytes free", ""}));
    // Control-C is taken from the queue, so the next command does not see it.
    EXPECT_FALSE(m.keyboard.keypressed());
}

TEST(DirCommand, OtherKeysAreSwallowedAndBreakOffKeepsThem) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\WINDOWS\\MEDIA");
    // An ordinary key neither stops nor shortens the listing, but it is removed from the queue.
    m.keyboard.inject(DOSKey::ch('a'));
    m.logic.shell().cmdDir({});
    EXPECT_EQ(m.row(14), "        6 file(s)           148,685 bytes");
    EXPECT_FALSE(m.keyboard.keypressed());

    FilesMachine off;
    // With break off the listing leaves the keyboard alone: it runs to the end and Control-C is
    // still queued afterwards.
    off.logic.runSettings().breakEnabled = false;
    off.logic.shell().setCurrentDir("C:\\WINDOWS\\MEDIA");
    off.keyboard.inject(DOSKey::ctrlC());
    off.logic.shell().cmdDir({});
    EXPECT_EQ(off.row(14), "        6 file(s)           148,685 bytes");
    EXPECT_EQ(off.keyboard.count(), 1u);
}

TEST(DirCommand, ManyStarsTypedAtThePromptAnswerAtOnce) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\DOS");
    // With 120 stars around a character that no name contains, a matcher that tries every way of
    // dividing the name among the stars would practically never finish. The test relies on the
    // command returning at all.
    m.logic.shell().cmdDir({std::string(60, '*') + "#" + std::string(60, '*')});
    EXPECT_EQ(m.row(6), "File not found");
    FilesMachine hit;
    hit.logic.shell().setCurrentDir("C:\\DOS");
    // Here the part before the dot does fit names such as DELTREE, so the matcher gets further
    // before the extension fails; each question mark needs a character of its own.
    hit.logic.shell().cmdDir(
        {std::string(60, '*') + "D" + std::string(60, '*') + "." + std::string(60, '?')});
    EXPECT_EQ(hit.row(6), "File not found"); // no extension has sixty characters
}

} // namespace
