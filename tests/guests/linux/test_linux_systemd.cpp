// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

#include <regex>

using linux_test::Server;

// Checks the simulated systemctl and journalctl: unit lists, status blocks, verbs without effect,
// and log lines whose number and times vary within limits. Most tests drive a Server and read back
// its text or screen colours. The one on log times builds the console, file system and shell
// itself, so that it can fix the wall clock and compute the allowed stamps from it.
TEST(LinuxSystemctl, ListsElevenUnits) {
    Server s;
    const auto units = s.lines("systemctl list-units");
    ASSERT_EQ(units.size(), 18u);
    EXPECT_EQ(s.run("systemctl"), s.transcript);
    EXPECT_EQ(units[0], "UNIT                            LOAD   ACTIVE SUB     DESCRIPTION");
    // The output is in code page 437, where the bullet is one byte; converting it lets the
    // expected text be written in UTF-8.
    EXPECT_EQ(Cp437::toUtf8(units[1]),
              "∙ dbus.service                   loaded active running D-Bus System Message Bus");
    // The last 26 characters show the description cut off in mid-word.
    EXPECT_EQ(units[2].substr(units[2].size() - 26), " Regular background progra");
    EXPECT_EQ(Cp437::toUtf8(units[11]),
              "∙ user@0.service                 loaded active running User Manager for UID 0");
    EXPECT_EQ(units[17], "11 loaded units listed.");
    s.clear();
    s.run("systemctl list-units");
    // Row 1 is the heading, so row 2 is the first unit: bullet in a, a blank, then the name in 7.
    EXPECT_EQ(s.colours(2).substr(0, 3), "a 7");
}

TEST(LinuxSystemctl, StatusBlocksNameTheUnit) {
    Server s;
    const auto block = s.lines("systemctl status sshd.service");
    EXPECT_EQ(s.run("systemctl status sshd"), s.transcript);
    ASSERT_EQ(block.size(), 19u);
    EXPECT_EQ(Cp437::toUtf8(block[0]), "∙ sshd.service - A high performance web server");
    EXPECT_EQ(block[1], "     Loaded: loaded (/lib/systemd/system/sshd.service; enabled)");
    EXPECT_EQ(block[2], "     Active: active (running) since Mon 2026-04-07 09:15:32 UTC; 3h 25min ago");
    EXPECT_EQ(block[3], "       Docs: man:sshd(8)");
    EXPECT_EQ(block[4], "    Process: 1234 ExecStartPre=/usr/sbin/sshd -t -q (status=0/SUCCESS)");
    EXPECT_EQ(block[6], "   Main PID: 1236 (sshd)");
    EXPECT_EQ(Cp437::toUtf8(block[11]), "             ├─1236 \"sshd: master process\"");
    EXPECT_EQ(Cp437::toUtf8(block[15]), "             └─1240 \"sshd: worker process\"");
    EXPECT_EQ(block[16], "");
    EXPECT_EQ(block[18], "Apr 07 09:15:32 srv-01 systemd[1]: Started sshd.service.");
    // Without a unit the status is that of nginx. substr(2) drops the bullet and its space, which
    // works on the unconverted text because the bullet is a single byte there.
    EXPECT_EQ(s.lines("systemctl status")[0].substr(2), "nginx.service - A high performance web server");
    EXPECT_EQ(s.run("systemctl STATUS nginx"), s.run("systemctl status"));
    s.clear();
    s.run("systemctl status cron");
    // Row 3 is the Active line; the runs of 6 and 9 a's cover "active" and "(running)".
    EXPECT_EQ(s.colours(3), "     7777777 aaaaaa aaaaaaaaa 77777 777 7777777777 77777777 7777 77 77777 777");
}

TEST(LinuxSystemctl, VerbsThatChangeNothing) {
    Server s;
    EXPECT_EQ(s.run("systemctl restart nginx"), "\n");
    // The unit name is not checked: an unknown one gives the same empty line.
    EXPECT_EQ(s.run("systemctl disable foo"), "\n");
    EXPECT_EQ(s.run("systemctl is-active anything"), "active\n");
    EXPECT_EQ(s.run("systemctl is-enabled"), "enabled\n");
    EXPECT_EQ(s.run("systemctl foo"), "Unknown command verb foo.\n");
    // Repeated blanks are skipped and the verb is lowered before it is echoed.
    EXPECT_EQ(s.run("systemctl   Mask x"), "Unknown command verb mask.\n");
}

TEST(LinuxJournal, ThirtyLinesOrAFewLess) {
    // 2026-04-07 09:15:32 UTC
    Server s;
    const auto lines = s.lines("journalctl");
    ASSERT_EQ(lines.size(), 30u);
    const std::regex line("[A-Z][a-z][a-z] \\d\\d \\d\\d:\\d\\d:\\d\\d srv-01 [^ ]+ .+");
    for (const auto& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        Server t(seed);
        // The -n 10 does not set the length: the count depends on the seed and stays between 15
        // and 25.
        const std::size_t n = t.lines("journalctl -u nginx -n 10").size();
        EXPECT_GE(n, 15u);
        EXPECT_LE(n, 25u);
    }
}

TEST(LinuxJournal, TimesLieInThePastHour) {
    FakeGuestContext ctx(3, 1775553332);
    ctx.settingsValue.warpFactor = 9;
    LinuxConsole out(ctx.screen());
    std::string transcript;
    out.setTranscript(&transcript);
    const UnixFs fs = buildUnixFilesystem();
    std::string dir = "/root";
    LinuxShell shell(ctx, out, fs, dir);
    shell.executeLine("journalctl");
    for (const std::string& l : Server::split(transcript)) {
        bool within = false;
        // A stamp has no year, so the text is not parsed but compared with the stamp of each
        // second from 60 to 3600 before the fixed clock, 1775553272 being the latest.
        for (int s = 60; s <= 3600 && !within; ++s)
            within = l.substr(0, 15) == LinuxTime::journalStamp(1775553332 - s);
        EXPECT_TRUE(within) << l;
    }
}

TEST(LinuxJournal, AKeyStopsTheLines) {
    Server s;
    s.ctx.settingsValue.warpFactor = 1;
    s.ctx.keyAt(50, DOSKey::ch('q'));
    const auto lines = s.lines("journalctl");
    // At 50 ms only two to four of the usual 30 lines are out.
    EXPECT_LE(lines.size(), 4u);
    EXPECT_GE(lines.size(), 2u);
    // Unlike a viewer that takes its key, the journal leaves it waiting for the next reader.
    EXPECT_TRUE(s.ctx.keyboard().keypressed());
}
