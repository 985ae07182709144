// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "test_files_fixture.hpp"

namespace {

using Rows = std::vector<std::string>;

// Each case starts on a fresh machine, so no directory change or screen text carries over. Letter
// case, forward slashes, doubled separators and a trailing separator make no difference to a valid
// path.
TEST(CdCommand, ChangesOrRefuses) {
    struct Case {
        const char* from;
        Params words;
        const char* to;
        bool invalid;
    };
    const Case cases[] = {
        {"C:\\", {".."}, "C:\\", false},
        {"C:\\WINDOWS\\SYSTEM", {".."}, "C:\\WINDOWS", false},
        {"C:\\WINDOWS", {".."}, "C:\\", false},
        {"C:\\", {"windows"}, "C:\\WINDOWS", false},
        {"C:\\", {"WINDOWS\\"}, "C:\\WINDOWS", false},
        {"C:\\", {"/WINDOWS"}, "C:\\WINDOWS", false},
        {"C:\\", {"windows\\system"}, "C:\\WINDOWS\\SYSTEM", false},
        {"C:\\", {"\\DOS"}, "C:\\DOS", false},
        {"C:\\WINDOWS", {"\\DOS"}, "C:\\WINDOWS", true},
        {"C:\\PROGRAMME\\GAMES", {"C:\\DOS"}, "C:\\DOS", false},
        {"C:\\PROGRAMME\\GAMES", {"c:/programme//tools/"}, "C:\\PROGRAMME\\TOOLS", false},
        {"C:\\", {"c:\\nothere"}, "C:\\", true},
        {"C:\\DOS", {"C:"}, "C:\\", false},
        {"C:\\DOS", {"C:\\"}, "C:\\", false},
        {"C:\\DOS", {"\\"}, "C:\\", false},
        {"C:\\DOS", {"..\\DOS"}, "C:\\DOS", true},
        {"C:\\", {"dos", "windows"}, "C:\\DOS", false}, // further words ignored
        {"C:\\", {"README.TXT"}, "C:\\", true},
    };
    for (const auto& c : cases) {
        FilesMachine m;
        m.logic.shell().setCurrentDir(c.from);
        m.logic.shell().cmdCd(c.words);
        const std::string where = std::string(c.from) + " CD " + c.words[0];
        EXPECT_EQ(m.logic.shell().currentDir(), c.to) << where;
        if (c.invalid) {
            // A refusal takes two rows, the message and an empty one, and leaves the directory as
            // it was.
            EXPECT_EQ(m.rows(1, 3), (Rows{"Invalid directory", "", ""})) << where;
        } else {
            EXPECT_EQ(m.row(1), "") << where; // a change writes nothing at all
            EXPECT_EQ(m.screen.cursorY(), 1) << where;
        }
    }
}

// Each call prints the path and an empty line, so the second path lands on row 3.
TEST(CdCommand, AloneShowsTheDirectory) {
    FilesMachine m;
    m.logic.shell().cmdCd({});
    m.logic.shell().setCurrentDir("C:\\WINDOWS\\MEDIA");
    m.logic.shell().cmdCd({});
    EXPECT_EQ(m.rows(1, 5), (Rows{"C:\\", "", "C:\\WINDOWS\\MEDIA", "", ""}));
}

TEST(TreeCommand, WholeDriveWhateverTheCurrentDirectory) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\WINDOWS\\FONTS");
    m.logic.shell().cmdTree();
    std::vector<std::string> shown;
    for (const auto& r : m.rows(1, 18))
        shown.push_back(Cp437::toUtf8(r));
    EXPECT_EQ(shown, (Rows{
                         "Directory PATH listing for Volume MS-DOS",
                         "Volume Serial Number is 1830-AZF7",
                         "C:\\",
                         "├───DOS",
                         "├───WINDOWS",
                         "│   ├───SYSTEM",
                         "│   ├───COMMAND",
                         "│   ├───TEMP",
                         "│   ├───FONTS",
                         "│   ├───HELP",
                         "│   └───MEDIA",
                         "├───PROGRAMME",
                         "│   ├───TOOLS",
                         "│   └───GAMES",
                         "└───TEMP",
                         "",
                         "",
                         "",
                     }));
    // The literal is split before DOS because D is a hex digit and would otherwise be read as part
    // of the last \xC4 escape.
    EXPECT_EQ(m.row(4), std::string("\xC3\xC4\xC4\xC4"
                                    "DOS")); // tee and lines as code page 437 bytes
    EXPECT_EQ(m.logic.shell().currentDir(), "C:\\WINDOWS\\FONTS");
    // Twelve directory rows at 50 ms each make 600 ms; the two header rows and the root row add no
    // delay.
    EXPECT_EQ(m.clock.now(), msToNanos(12 * 50));
}

// The key is noticed after the first directory row has been written. It is not consumed, so one
// key is still queued when the command returns.
TEST(TreeCommand, AQueuedKeyStopsItAndWaitsForThePrompt) {
    FilesMachine m;
    m.keyboard.inject(DOSKey::ch('x'));
    m.logic.shell().cmdTree();
    EXPECT_EQ(Cp437::toUtf8(m.row(4)), "├───DOS");
    EXPECT_EQ(m.rows(5, 6), (Rows{"", ""}));
    EXPECT_EQ(m.keyboard.count(), 1u);
}

TEST(TreeCommand, ShowsANewLabel) {
    FilesMachine m;
    // The label is padded with blanks to eleven characters. It is set after the machine is built,
    // so the header must read it when the command runs.
    m.logic.fs().volumeLabel = "MYDISK     ";
    m.logic.shell().cmdTree();
    EXPECT_EQ(m.row(1), "Directory PATH listing for Volume MYDISK");
}

TEST(TypeCommand, Messages) {
    struct Case {
        const char* dir;
        Params words;
        Rows expected;
    };
    // The .COM and .EXE endings are refused whatever the directory, even for a name like
    // nothere.exe, and messages repeat the word as typed. A listed file without text and a
    // directory share one answer, while IO.SYS is found only from the root here.
    const Case cases[] = {
        {"C:\\", {}, {"Required parameter missing", ""}},
        {"C:\\", {"COMMAND.COM"}, {"Access denied - COMMAND.COM", ""}},
        {"C:\\", {"nothere.exe"}, {"Access denied - nothere.exe", ""}},
        {"C:\\DOS", {"readme.com"}, {"Access denied - readme.com", ""}},
        {"C:\\", {"C:\\DOS\\EDIT.HLP"}, {"File not found - C:\\DOS\\EDIT.HLP", ""}},
        {"C:\\", {"io.sys"}, {"File has no readable content.", ""}},
        {"C:\\", {"DOS"}, {"File has no readable content.", ""}},
        {"C:\\DOS", {"IO.SYS"}, {"File not found - IO.SYS", ""}},
        {"C:\\WINDOWS", {"ndislog.txt"}, {"File has no readable content.", ""}},
    };
    for (const auto& c : cases) {
        FilesMachine m;
        m.logic.shell().setCurrentDir(c.dir);
        m.logic.shell().cmdType(c.words);
        EXPECT_EQ(m.rows(1, 2), c.expected) << c.dir << " " << (c.words.empty() ? "" : c.words[0]);
        // Message and empty line fill rows 1 and 2, leaving the cursor on row 3.
        EXPECT_EQ(m.screen.cursorY(), 3);
    }
}

TEST(TypeCommand, BuiltInTextInAnyDirectoryWithoutDelay) {
    FilesMachine m;
    m.logic.shell().setCurrentDir("C:\\PROGRAMME\\GAMES");
    m.logic.shell().cmdType({"win.ini"});
    EXPECT_EQ(m.rows(1, 11),
              (Rows{"[windows]", "load=", "run=", "NullPort=None", "[Desktop]", "Wallpaper=(None)",
                    "TileWallpaper=0", "[fonts]", "[extensions]", "", ""}));
    // The clock has not moved, so the text is written without any paced output.
    EXPECT_EQ(m.clock.now(), msToNanos(0));
}

// The readme of the bundle is longer than one page.
struct LongText {
    FilesMachine m;
    Rows lines;
    // Splits the readme into the rows TYPE should show. A text ending in a newline gets a final
    // empty entry, because start then equals the size and the loop runs once more.
    LongText() {
        const auto text = m.logic.fs().getFileContent("README.TXT");
        std::size_t start = 0;
        while (text && start <= text->size()) {
            // The last line may have no newline; find then returns npos, and the minimum cuts it
            // at the end of the text.
            const auto end = std::min(text->find('\n', start), text->size());
            lines.push_back(text->substr(start, end - start));
            start = end + 1;
        }
        // Screen rows are compared without trailing blanks, so the expected lines lose theirs too.
        // For a line of blanks only, npos + 1 wraps to 0 and the whole line is erased.
        for (auto& l : lines)
            l.erase(l.find_last_not_of(' ') + 1);
    }
};

TEST(TypeCommand, PagesEveryTwentyFourLines) {
    LongText t;
    // More than 24 and at most 48 lines guarantee exactly one prompt, which the count below relies
    // on.
    ASSERT_GT(t.lines.size(), 24u);
    ASSERT_LE(t.lines.size(), 48u);
    std::vector<Rows> prompts;
    // The screen is copied while the command waits, since the prompt is gone once the key is
    // answered.
    t.m.answerWaits([&] {
        prompts.push_back(t.m.rows(1, 25));
        return DOSKey::ch(' ');
    });
    t.m.logic.shell().cmdType({"readme.txt"});
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0][0], t.lines[0]);
    EXPECT_EQ(prompts[0][23], t.lines[23]);
    EXPECT_EQ(prompts[0][24], "Press any key to continue . . .");
    // The rest follows over the prompt's row, then one empty line.
    const int last = t.m.screen.cursorY() - 2;
    EXPECT_EQ(t.m.row(last), t.lines.back());
    EXPECT_EQ(t.m.row(last + 1), "");
    EXPECT_EQ(t.m.findRow("Press any key"), 0);
}

// Ctrl+C ends the paging only while breakEnabled is set; otherwise it continues like Enter or x. Q
// in either case and Escape are tested as stopping keys.
TEST(TypeCommand, KeysThatEndThePaging) {
    struct Case {
        DOSKey key;
        bool breakOn;
        bool stops;
    };
    const Case cases[] = {
        {DOSKey::ch('q'), true, true},  {DOSKey::ch('Q'), true, true},   {DOSKey::escape(), true, true},
        {DOSKey::ctrlC(), true, true},  {DOSKey::ctrlC(), false, false}, {DOSKey::enter(), true, false},
        {DOSKey::ch('x'), true, false},
    };
    for (const auto& c : cases) {
        LongText t;
        t.m.logic.runSettings().breakEnabled = c.breakOn;
        t.m.answerWaits([&] { return c.key; });
        t.m.logic.shell().cmdType({"README.TXT"});
        if (c.stops) {
            // 24 lines, the cleared prompt row, then the closing empty line scrolls by one.
            EXPECT_EQ(t.m.row(23), t.lines[23]) << int(c.key.kind) << " " << int(c.key.value);
            EXPECT_EQ(t.m.rows(24, 25), (Rows{"", ""}));
            EXPECT_EQ(t.m.screen.cursorY(), 25);
            // Before the scroll row 1 held lines[0]; after it, row n holds lines[n], up to
            // lines[23] on row 23.
            EXPECT_EQ(t.m.row(1), t.lines[1]);
        } else {
            // When paging goes on, the last line stands two rows above the cursor, with the
            // closing empty line between them.
            EXPECT_EQ(t.m.row(t.m.screen.cursorY() - 2), t.lines.back()) << int(c.key.kind);
        }
    }
}

} // namespace
