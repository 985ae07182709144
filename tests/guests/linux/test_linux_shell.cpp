// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

#include "linux/LinuxShellLines.hpp"
#include "linux/LinuxText.hpp"

using linux_test::Server;

namespace {

// Keys one virtual millisecond apart from `ms` on; returns the time after the last.
long long typeAt(FakeGuestContext& ctx, long long ms, std::string_view text) {
    // Adds no Enter, so a test can go on with cursor keys, Escape or Ctrl-C at the returned time.
    // "hello" from 10 on takes 10 to 14 and returns 15.
    for (char c : text)
        ctx.keyAt(ms++, DOSKey::ch(static_cast<std::uint8_t>(c)));
    return ms;
}

} // namespace

TEST(LinuxShell, CommandsAnswerWithTheirFixedLines) {
    // One server answers the whole table, so a line added to it must not change the directory or
    // end the shell, or the cases after it would run in another state.
    Server s;
    struct Case {
        const char* line;
        const char* output;
    };
    // The table also fixes how input is read: the command word is lowered before it is looked up
    // and echoed, as "FROBNICATE" shows, while echo keeps quotes and double blanks and still
    // replaces the variables. Of "uname -rn" just the release is answered.
    for (const Case& c : std::vector<Case>{
             {"whoami", "root\n"},
             {"id", "uid=0(root) gid=0(root) groups=0(root)\n"},
             {"hostname", "srv-01\n"},
             {"uname", "Linux\n"},
             {"uname -r", "6.1.0-13-amd64\n"},
             {"uname -n", "srv-01\n"},
             {"uname -m", "x86_64\n"},
             {"uname -rn", "6.1.0-13-amd64\n"},
             {"uname -a", "Linux srv-01 6.1.0-13-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29) "
                          "x86_64 GNU/Linux\n"},
             {"ifconfig",
              "\nCommand 'ifconfig' not found, but can be installed with:\napt install net-tools\n\n"},
             {"echo $HOME:$USER", "/root:root\n"},
             {"echo", "\n"},
             {"echo \"$HOSTNAME\"  'x'", "\"srv-01\"  'x'\n"},
             {"echo $PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"},
             {"who", "root     pts/0        2026-04-07 09:15 (192.168.1.42)\n"},
             {"rm -rf /", "rm: Operation not permitted\n"},
             {"CHOWN root x", "chown: Operation not permitted\n"},
             {"vim /etc/hosts", "vim: not available in this session\n"},
             {"su -", "Already running as root\n"},
             {"FROBNICATE now", "bash: frobnicate: command not found\n"},
             {"boot linux", "Already running Linux.\n"},
             {"boot  UNIX ", "Already running Linux.\n"},
             {"boot c64", "bash: boot c64: only available from DOS\n"},
             {"boot QL", "bash: boot ql: only available from DOS\n"},
             {"boot tos", "bash: boot tos: only available from DOS\n"},
             {"boot amiga", "bash: boot: unknown OS 'amiga'\n"},
             {"df", "Filesystem     1K-blocks  Used Avail Use% Mounted on\n"
                    "udev            999500       0    999500   0% /dev\n"
                    "tmpfs           204536     592    203944   1% /run\n"
                    "/dev/vda1     82042128 12384516  68238308  16% /\n"
                    "tmpfs          1019764       0   1019764   0% /dev/shm\n"},
         })
        EXPECT_EQ(s.run(c.line), c.output) << c.line;
    EXPECT_EQ(s.lines("df -hT").size(), 7u);
    // Index 6 is the seventh line: with -h the table has two rows more than the five lines of
    // plain "df" above.
    EXPECT_EQ(s.lines("df -h")[6], "tmpfs          200M     0  200M   0% /run/user/0");
    EXPECT_EQ(s.lines("free -h")[2], "Swap:          512Mi          0B       512Mi");
    EXPECT_EQ(s.lines("free -m")[1],
              "Mem:         2039528      421888      524800       24576     1092840     1455208");
    // The refused "boot" lines of the table must not leave a restart waiting.
    EXPECT_EQ(s.shell.pendingReboot, false);
}

// Builds its own shell instead of a Server because the context needs a fixed start time. The
// transcript takes the written text as it is, without the wrapping of the screen, and is emptied
// between commands because it keeps growing.
TEST(LinuxShell, ClockLinesFollowTheWallClock) {
    // 2026-04-07 09:15:32 UTC
    FakeGuestContext ctx(7, 1775553332);
    LinuxConsole out(ctx.screen());
    std::string transcript;
    out.setTranscript(&transcript);
    const UnixFs fs = buildUnixFilesystem();
    std::string dir = "/root";
    LinuxShell shell(ctx, out, fs, dir);
    std::tm tm{};
    const std::time_t t = 1775553332;
    // The expected clock and zone are worked out in the local zone of the machine that runs the
    // test, so the test does not depend on a particular zone.
    localtime_r(&t, &tm);
    char clock[16], zone[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::strftime(zone, sizeof zone, "%Z", &tm);
    shell.executeLine("uptime");
    EXPECT_EQ(transcript,
              " " + std::string(clock) + " up 3 days, 14:23,  1 user,  load average: 0.08, 0.12, 0.15\n");
    transcript.clear();
    shell.executeLine("w");
    EXPECT_EQ(Server::split(transcript).size(), 3u);
    transcript.clear();
    shell.executeLine("date");
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // "Tue Apr 07" has ten characters. The fixed "0" before the day holds in all zones: 09:15 UTC
    // on the 7th is the 6th or the 7th everywhere, one digit either way.
    EXPECT_EQ(transcript.substr(0, 10),
              std::string(days[tm.tm_wday]) + " Apr 0" + std::to_string(tm.tm_mday));
    EXPECT_NE(transcript.find(std::string(clock) + " " + zone + " 2026"), std::string::npos) << transcript;
}

TEST(LinuxShell, LinesAreTrimmedSplitAndKeptInTheHistory) {
    Server s;
    s.dir = "/etc";
    EXPECT_EQ(s.lines("  LS   -la  ")[0], "total 76"); // ls -la of /etc: the argument text is "  -la"
    // The history keeps the line as typed, with its capitals and inner blanks; just the blanks at
    // both ends are gone.
    EXPECT_EQ(s.shell.history().back(), "LS   -la");
    s.run("pwd");
    s.run("pwd");
    s.run("   ");
    // The second "pwd" repeats the newest entry and the blank line is empty after trimming, so
    // neither is added.
    EXPECT_EQ(s.shell.history().size(), 2u);
    // The command lists itself as number 3, so a line enters the history before it is run.
    EXPECT_EQ(s.run("history"), "  1  LS   -la\n  2  pwd\n  3  history\n");
    for (int i = 0; i < 51; ++i)
        s.run("echo " + std::to_string(i));
    // Three entries and 51 echoes make 54; the limit of 50 drops the oldest four, which are the
    // three from above and "echo 0".
    ASSERT_EQ(s.shell.history().size(), 50u);
    EXPECT_EQ(s.shell.history().front(), "echo 1");
    EXPECT_EQ(s.shell.history().back(), "echo 50");
}

TEST(LinuxShell, ThePromptShowsTheDirectoryInColour) {
    Server s;
    // The home directory alone is shortened to "~"; a directory below it is written out in full.
    for (const auto& [dir, text] :
         std::vector<std::pair<const char*, const char*>>{{"/root", "root@srv-01:~# "},
                                                          {"/root/.ssh", "root@srv-01:/root/.ssh# "},
                                                          {"/etc/nginx", "root@srv-01:/etc/nginx# "}}) {
        s.clear();
        s.ctx.screen().textbackground(0);
        s.dir = dir;
        s.shell.drawPrompt();
        EXPECT_EQ(s.transcript, text);
    }
    // One hex digit of colour for each character of the last prompt: 11 for "root@srv-01" in light
    // green, one for the colon, 10 for "/etc/nginx" in light blue, one for "#".
    EXPECT_EQ(s.colours(1), std::string(11, 'a') + "7" + std::string(10, '9') + "7");
}

// True from `executeLine` ends the shell, and the pending flags tell its caller how to go on.
// "reboot" sets pendingRebootLinux and leaves pendingReboot alone, whereas "shutdown" and "boot
// dos" set pendingReboot. Confusing the two would boot Linux where the PC should restart, or the
// other way round.
TEST(LinuxShell, EndingCommandsAskForTheirEnding) {
    {
        Server s;
        EXPECT_TRUE(s.shell.executeLine("reboot"));
        EXPECT_TRUE(s.shell.pendingRebootLinux);
        EXPECT_FALSE(s.shell.pendingReboot);
        EXPECT_NE(s.transcript.find("The system is going down for reboot NOW!"), std::string::npos);
        EXPECT_NE(s.transcript.find("Reached target Reboot."), std::string::npos);
        EXPECT_NE(s.transcript.find("Restarting system.\n"), std::string::npos);
    }
    {
        Server s;
        EXPECT_TRUE(s.shell.executeLine("shutdown -h now"));
        EXPECT_TRUE(s.shell.pendingReboot);
        EXPECT_NE(s.transcript.find("The system is going down for halt NOW!"), std::string::npos);
        EXPECT_NE(s.transcript.find("Reached target Halt."), std::string::npos);
        EXPECT_NE(s.transcript.find("Power down.\n"), std::string::npos);
    }
    for (const char* line : {"boot", "boot dos", "BOOT  DOS"}) {
        Server s;
        // A waiting key and a set flag go in on purpose: "boot" has to clear both, so that neither
        // reaches what comes after the shell.
        s.ctx.keyboard().inject(DOSKey::ch('x'));
        s.ctx.interrupted = true;
        EXPECT_TRUE(s.shell.executeLine(line)) << line;
        EXPECT_TRUE(s.shell.pendingReboot);
        EXPECT_FALSE(s.ctx.keyboard().keypressed());
        EXPECT_FALSE(s.ctx.interrupted);
        EXPECT_NE(s.transcript.find("Reached target Reboot."), std::string::npos);
    }
}

// The password is asked before anything is printed. A refusal leaves the transcript empty and the
// machine running, and the same shell can try again; after both attempts just one exit has been
// counted.
TEST(LinuxShell, ExitNeedsTheExitPassword) {
    Server s;
    s.ctx.passwordAnswer = false;
    EXPECT_FALSE(s.shell.executeLine("exit"));
    EXPECT_EQ(s.transcript, "");
    EXPECT_FALSE(s.ctx.stopping());
    s.ctx.passwordAnswer = true;
    EXPECT_TRUE(s.shell.executeLine("logout"));
    EXPECT_EQ(s.transcript, "logout\n");
    EXPECT_EQ(s.ctx.exitCalls, 1);
    EXPECT_TRUE(s.ctx.stopping());
}

// The stop falls 100 ms after the broadcast lines, in the middle of the service lines. Those
// already out stay, the later ones are not written, and the command returns within 100 ms instead
// of sitting out its remaining pauses.
TEST(LinuxShell, TheShutdownTranscriptStopsWithTheMachine) {
    Server s;
    s.ctx.settingsValue.warpFactor = 1;
    // The broadcast lines take 1200 ms; the fourth service line comes later.
    s.ctx.stopAt(1300);
    s.shell.executeLine("shutdown");
    EXPECT_NE(s.transcript.find("Stopped Cron daemon."), std::string::npos);
    EXPECT_EQ(s.transcript.find("Sending SIGTERM"), std::string::npos);
    EXPECT_EQ(s.transcript.find("Reached target"), std::string::npos);
    EXPECT_LE(s.ctx.nowMs(), 1400);
}

// ---- the line editor ----

struct Editor : Server {
    // With autorun on, an empty prompt left alone for long enough would go to the ghost, and the
    // line read would not be the scripted one.
    Editor() { ctx.settingsValue.autorunEnabled = false; }
    // Schedules a stop before reading, so that a line whose Enter goes missing ends the test
    // instead of waiting forever. The keys must be scripted before this call, which returns when
    // the line is done.
    std::string read(long long endAt) {
        ctx.stopAt(endAt);
        return shell.readLine();
    }
};

TEST(LinuxEditor, EditsTheLineWithCursorKeys) {
    struct Case {
        std::vector<DOSKey> keys;
        const char* line;
    };
    using K = DOSExtendedKey;
    const auto ch = [](char c) { return DOSKey::ch(static_cast<std::uint8_t>(c)); };
    // Several cases press against an edge. After "ls" the third Left has nowhere to go, so Delete
    // takes the "l" and leaves "s". Backspace at the start and Delete at the end remove nothing,
    // and Tab, F1, Page Up and Insert leave the line as it is.
    for (const Case& c : std::vector<Case>{
             {{ch('l'), ch('s')}, "ls"},
             {{ch('l'), ch('x'), DOSKey::backspace(), ch('s')}, "ls"},
             {{ch('s'), DOSKey::ext(K::home), ch('l')}, "ls"},
             {{ch('l'), ch('s'), DOSKey::ext(K::left), DOSKey::ext(K::left), DOSKey::ext(K::left),
               DOSKey::ext(K::delete_)},
              "s"},
             {{ch('a'), DOSKey::ext(K::home), DOSKey::backspace(), DOSKey::ext(K::end), ch('b')}, "ab"},
             {{ch('a'), DOSKey::ext(K::right), DOSKey::ext(K::delete_), ch('b')}, "ab"},
             {{ch('a'), DOSKey::escape(), ch('b')}, "b"},
             {{ch('a'), DOSKey::tab(), DOSKey::ext(K::f1), DOSKey::ext(K::pageUp), DOSKey::ext(K::insert)},
              "a"},
         }) {
        Editor e;
        long long t = 10;
        for (const DOSKey& k : c.keys)
            e.ctx.keyAt(t++, k);
        e.ctx.keyAt(t, DOSKey::enter());
        EXPECT_EQ(e.read(t + 1000), c.line);
    }
}

TEST(LinuxEditor, BrowsesTheHistory) {
    using K = DOSExtendedKey;
    struct Case {
        std::vector<DOSKey> keys;
        const char* line;
    };
    const auto ch = [](char c) { return DOSKey::ch(static_cast<std::uint8_t>(c)); };
    for (const Case& c : std::vector<Case>{
             {{DOSKey::ext(K::up)}, "two"},
             {{DOSKey::ext(K::up), DOSKey::ext(K::up)}, "one"},
             {{DOSKey::ext(K::up), DOSKey::ext(K::up), DOSKey::ext(K::up)}, "one"}, // the oldest stays
             {{DOSKey::ext(K::up), DOSKey::ext(K::up), DOSKey::ext(K::down)}, "two"},
             {{DOSKey::ext(K::up), DOSKey::ext(K::down)}, ""}, // from the newest: empty, not browsing
             {{ch('x'), DOSKey::ext(K::down)}, "x"},           // not browsing: the text stays
             {{DOSKey::ext(K::up), ch('!')}, "two!"},
             {{DOSKey::ext(K::up), DOSKey::escape(), DOSKey::ext(K::up)}, "two"},
         }) {
        // Two lines are run first to fill the history. Their text need not be a real command,
        // since unknown ones are kept as well. "two" is the newest, so the first Up brings it.
        Editor e;
        e.run("one");
        e.run("two");
        long long t = 10;
        for (const DOSKey& k : c.keys)
            e.ctx.keyAt(t++, k);
        e.ctx.keyAt(t, DOSKey::enter());
        EXPECT_EQ(e.read(t + 1000), c.line);
    }
    // With no history at all, Up and Down must leave the empty line alone.
    Editor empty;
    empty.ctx.keyAt(10, DOSKey::ext(K::up));
    empty.ctx.keyAt(11, DOSKey::ext(K::down));
    empty.ctx.keyAt(12, DOSKey::enter());
    EXPECT_EQ(empty.read(1000), "");
}

TEST(LinuxEditor, CtrlCBreaksTheLineOnlyWithBreakOn) {
    using K = DOSExtendedKey;
    for (bool breakOn : {true, false}) {
        Editor e;
        e.ctx.settingsValue.breakEnabled = breakOn;
        e.clear();
        e.shell.drawPrompt();
        long long t = typeAt(e.ctx, 10, "hello");
        // Three steps left from the end put the cursor between "he" and "llo", so a "^C" written
        // at the cursor would show up inside the word.
        for (int i = 0; i < 3; ++i)
            e.ctx.keyAt(t++, DOSKey::ext(K::left));
        e.ctx.keyAt(t++, DOSKey::ctrlC());
        // With break on, the line is already over when this Enter comes. With break off Ctrl-C has
        // no effect, and the Enter is what finishes "hello".
        e.ctx.keyAt(t++, DOSKey::enter());
        const std::string line = e.read(t + 1000);
        if (breakOn) {
            EXPECT_EQ(line, "");
            // At the end of the typed text, not at the cursor.
            EXPECT_EQ(e.row(1), "root@srv-01:~# hello^C");
            EXPECT_EQ(e.ctx.screen().cursorY(), 2);
        } else {
            EXPECT_EQ(line, "hello");
            EXPECT_EQ(e.row(1), "root@srv-01:~# hello");
        }
    }
}

// The prompt takes 15 columns, so 65 of the 100 characters fit on row 1 and 35 go to row 2. Home
// puts the cursor back on row 1 before Enter; the line end must still go below the text, to row 3,
// or the next output would overwrite row 2.
TEST(LinuxEditor, TheLineEndsAfterItsLastCharacter) {
    Editor e;
    e.clear();
    e.shell.drawPrompt();
    const std::string longLine(100, 'x');
    long long t = typeAt(e.ctx, 10, longLine);
    e.ctx.keyAt(t++, DOSKey::ext(DOSExtendedKey::home));
    e.ctx.keyAt(t++, DOSKey::enter());
    EXPECT_EQ(e.read(t + 1000), longLine);
    EXPECT_EQ(e.row(2), std::string(35, 'x'));
    EXPECT_EQ(e.ctx.screen().cursorY(), 3);
    EXPECT_EQ(e.ctx.screen().cursorX(), 1);
    // Filling the row exactly: the line end goes to the next row, and no empty row follows.
    Editor f;
    f.clear();
    f.shell.drawPrompt();
    // 15 columns of prompt and 65 characters make exactly 80.
    t = typeAt(f.ctx, 10, std::string(65, 'y'));
    f.ctx.keyAt(t++, DOSKey::enter());
    f.read(t + 1000);
    EXPECT_EQ(f.ctx.screen().cursorY(), 2);
}

TEST(LinuxConsole, WrapsOnlyWhenTheNextCharacterComes) {
    const std::string full(80, '#');
    struct Case {
        const char* what;
        int startRow;
        // A plain function pointer: the lambdas in the table can capture nothing and get the full
        // row as an argument.
        void (*write)(LinuxConsole&, const std::string&);
        std::vector<std::string> rows; // from the start row on
        int cursorX, cursorY;
    };
    const std::vector<Case> cases = {
        {"a full row, then its line end",
         3,
         [](LinuxConsole& o, const std::string& f) {
             // If the 80th character moved the cursor down at once, the line end would move it
             // again and leave an empty row 4. The wrap waits instead, so "next" stands on row 4
             // and the cursor ends on row 5.
             o.writeln(f);
             o.writeln("next");
         },
         {full, "next", ""},
         1,
         5},
        {"a full row, then more text",
         3,
         [](LinuxConsole& o, const std::string& f) { o.write(f + "ab"); },
         {full, "ab", ""},
         3,
         4},
        {"a full row waits in its last column",
         3,
         [](LinuxConsole& o, const std::string& f) { o.write(f); },
         {full, ""},
         80,
         3},
        {"a move cancels the waiting wrap",
         3,
         [](LinuxConsole& o, const std::string& f) {
             o.write(f);
             // An explicit move drops the waiting wrap, so the "c" replaces the first "#" of the
             // same row instead of starting a new one.
             o.moveTo(1, 3);
             o.write("c");
         },
         {"c" + full.substr(1), ""},
         2,
         3},
        {"clearing to the row's end keeps its last character",
         3,
         [](LinuxConsole& o, const std::string& f) {
             o.write(f);
             // While the wrap waits the cursor still stands on column 80, on top of the last
             // character; a clear that began there would wipe it.
             o.clearToEndOfRow();
             o.writeln();
         },
         {full, ""},
         1,
         4},
        {"the bottom row scrolls only for the next character",
         25,
         [](LinuxConsole& o, const std::string& f) { o.write(f); },
         {full},
         80,
         25},
        {"the bottom row's line end scrolls once",
         25,
         [](LinuxConsole& o, const std::string& f) { o.writeln(f); },
         {""},
         1,
         25},
    };
    for (const Case& c : cases) {
        Server s;
        s.clear();
        s.ctx.screen().gotoxy(1, c.startRow);
        c.write(s.out, full);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(s.row(c.startRow + static_cast<int>(i)), c.rows[i]) << c.what << ", row " << i;
        EXPECT_EQ(s.ctx.screen().cursorX(), c.cursorX) << c.what;
        EXPECT_EQ(s.ctx.screen().cursorY(), c.cursorY) << c.what;
    }
    // The bottom row's full line scrolled once: it stands on row 24.
    Server bottom;
    bottom.clear();
    bottom.ctx.screen().gotoxy(1, 25);
    bottom.out.writeln(full);
    EXPECT_EQ(bottom.row(24), full);
    // The DOS screen keeps its own wrap.
    DOSScreen dos;
    // Written to directly, the screen moves on as soon as column 80 is filled. The waiting wrap
    // belongs to LinuxConsole, which has to keep it apart from the screen's own.
    dos.write(full);
    EXPECT_EQ(dos.cursorX(), 1);
    EXPECT_EQ(dos.cursorY(), 2);
}

TEST(LinuxConsole, TextWrittenAtOnceShowsAsItsCharactersOneByOne) {
    // Runs of plain characters take a shorter way than the rest: the screen must not tell.
    const std::string row79(79, 'r');
    // The lengths lie around the row's edge: 79 stops short of it, 80 fills the row, 81 goes one
    // past it. Others mix in control characters. The last text contains a zero byte and so needs
    // its length of 9 given, or it would end after the "t".
    const std::vector<std::string> texts = {
        "plain",
        row79,
        row79 + "x",
        row79 + "xy",
        std::string(200, 'z'),
        "ab\rcd\nef\agh\bij",
        row79 + "\n" + row79 + "x\n",
        "\b\b" + std::string(85, 'k') + "\r\r",
        std::string("t\0\tu\x0b\x0c\x0ev\xff", 9),
    };
    // Starts in the middle, at the right edge and on the bottom row, where a wrap scrolls. The
    // last two lie outside the 80 by 25 screen, whose cells count from 1. With nine texts, nine
    // starts and both line end choices this makes 162 comparisons.
    const int starts[][2] = {{1, 1},   {40, 3},  {79, 3}, {80, 3}, {1, 25},
                             {79, 25}, {80, 25}, {0, 0},  {81, 26}};
    for (const std::string& text : texts)
        for (const auto& start : starts)
            for (bool line : {false, true}) {
                DOSScreen once, oneByOne;
                LinuxConsole a(once), b(oneByOne);
                // The state is set field by field so that both screens start from the same values,
                // the cursors outside the screen included. The colours differ from plain grey on
                // black, so a write path that ignored them would show up in the snapshot.
                for (DOSScreen* screen : {&once, &oneByOne}) {
                    auto s = screen->lock();
                    s->_cursorX = start[0];
                    s->_cursorY = start[1];
                    s->_foreground = LinuxColour::lightGreen;
                    s->_background = LinuxColour::blue;
                }
                if (line)
                    a.writeln(text);
                else
                    a.write(text);
                for (char c : text)
                    b.write(std::string_view(&c, 1));
                if (line) b.writeln();
                // A waiting wrap may not be visible in the cells. One more character brings it
                // out: after 80 characters from column 1 it must land on the next row on both
                // screens.
                a.write("#");
                b.write("#");
                EXPECT_EQ(once.snapshot(), oneByOne.snapshot())
                    << testing::PrintToString(text) << " from " << start[0] << "," << start[1]
                    << (line ? " with its line end" : "");
            }
}

// Text in braces that is not a known key stays as it is, braces included, and so does a brace
// without a partner. In "{{i}}" the inner pair is replaced and the outer one remains, which gives
// "{3}".
TEST(LinuxText, FillReplacesOnlyKnownKeysInBraces) {
    const LinuxFill values = {{"i", "3"}, {"name", "srv-01"}, {"", "empty"}};
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"load {i}, host {name}{i}", "load 3, host srv-013"},
        {"{unknown} {i}", "{unknown} 3"},
        {"{{i}}", "{3}"},
        {"open { and {i", "open { and {i"},
        {"{}", "empty"},
        {"}{i}{", "}3{"},
    };
    for (const auto& [text, filled] : cases)
        EXPECT_EQ(fillText(text, values), filled) << text;
}

// The "Mem:" row is exactly 80 characters wide: 20 up to the total and five more columns of 12. A
// wrap followed by the line end would put an empty row between it and "Swap:".
TEST(LinuxShell, FullRowsOfOutputLeaveNoEmptyRows) {
    Server s;
    s.clear();
    s.run("free");
    EXPECT_EQ(s.row(1), "               total        used        free      shared  buff/cache   available");
    EXPECT_EQ(s.row(2), "Mem:         2039528      421888      524800       24576     1092840     1455208");
    EXPECT_EQ(s.row(3), "Swap:         524284           0      524284");
    s.clear();
    s.run("systemctl list-units");
    // The header and the eleven units, some cut to fill their rows, then the legend's gap.
    for (int r = 1; r <= 12; ++r)
        EXPECT_NE(s.row(r), "") << r;
    EXPECT_EQ(s.row(13), "");
    EXPECT_EQ(s.row(14), "LOAD   = Reflects whether the unit definition was properly loaded.");
}

// Prompt and text take 165 columns, which is two full rows and five characters on a third. After
// Escape the redraw has to blank rows 2 and 3 as well, although the new line needs just one.
TEST(LinuxEditor, AShorterLineLeavesNoRowsOfTheLongerOne) {
    Editor e;
    e.clear();
    e.shell.drawPrompt();
    long long t = typeAt(e.ctx, 10, std::string(150, 'x'));
    e.ctx.keyAt(t++, DOSKey::escape());
    e.ctx.keyAt(t++, DOSKey::ch('w'));
    e.ctx.keyAt(t++, DOSKey::enter());
    EXPECT_EQ(e.read(t + 1000), "w");
    EXPECT_EQ(e.row(1), "root@srv-01:~# w");
    EXPECT_EQ(e.row(2), "");
    EXPECT_EQ(e.row(3), "");
}

// From the bottom row, 15 + 70 = 85 columns overflow by five and scroll the screen once. The
// editor has to move its remembered prompt row up with it; redrawing at row 25 would leave the old
// text on 24 and write a second prompt below.
TEST(LinuxEditor, ThePromptRowFollowsTheScreenWhenTheLineScrollsIt) {
    Editor e;
    e.clear();
    e.ctx.screen().gotoxy(1, 25);
    e.shell.drawPrompt();
    long long t = typeAt(e.ctx, 10, std::string(70, 'z'));
    e.ctx.keyAt(t++, DOSKey::backspace());
    e.ctx.keyAt(t++, DOSKey::escape());
    e.ctx.keyAt(t++, DOSKey::ch('w'));
    e.ctx.keyAt(t++, DOSKey::enter());
    EXPECT_EQ(e.read(t + 1000), "w");
    // The wrapped line moved the prompt to row 24; the redraws stayed with it.
    EXPECT_EQ(e.row(24), "root@srv-01:~# w");
    EXPECT_EQ(e.row(25), "");
}

TEST(LinuxEditor, ReturnsAtOnceWhenTheMachineStops) {
    for (bool autorun : {false, true}) {
        Editor e;
        e.ctx.settingsValue.autorunEnabled = autorun;
        e.ctx.settingsValue.autoTypeStart = 15;
        e.ctx.keyAt(500, DOSKey::ch('l'));
        // The stop wakes the editor with a key of its own, as the shell's stop does.
        e.ctx.at(1000, [&] {
            e.ctx.requestStop();
            e.ctx.keyboard().inject(DOSKey::escape());
        });
        // The "l" typed at 500 ms is not handed out: a half-finished line must not be run because
        // the machine stops. The 15 s of idle time are not reached, so the ghost stays out of both
        // passes.
        EXPECT_EQ(e.shell.readLine(), "");
        EXPECT_LE(e.ctx.nowMs() - 1000, 100) << "autorun " << autorun;
    }
}

TEST(LinuxEditor, AZeroIdleTimeDoesNotSpinWithoutTheGhost) {
    // Without autorun nothing can take the prompt: the wait still lets time pass.
    Editor e;
    e.ctx.settingsValue.autoTypeStart = 0;
    e.ctx.keyAt(5000, DOSKey::ch('a'));
    e.ctx.keyAt(5001, DOSKey::enter());
    EXPECT_EQ(e.read(10000), "a");
    // The read ends at the very millisecond of the Enter, so waiting costs no more virtual time
    // than the script asks for.
    EXPECT_EQ(e.ctx.nowMs(), 5001);
}

// The ghost runs its commands inside `readLine`. Its closing "boot dos" is not run there but
// returned like a typed line, and the caller has to execute it.
TEST(LinuxEditor, AnIdleEmptyPromptPassesToTheGhost) {
    Server s;
    s.ctx.settingsValue.autoTypeStart = 3;
    s.ctx.settingsValue.autoDelay = 0;
    // A far limit that ends the test if the ghost does not finish by itself.
    s.ctx.stopAt(600000);
    s.shell.drawPrompt();
    EXPECT_EQ(s.shell.readLine(), "boot dos");
    EXPECT_GE(s.ctx.nowMs(), 3000);
    EXPECT_FALSE(s.ctx.ghost); // put back as it was
    EXPECT_EQ(std::count(s.ctx.typed.begin(), s.ctx.typed.end(), '\n'), 5);
    EXPECT_EQ(s.ctx.typed.substr(s.ctx.typed.size() - 9), "boot dos\n");
    // The bag was filled with 55 commands and four were dealt; "boot dos" does not come from it.
    EXPECT_EQ(s.shell.memory().ghostBag.size(), 51u);

    // Typed text keeps the ghost away.
    Editor e;
    // Editor switches autorun off, and with it off the ghost would stay away whether or not text
    // had been typed.
    e.ctx.settingsValue.autorunEnabled = true;
    e.ctx.settingsValue.autoTypeStart = 3;
    e.ctx.keyAt(100, DOSKey::ch('l'));
    e.ctx.keyAt(60000, DOSKey::enter());
    EXPECT_EQ(e.read(70000), "l");
    EXPECT_TRUE(e.ctx.typed.empty());
}

// Unlike a ghost that runs to its end, an interrupted one returns nothing: `readLine` goes on with
// the user's keys in the same call. The half-typed command disappears from row 1, and both flags
// are down again before the line is returned.
TEST(LinuxEditor, AKeyDuringTheIdleGhostHandsThePromptBack) {
    Server s;
    s.ctx.settingsValue.warpFactor = 5;
    s.ctx.settingsValue.autoTypeStart = 3;
    s.ctx.settingsValue.autoDelay = 2;
    s.clear();
    s.shell.drawPrompt();
    // The ghost starts typing at 3 s; this key cuts it short and is thrown away.
    s.ctx.keyAt(3250, DOSKey::ch('q'));
    long long t = typeAt(s.ctx, 5000, "pwd");
    s.ctx.keyAt(t++, DOSKey::enter());
    s.ctx.stopAt(t + 100000);
    EXPECT_EQ(s.shell.readLine(), "pwd");
    EXPECT_FALSE(s.ctx.ghost);
    EXPECT_FALSE(s.ctx.interrupted);
    EXPECT_EQ(s.ctx.typed.find('\n'), std::string::npos); // the ghost's line was never finished
    EXPECT_NE(s.row(1).find("root@srv-01:~# pwd"), std::string::npos) << s.row(1);
}

TEST(LinuxShell, StartsWithTheDelayRuleWhole) {
    // A key during a manual login leaves delays cut short; the shell starts afresh.
    Server s;
    // The flag is set as an interrupted login would leave it, and `run` has to clear it before the
    // first command. Enter falls on 20, so the probe comes at 520, while ten pauses of 80 ms alone
    // need 800.
    s.ctx.settingsValue.warpFactor = 1;
    s.ctx.settingsValue.autorunEnabled = false;
    s.ctx.interrupted = true;
    const long long t = typeAt(s.ctx, 10, "apt update");
    s.ctx.keyAt(t, DOSKey::enter());
    // Ten lines with at least 80 ms after each: not all there half a second later.
    bool finishedEarly = true;
    s.ctx.at(t + 500,
             [&] { finishedEarly = s.transcript.find("12 packages can be upgraded.") != std::string::npos; });
    // No ending command is typed, so this stop is what brings `run` back; a minute is ample for
    // the command to finish.
    s.ctx.stopAt(t + 60000);
    s.shell.run();
    EXPECT_FALSE(finishedEarly);
    EXPECT_NE(s.transcript.find("12 packages can be upgraded."), std::string::npos);
}

// The count of 5 includes what follows "reboot", so an ending command does not stop the run. The
// failing "cd /nowhere" comes last and must leave the directory inside the tree.
TEST(LinuxShellLines, RunsEveryLineInOneShell) {
    FakeGuestContext ctx;
    ctx.settingsValue.warpFactor = 9;
    const LinuxShellLinesRun run = runLinuxShellLines(ctx, "cd /etc\npwd\nreboot\npwd\ncd /nowhere");
    EXPECT_EQ(run.lines, 5u);
    EXPECT_TRUE(run.stayedInTree);
    const DOSTextSnapshot snap = ctx.screen().snapshot();
    std::string screen;
    // The rows are joined without line ends and keep their trailing blanks, which is enough here
    // because the text looked for lies within one row.
    for (const auto& row : snap.cells)
        for (const DOSCell& c : row)
            screen += static_cast<char>(c.character);
    EXPECT_NE(screen.find("root@srv-01:/etc# pwd"), std::string::npos);
}
