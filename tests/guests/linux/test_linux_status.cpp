// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

using linux_test::Server;

// Runs ip, ss, ps, last, htop and top on a simulated Linux server and compares text, colours and
// timing with fixed expectations. A new Server starts each scenario, so clock, screen and keys
// begin fresh. run() gives a command's output as one string, lines() gives it split up. The two
// full-screen viewers hold run() until they end, so callbacks set beforehand with ctx.at() inspect
// their screens.
TEST(LinuxIp, AddressesRoutesAndLinks) {
    Server s;
    const auto addr = s.lines("ip");
    // ASSERT leaves the test on a wrong count, because the indices below reach 13 and would read
    // past the end of a shorter vector.
    ASSERT_EQ(addr.size(), 14u);
    EXPECT_EQ(s.run("ip a"), s.run("ip"));
    EXPECT_EQ(s.run("ip ADDRESS"), s.run("ip"));
    // Naming a device does not narrow the output.
    EXPECT_EQ(s.run("ip addr show eth0"), s.run("ip"));
    EXPECT_EQ(addr[8], "    inet 198.51.100.123/24 brd 198.51.100.255 scope global eth0");
    EXPECT_EQ(addr[10], "    inet6 2001:db8:0:1::1/64 scope global");
    EXPECT_EQ(addr[13], "       valid_lft forever preferred_lft forever");
    EXPECT_EQ(s.run("ip r"), "default via 198.51.100.1 dev eth0 onlink\n"
                             "198.51.100.0/24 dev eth0 proto kernel scope link src 198.51.100.123\n");
    // The link view is the address view without its address lines: 4 of the 14 remain.
    EXPECT_EQ(s.run("ip link"), addr[0] + "\n" + addr[1] + "\n" + addr[6] + "\n" + addr[7] + "\n");
    EXPECT_EQ(s.run("ip foo"), "Object \"foo\" is unknown, try \"ip help\".\n");
}

TEST(LinuxSs, SocketsLineUpTheirAddresses) {
    Server s;
    const auto lines = s.lines("ss -tulpn");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], "tcp   ESTAB  0      0    198.51.100.123:22   192.168.1.42:51234 sshd");
    // The text above has ":22" at index 39 (25 characters of columns, then a 14-character
    // address), so equality means the ports share a column.
    EXPECT_EQ(lines[5].find(":22"), lines[1].find(":22"));
}

TEST(LinuxPs, TwentyLinesInColumns) {
    Server s;
    const auto lines = s.lines("ps");
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(s.run("ps aux"), s.run("ps -ef"));
    EXPECT_EQ(lines[0], "USER       PID %CPU %MEM    VSZ   RSS TTY   STAT START  TIME COMMAND");
    EXPECT_EQ(lines[1], "root        1 0.0  0.5  99012 11248 ?     Ss   Apr03 0:02 /sbin/init");
    EXPECT_EQ(lines[6], "message+  824 0.0  0.3   8852  5256 ?     Ss   Apr03 0:00 dbus-daemon --system");
    EXPECT_EQ(lines[17], "root     2343 0.0  0.2   9376  5120 pts/0 Ss   12:34 0:00 -bash");
}

TEST(LinuxLast, TheLoginHistory) {
    Server s;
    const auto lines = s.lines("last -10");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "root     pts/0        192.168.1.42     Mon Apr  7 12:34   still logged in");
    EXPECT_EQ(lines[11], "wtmp begins Mon Mar 31 09:00:01 2026");
}

TEST(LinuxHtop, ShowsOneScreenForThreeSecondsOrAKey) {
    Server s;
    s.ctx.settingsValue.warpFactor = 9; // no delay rule here: the warp does not shorten it
    // Without this flag, a callback that never ran would skip its checks unnoticed.
    bool seen = false;
    s.ctx.at(2000, [&] {
        seen = true;
        EXPECT_EQ(s.row(1), "  1[||||||                                                12.3%]");
        // One colour digit stands for one cell and blanks stay blank: "1" and the bars are a, the
        // bracket is 7.
        EXPECT_EQ(s.colours(1).substr(0, 10), "  a7aaaaaa");
        EXPECT_EQ(s.row(4), "Swp[                                                0K/512M]");
        EXPECT_EQ(s.row(10), "  PID USER      PRI  NI VIRT  RES  SHR S CPU% MEM%   TIME+ Command");
        // Column 80 lies beyond the header's text, so this proves the bar is painted to the edge.
        EXPECT_EQ(s.ctx.screen().getCell(80, 10).background, LinuxColour::grey);
        // The header fills its row; the console wraps late, so the processes follow at once.
        EXPECT_EQ(s.row(11), " 1236 root       20   0 142M 12M 8M S  0.0  0.6 0:01.42 nginx: master");
        EXPECT_EQ(s.row(19), "F1Help F2Setup F3Search F4Filter F5Tree F6Sort F7Nice- F8Nice+ F9Kill F10Quit");
    });
    s.run("htop");
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.ctx.nowMs(), 3000);
    EXPECT_EQ(s.row(1), "");
    EXPECT_EQ(s.ctx.screen().cursorY(), 1);

    Server k;
    k.ctx.keyAt(500, DOSKey::ch('q'));
    k.run("htop");
    EXPECT_EQ(k.ctx.nowMs(), 500);
    EXPECT_FALSE(k.ctx.keyboard().keypressed()); // the key was the viewer's
}

TEST(LinuxTop, FiveFramesOrUntilAKey) {
    Server s;
    // Five frames in 10000 ms make 2000 ms a frame, so 9000 falls in the fifth. Load and TIME both
    // read 0.04 there, and 0.01 in the second frame.
    s.ctx.at(9000, [&] {
        EXPECT_EQ(s.row(1).substr(0, 6), "top - ");
        EXPECT_NE(s.row(1).find("load average: 0.04, 0.01, 0.05"), std::string::npos) << s.row(1);
        EXPECT_EQ(s.row(14), "  892 root      20   0  1024  316  268 R  0.3  0.2   0:00.04 top");
        EXPECT_FALSE(s.ctx.screen().cursorVisible());
    });
    s.run("top");
    EXPECT_EQ(s.ctx.nowMs(), 10000);
    EXPECT_TRUE(s.ctx.screen().cursorVisible());
    EXPECT_NE(s.row(1).find("load average: 0.04"), std::string::npos); // the last frame stays

    Server k;
    k.ctx.keyAt(2500, DOSKey::ch('q')); // while the second frame is shown
    k.run("top");
    // The key ends the viewer at once, not at the frame's end at 4000.
    EXPECT_EQ(k.ctx.nowMs(), 2500);
    EXPECT_NE(k.row(1).find("load average: 0.01, 0.01"), std::string::npos);
    EXPECT_EQ(k.row(14), "  892 root      20   0  1024  316  268 R  0.3  0.2   0:00.01 top");
    EXPECT_FALSE(k.ctx.keyboard().keypressed());
}
