// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

#include <algorithm>
#include <set>

#include "linux/LinuxBoot.hpp"
#include "linux/LinuxGhostShell.hpp"
#include "linux/LinuxSession.hpp"

using linux_test::Server;

namespace {

// Flattens the screen to text: a row loses its trailing blanks, is turned from CP437 into UTF-8
// and gets a line end. A prompt waiting for input therefore reads "root@srv-01:~#\n", without its
// last space, and an empty row is a bare "\n". Searches can span rows because of these line ends.
std::string screenText(FakeGuestContext& ctx) {
    const DOSTextSnapshot snap = ctx.screen().snapshot();
    std::string out;
    for (const auto& row : snap.cells) {
        std::string r;
        for (const DOSCell& c : row)
            r += static_cast<char>(c.character);
        while (!r.empty() && r.back() == ' ')
            r.pop_back();
        out += Cp437::toUtf8(r) + "\n";
    }
    return out;
}

// Scripts the keys of `text` one virtual millisecond apart, then Enter, and returns the first free
// time. With ms = 10 and "pwd" the keys fall on 10 to 12, Enter on 13, and 14 comes back. The keys
// arrive later, while the session runs.
long long typeAt(FakeGuestContext& ctx, long long ms, std::string_view text) {
    for (char c : text)
        ctx.keyAt(ms++, DOSKey::ch(static_cast<std::uint8_t>(c)));
    ctx.keyAt(ms++, DOSKey::enter());
    return ms;
}

// The virtual time at which the prompt first shows, for scripting keys after it.
struct Session {
    // Tests that measure pauses pass a lower warp factor than 9. Autorun is off so that an idle
    // prompt stays with the scripted keys; a test that wants the idle ghost turns it on again
    // before `run`.
    explicit Session(int warp = 9) {
        ctx.settingsValue.warpFactor = warp;
        ctx.settingsValue.autorunEnabled = false;
    }
    // Returns when the session is over, so keys, probes and stops have to be scheduled before the
    // call. The session object is a temporary, while the context and the memory stay for the
    // checks that follow.
    LinuxExit run() { return LinuxSession(ctx, memory).run(); }
    bool shows(std::string_view text) { return screenText(ctx).find(text) != std::string::npos; }
    FakeGuestContext ctx;
    LinuxMemory memory;
};

} // namespace

// The script puts "cd /etc" on 10 to 17 and "reboot" on 18 to 24, so t is 25 and the probe at 35
// already expects the second prompt. A whole shutdown and boot must fit into those few
// milliseconds, which needs the high warp factor.
TEST(LinuxSession, RebootBootsAFreshServer) {
    Session s;
    long long t = typeAt(s.ctx, 10, "cd /etc");
    t = typeAt(s.ctx, t, "reboot");
    // The second boot: the prompt is home again.
    s.ctx.at(t + 10, [&] {
        EXPECT_TRUE(s.shows("Last login: "));
        EXPECT_TRUE(s.shows("root@srv-01:~#\n"));
    });
    t = typeAt(s.ctx, t + 20, "pwd");
    typeAt(s.ctx, t, "exit");
    EXPECT_EQ(s.run(), LinuxExit::stop);
    EXPECT_EQ(s.ctx.biosPostCalls, 2);
    // The first shell was left in /etc, so "/root" as the answer shows that the second boot does
    // not inherit the directory.
    EXPECT_TRUE(s.shows("root@srv-01:~# pwd\n/root\n")) << screenText(s.ctx);
    EXPECT_TRUE(s.shows("logout"));
    EXPECT_EQ(s.ctx.exitCalls, 1);
}

TEST(LinuxSession, EndingsOfTheShell) {
    struct Case {
        const char* line;
        LinuxExit exit;
        const char* lastWords;
    };
    for (const Case& c : std::vector<Case>{{"shutdown", LinuxExit::restartPC, "Power down.\n"},
                                           {"boot dos", LinuxExit::restartPC, "Restarting system.\n"},
                                           {"boot", LinuxExit::restartPC, "Restarting system.\n"},
                                           {"logout", LinuxExit::stop, "logout\n"}}) {
        // A new Session for each line: the BIOS count and the screen would otherwise carry over
        // from the case before.
        Session s;
        typeAt(s.ctx, 10, c.line);
        EXPECT_EQ(s.run(), c.exit) << c.line;
        EXPECT_TRUE(s.shows(c.lastWords)) << c.line;
        EXPECT_FALSE(s.shows("System halted.")) << c.line;
        EXPECT_EQ(s.ctx.biosPostCalls, 1);
    }
}

TEST(LinuxSession, AGhostRunToItsEndHaltsTheSystem) {
    Session s(1);
    s.ctx.ghost = true;
    s.ctx.settingsValue.autoDelay = 1;
    bool haltedThen = false;
    long long haltedAt = -1;
    // After "System halted." comes a pause of 2000 ms before the PC restarts.
    s.ctx.at(1, [] {});
    // Schedules one probe. `ms` is captured by value because the probe runs long after this call
    // has returned; the two result variables live until the end of the test and can be captured by
    // reference. The first probe that sees the text fixes `haltedAt`, later ones leave it alone.
    const auto onSecond = [&](long long ms) {
        s.ctx.at(ms, [&, ms] {
            if (!haltedThen && s.shows("System halted.")) {
                haltedThen = true;
                haltedAt = ms;
            }
        });
    };
    for (long long ms = 1000; ms < 400000; ms += 500)
        onSecond(ms);
    EXPECT_EQ(s.run(), LinuxExit::restartPC);
    EXPECT_TRUE(haltedThen);
    // Probes come 500 ms apart, so the message may have stood for up to 500 ms when it was first
    // seen. Of the 2000 ms pause at least 1500 ms must then be left.
    EXPECT_GE(s.ctx.nowMs() - haltedAt, 1500);
    const std::string screen = screenText(s.ctx);
    EXPECT_NE(screen.find("# boot dos\n\nSystem halted.\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Broadcast message"), std::string::npos);
    EXPECT_TRUE(s.ctx.ghost); // the DOS ghost goes on
}

TEST(LinuxSession, AKeyDuringTheGhostsSessionHandsTheShellOver) {
    Session s(5);
    s.ctx.ghost = true;
    s.ctx.settingsValue.autoDelay = 30;
    s.memory.ghostBag = {"pwd", "uptime", "whoami", "cd /var/log"}; // taken from the end
    // Boot, login and the first command are over before this; the key comes while the ghost thinks.
    bool promptSeen = false;
    s.ctx.keyAt(25000, DOSKey::ch('k'));
    // The line end straight after "#" means that the prompt stands empty: neither the key nor any
    // ghost text follows it. The directory is the one the ghost changed to, so the user gets the
    // same shell and not a new one.
    s.ctx.at(25500, [&] { promptSeen = s.shows("root@srv-01:/var/log#\n"); });
    typeAt(s.ctx, 26000, "exit");
    EXPECT_EQ(s.run(), LinuxExit::stop);
    EXPECT_TRUE(promptSeen);
    EXPECT_FALSE(s.ctx.ghost);
    // A flag left set would keep cutting delays short in the shell that the user now works in.
    EXPECT_FALSE(s.ctx.interrupted);
    EXPECT_FALSE(s.shows("root@srv-01:/var/log# k")); // the key that took over was thrown away
    EXPECT_TRUE(s.shows("root@srv-01:/var/log# exit"));
}

TEST(LinuxSession, TakingOverTheGhostsTypingClearsItsHalfLine) {
    Session s(5);
    s.ctx.ghost = true;
    s.memory.ghostBag = {"pwd", "uptime", "whoami", "apt install nginx"};
    bool pressed = false;
    // The moment at which the ghost has typed half its line is not known beforehand, so the screen
    // is probed every 50 ms. The key goes in at the first sight of "apt inst", 8 of the command's
    // 17 characters, and `pressed` keeps later probes from adding more keys.
    for (long long ms = 0; ms < 120000; ms += 50)
        s.ctx.at(ms, [&] {
            if (!pressed && s.shows("root@srv-01:~# apt inst")) {
                pressed = true;
                s.ctx.keyboard().inject(DOSKey::ch('k'));
            }
        });
    bool promptAlone = false;
    s.ctx.at(120000, [&] { promptAlone = s.shows("\nroot@srv-01:~#\n"); });
    typeAt(s.ctx, 120500, "exit");
    EXPECT_EQ(s.run(), LinuxExit::stop);
    // Without the key the ghost would not have been interrupted, and the checks below would say
    // nothing about a takeover.
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(promptAlone) << screenText(s.ctx);
    EXPECT_FALSE(s.shows("apt inst")) << screenText(s.ctx);
    EXPECT_TRUE(s.shows("\nroot@srv-01:~# exit\nlogout\n")) << screenText(s.ctx);
}

TEST(LinuxSession, BootsInEightyColumnsWhateverModeLeft) {
    Session s(9);
    // The UTMP line checked below has 60 characters and could not stand on one row of 40 columns,
    // so the session has to set the mode itself.
    s.ctx.screen().textmode(DOSTextMode::co40);
    s.ctx.stopAt(100);
    s.run();
    EXPECT_EQ(s.ctx.screen().columns(), 80);
    // The boot log's longest lines stand whole on their rows.
    EXPECT_TRUE(s.shows("\n[  OK  ] Finished Update UTMP about System Runlevel Changes.\n"))
        << screenText(s.ctx);
}

TEST(LinuxSession, AStopEndsEveryStageWithinAFrame) {
    struct Case {
        const char* what;
        long long stopAt;
        const char* line; // typed at the prompt, which shows by 59 s
        bool autorun;
    };
    for (const Case& c : std::vector<Case>{{"grub countdown", 3000, nullptr, false},
                                           {"kernel lines", 9000, nullptr, false},
                                           {"prompt", 60000, nullptr, false},
                                           {"idle ghost", 75000, nullptr, true},
                                           {"cmatrix", 60000, "cmatrix", false},
                                           {"top", 60000, "top", false},
                                           {"htop", 60000, "htop", false},
                                           {"man", 60000, "man ls", false},
                                           {"apt install", 60000, "apt install git", false},
                                           {"journalctl", 60000, "journalctl", false},
                                           {"shutdown transcript", 60000, "shutdown", false}}) {
        Session s(1);
        s.ctx.settingsValue.autorunEnabled = c.autorun;
        // Counted in seconds of idle prompt. With the prompt there by 59 s the ghost starts by
        // about 64 s, so the stop at 75 s finds it at work in the one case that has autorun on.
        s.ctx.settingsValue.autoTypeStart = 5;
        s.ctx.settingsValue.autoDelay = 30;
        // Even the longest line, "apt install git", has its Enter at 59015, which leaves the
        // command nearly a second to get going before the stop at 60000.
        if (c.line) typeAt(s.ctx, 59000, c.line);
        s.ctx.stopAt(c.stopAt);
        EXPECT_EQ(s.run(), LinuxExit::stop) << c.what;
        EXPECT_LE(s.ctx.nowMs() - c.stopAt, 100) << c.what;
        EXPECT_FALSE(s.shows("System halted.")) << c.what;
        // `typed` also collects the "root\n" of the automatic login, five characters, so a greater
        // length means that the ghost typed at the prompt.
        EXPECT_EQ(s.ctx.typed.size() > 5, c.autorun) << c.what; // more than the login
    }
}

TEST(LinuxBootSequence, CountdownFromFiveToZero) {
    Session s(1);
    std::vector<std::string> shown;
    // Eight probes a second apart, from 1500 to 8500, against six expected digits: two of them
    // must find no countdown on the screen. A digit that stood for two seconds would be listed
    // twice, and one that was skipped would be missing.
    for (long long ms = 1500; ms < 9000; ms += 1000)
        s.ctx.at(ms, [&] {
            const std::string screen = screenText(s.ctx);
            const std::size_t at = screen.find("automatically in ");
            // "automatically in " is 17 characters long, so this takes the single digit behind it.
            if (at != std::string::npos) shown.push_back(screen.substr(at + 17, 1));
        });
    LinuxConsole out(s.ctx.screen());
    LinuxBoot(s.ctx, out).bootSequence();
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    // At least 19 x 20 ms plus 1150 ms of kernel pauses and 41 x 30 ms plus 1150 ms of services.
    EXPECT_GE(s.ctx.nowMs(), 400 + 1000 + 6000 + 380 + 1150 + 800 + 500 + 1230 + 1150 + 700);
    EXPECT_TRUE(s.shows("[  OK  ] Finished Update UTMP about System Runlevel Changes."));
}

TEST(LinuxBootSequence, AKeyEndsTheCountdownAndIsTakenUnlessTheGhostBoots) {
    // By hand the key boots the entry and is used up; on the ghost's boot it is the viewer's
    // and stays queued to take the session over.
    for (const bool ghost : {false, true}) {
        Session s(1);
        s.ctx.ghost = ghost;
        s.ctx.keyAt(1600, DOSKey::enter()); // while "5" is shown
        bool four = false;
        // A second after the key the count would have reached 4 if the key had not ended it.
        s.ctx.at(2600, [&] { four = s.shows("automatically in 4"); });
        LinuxConsole out(s.ctx.screen());
        LinuxBoot(s.ctx, out).bootSequence();
        EXPECT_FALSE(four) << ghost;
        EXPECT_EQ(s.ctx.keyboard().keypressed(), ghost);
        EXPECT_TRUE(s.shows("[  OK  ] Finished Update UTMP about System Runlevel Changes.")) << ghost;
    }
}

TEST(LinuxBootSequence, TheBootLoaderScreen) {
    Session s(1);
    std::string loader;
    s.ctx.at(2000, [&] { loader = screenText(s.ctx); });
    // One millisecond after the snapshot; the rest of the boot is of no interest here.
    s.ctx.stopAt(2001);
    LinuxConsole out(s.ctx.screen());
    LinuxBoot(s.ctx, out).bootSequence();
    // The expected text covers all 25 rows, the nine empty ones at the bottom included, so stray
    // output anywhere on the screen fails the comparison.
    EXPECT_EQ(loader, "\n"
                      "                       GNU GRUB  version 2.06\n"
                      "\n\n"
                      "           +--------------------------------------------------------+\n"
                      "           | Debian GNU/Linux                                       |\n"
                      "           | Advanced options for Debian GNU/Linux                  |\n"
                      "           | Memory test (memtest86+)                               |\n"
                      "           +--------------------------------------------------------+\n"
                      "\n"
                      "               Use the ^ and v keys to select which entry\n"
                      "               is highlighted.\n"
                      "               Press enter to boot the selected OS.\n"
                      "\n"
                      "               The highlighted entry will be executed\n"
                      "               automatically in 5 seconds.\n"
                      "\n\n\n\n\n\n\n\n\n");
    // Counted from 1, row 6 is the Debian entry and column 13 the blank behind the frame's bar:
    // the highlight covers the padding too, not just the letters. Row 7 is the next entry and
    // stays black.
    EXPECT_EQ(s.ctx.screen().getCell(13, 6).background, LinuxColour::blue);
    EXPECT_EQ(s.ctx.screen().getCell(13, 6).foreground, LinuxColour::white);
    EXPECT_EQ(s.ctx.screen().getCell(13, 7).background, LinuxColour::black);
}

namespace {

// A BIOS check that a key cuts short, its screen and the key left behind.
struct KeyDuringBios : FakeGuestContext {
    // Counts its call as the tests expect, leaves text on two rows so that a missing screen clear
    // shows, and queues a key without taking it. The result true reports the check as cut short.
    bool runBiosPost() override {
        ++biosPostCalls;
        screen().gotoxy(3, 7);
        screen().write("Memory Test : 1024K");
        screen().gotoxy(3, 23);
        screen().write("Press DEL to enter SETUP");
        keyboard().inject(DOSKey::ch('l'));
        return true;
    }
};

} // namespace

TEST(LinuxLogin, AKeyDuringTheBiosCheckSkipsToALoginOnACleanScreen) {
    KeyDuringBios ctx;
    ctx.settingsValue.warpFactor = 9;
    ctx.settingsValue.autorunEnabled = false;
    typeAt(ctx, 100, "pwd");
    // No "exit" is typed, so this stop is what ends the run and yields LinuxExit::stop.
    ctx.stopAt(200);
    LinuxMemory memory;
    EXPECT_EQ(LinuxSession(ctx, memory).run(), LinuxExit::stop);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the screen begins with this text and nothing stands above it.
    const std::string screen = screenText(ctx);
    // The key was the BIOS check's: the login runs as on every boot, the prompt gets no "l".
    EXPECT_EQ(screen.rfind("\n"
                           "Debian GNU/Linux 12 srv-01 tty1\n"
                           "\n"
                           "srv-01 login: root\n"
                           "Password: **********************\n",
                           0),
              0u)
        << screen;
    EXPECT_NE(screen.find("Last login:"), std::string::npos);
    EXPECT_NE(screen.find("root@srv-01:~# pwd\n/root\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("SETUP"), std::string::npos);
    EXPECT_EQ(screen.find("Memory Test"), std::string::npos);
    EXPECT_EQ(screen.find("GNU GRUB"), std::string::npos);
}

// The same key as in the test before, but now the ghost is the one booting. Row 4, which held
// "srv-01 login: root" there, holds the user's prompt here, and the ghost flag is off at the end.
TEST(LinuxLogin, AKeyDuringTheGhostsBiosCheckTakesTheSessionOver) {
    KeyDuringBios ctx;
    ctx.ghost = true;
    ctx.settingsValue.warpFactor = 9;
    ctx.settingsValue.autorunEnabled = false;
    typeAt(ctx, 100, "pwd");
    ctx.stopAt(200);
    LinuxMemory memory;
    EXPECT_EQ(LinuxSession(ctx, memory).run(), LinuxExit::stop);
    EXPECT_FALSE(ctx.ghost);
    const std::string screen = screenText(ctx);
    // The unfinished login row gives way to the user's prompt.
    EXPECT_EQ(screen.rfind("\n"
                           "Debian GNU/Linux 12 srv-01 tty1\n"
                           "\n"
                           "root@srv-01:~# pwd\n"
                           "/root\n",
                           0),
              0u)
        << screen;
    EXPECT_EQ(screen.find("SETUP"), std::string::npos);
}

TEST(LinuxLogin, StarsStopAtAKeyAndTheGhostFlagComesBack) {
    Session s(1);
    s.ctx.keyAt(3000, DOSKey::ch('q'));
    LinuxConsole out(s.ctx.screen());
    LinuxBoot(s.ctx, out).login();
    EXPECT_FALSE(s.ctx.ghost);
    const std::string screen = screenText(s.ctx);
    const std::size_t at = screen.find("Password: ");
    // Past a failed search, at + 10 would wrap round to a small number and cut the stars from the
    // wrong place.
    ASSERT_NE(at, std::string::npos);
    // "Password: " has 10 characters; what lies between it and the row's end are the stars typed
    // before the key at 3000 ms. A full password has 22.
    const std::string stars = screen.substr(at + 10, screen.find('\n', at) - at - 10);
    EXPECT_GT(stars.size(), 0u);
    EXPECT_LT(stars.size(), 22u);
    EXPECT_EQ(stars.find_first_not_of('*'), std::string::npos);
    EXPECT_EQ(screen.find("Linux srv-01"), std::string::npos);
    EXPECT_EQ(s.ctx.typed, "root\n");

    Session all;
    all.ctx.ghost = true;
    LinuxConsole out2(all.ctx.screen());
    LinuxBoot(all.ctx, out2).login();
    EXPECT_TRUE(all.ctx.ghost);
    EXPECT_TRUE(all.shows(
        "Password: **********************\nLinux srv-01 6.1.0-13-amd64 #1 SMP Debian 6.1.55-1 x86_64"))
        << screenText(all.ctx);
    EXPECT_TRUE(all.shows("Last login: Thu Jan 01 00:00:00 1970 on tty1") || all.shows("Last login: "));

    Session cut;
    // With the flag set before the login starts, neither the name nor a star is typed, and
    // "Password:" follows on the row of "login:".
    cut.ctx.interrupted = true;
    LinuxConsole out3(cut.ctx.screen());
    LinuxBoot(cut.ctx, out3).login();
    EXPECT_TRUE(cut.shows("srv-01 login: Password:\n"));
    EXPECT_FALSE(cut.shows("*"));
}

TEST(LinuxGhost, TheBagDealsEveryCommandBeforeAnyTwice) {
    std::vector<std::string> bag;
    RandomSource random(11);
    std::set<std::string> first;
    std::vector<std::string> order;
    for (int i = 0; i < 55; ++i) {
        const std::string c = nextLinuxGhostCommand(bag, random);
        first.insert(c);
        order.push_back(c);
    }
    EXPECT_EQ(first.size(), 55u);
    EXPECT_TRUE(bag.empty());
    nextLinuxGhostCommand(bag, random);
    // An empty bag is filled again by the next draw, which takes one of the 55. A change to the
    // ghost's command list has to be carried over to these counts, to the fourteen runs below and
    // to the bag size in the idle prompt test of the shell.
    EXPECT_EQ(bag.size(), 54u);
    EXPECT_EQ(linuxGhostCommands().size(), 55u);

    // Over fourteen runs of four commands the first 55 are all different.
    Server s;
    s.ctx.settingsValue.autoDelay = 0;
    std::vector<std::string> typed;
    for (int run = 0; run < 14; ++run) {
        s.ctx.typed.clear();
        EXPECT_FALSE(runLinuxGhostShell(s.shell));
        // A run types four commands from the bag and then "boot dos", which is left out here. That
        // makes 14 x 4 = 56 lines; the last one comes from a refilled bag and may repeat an
        // earlier one.
        for (const std::string& line : Server::split(s.ctx.typed))
            if (line != "boot dos") typed.push_back(line);
    }
    ASSERT_EQ(typed.size(), 56u);
    EXPECT_EQ(std::set<std::string>(typed.begin(), typed.begin() + 55).size(), 55u);
}

// True means that the viewer took over. The key stays queued for the caller, the half-typed "cd
// /tmp" gets no Enter, and the directory is therefore unchanged.
TEST(LinuxGhost, AKeyWhileTypingLeavesTheLineUnrun) {
    Server s;
    s.ctx.settingsValue.warpFactor = 1;
    s.shell.memory().ghostBag = {"cd /tmp"};
    s.ctx.keyAt(250, DOSKey::ch('z')); // after "cd" is typed, 100 ms a character
    EXPECT_TRUE(runLinuxGhostShell(s.shell));
    EXPECT_EQ(s.dir, "/root");
    EXPECT_TRUE(s.ctx.keyboard().keypressed());
    EXPECT_EQ(s.ctx.typed.find('\n'), std::string::npos);
}

TEST(LinuxGhost, TheViewersKeyIsTheirsAMatrixKeyEndsTheRun) {
    {
        Server s;
        s.ctx.settingsValue.autoDelay = 0;
        s.shell.memory().ghostBag = {"pwd", "pwd", "pwd", "htop"};
        // The bag is dealt from its end, so htop comes first and this key closes it. The key is
        // used up there, the run goes on to its end, and the remaining commands take no virtual
        // time, which is why the clock still reads 1000.
        s.ctx.keyAt(1000, DOSKey::ch('q')); // while htop shows its screen
        EXPECT_FALSE(runLinuxGhostShell(s.shell));
        EXPECT_EQ(s.ctx.nowMs(), 1000);
    }
    {
        Server s;
        s.ctx.settingsValue.autoDelay = 0;
        s.shell.memory().ghostBag = {"pwd", "pwd", "pwd", "cmatrix"};
        // In cmatrix the key ends the whole run instead: it stays queued, and none of the three
        // "pwd" is typed.
        s.ctx.keyAt(300, DOSKey::ch('q'));
        EXPECT_TRUE(runLinuxGhostShell(s.shell));
        EXPECT_TRUE(s.ctx.keyboard().keypressed());
        EXPECT_EQ(s.ctx.typed, "cmatrix\n");
    }
}
