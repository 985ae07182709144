// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxTestSupport.hpp"

using linux_test::Server;

// Checks ls, cd, cat and grep against the built tree, from column layout and colours to the
// wording of errors. A Server starts in /root and hands its dir to the shell by reference, so a
// test can set s.dir before a command and read it back after cd. The commands look at different
// things: ls needs a directory with a list of its own, cd is content with a directory entry, and
// cat and grep need an entry that has a text.
TEST(LinuxLs, ShortListingsFillEightyColumns) {
    Server s;
    // A column is the longest name plus two blanks, here 4 + 2 = 6, so 13 names fit in 80 columns
    // and the 14th wraps.
    EXPECT_EQ(s.run("ls /"),
              "bin   boot  dev   etc   home  lib   mnt   opt   proc  root  sbin  tmp   usr\nvar\n");
    EXPECT_EQ(s.run("ls"), ""); // everything in /root is hidden
    // ".bash_history" has 13 characters, which gives columns of 15 and five names to a row.
    EXPECT_EQ(s.run("ls -a"), ".Xauthority    .bash_history  .bash_logout   .bashrc        .gnupg\n"
                              ".profile       .rnd           .ssh           .viminfo       .vimrc\n");
    EXPECT_EQ(s.run("ls ../.."), s.run("ls /"));
    EXPECT_EQ(s.run("ls -x"), s.run("ls"));
    EXPECT_EQ(s.run("ls /tmp"), "");
}

TEST(LinuxLs, MissingTargetsNameTheResolvedPath) {
    Server s;
    // /etc/default is a directory without a list and /etc/passwd is a file, so neither can be
    // listed. A lone "-" is a target, not an option, and of two targets the first one is used.
    for (const auto& [line, expected] : std::vector<std::pair<const char*, const char*>>{
             {"ls /etc/default", "ls: /etc/default: No such file or directory\n"},
             {"ls /etc/passwd", "ls: /etc/passwd: No such file or directory\n"},
             {"ls - /etc", "ls: /root/-: No such file or directory\n"},
             {"ls nowhere /etc", "ls: /root/nowhere: No such file or directory\n"}})
        EXPECT_EQ(s.run(line), expected) << line;
}

TEST(LinuxLs, LongListingsTotalsAndSizes) {
    Server s;
    auto etc = s.lines("ls -l /etc");
    ASSERT_EQ(etc.size(), 19u);
    EXPECT_EQ(etc[0], "total 72");
    // Directories are stored with size 0 and shown as 4096. The size column is as wide as its
    // longest number: four digits here, six in /bin below.
    EXPECT_EQ(etc[1], "drwxr-xr-x  1 root root 4096 Mar 15 10:22 apt");
    EXPECT_EQ(etc[2], "-rw-r--r--  1 root root    5 Mar 15 10:22 debian_version");
    EXPECT_EQ(etc[10], "-rw-r--r--  1 root root 4096 Mar 15 10:22 motd");
    EXPECT_EQ(etc[16], "-rw-------  1 root root  892 Mar 15 10:22 shadow");

    auto bin = s.lines("ls -l /bin");
    EXPECT_EQ(bin[0], "total 2057");
    EXPECT_EQ(bin[1], "-rwxr-xr-x  1 root root 614292 Mar 15 10:22 bash");
    EXPECT_EQ(bin[2], "-rwxr-xr-x  1 root root  23424 Mar 15 10:22 cat");

    // An empty directory still shows its two dot entries, and they add nothing to the total.
    EXPECT_EQ(s.run("ls -la /tmp"), "total 0\n"
                                    "drwxr-xr-x  2 root root  4096 Mar 15 10:22 .\n"
                                    "drwxr-xr-x  14 root root  4096 Mar 15 09:15 ..\n");
    auto root = s.lines("ls -la");
    // The total, the two dot entries and the ten hidden files and directories of /root make 13
    // lines.
    ASSERT_EQ(root.size(), 13u);
    EXPECT_EQ(root[0], "total 40");
    // The link count of "." is the number of entries plus 2: none in /tmp give 2, ten in /root
    // give 12 and nineteen in /etc give 21.
    EXPECT_EQ(root[1], "drwxr-xr-x  12 root root  4096 Mar 15 10:22 .");
    EXPECT_EQ(root[3], "-rw-r--r--  1 root root   64 Mar 15 10:22 .Xauthority");
    EXPECT_EQ(root[12], "-rw-r--r--  1 root root   45 Mar 15 10:22 .vimrc");
    EXPECT_EQ(s.lines("ls -la /etc")[1], "drwxr-xr-x  21 root root  4096 Mar 15 10:22 .");
    // Option letters count wherever they stand.
    EXPECT_EQ(s.run("ls -l -a"), s.run("ls -al"));
    // The h changes nothing, as sizes stay in bytes.
    EXPECT_EQ(s.run("ls --all -lh"), s.run("ls -la"));
    EXPECT_EQ(s.lines("ls -l /proc")[2], "-rw-r--r--  1 root root 4096 Mar 15 10:22 loadavg");
}

TEST(LinuxLs, NamesAreColouredByKind) {
    Server s;
    s.clear();
    s.run("ls /boot");
    // grub (directory) light blue, the two files in the colour in force.
    EXPECT_EQ(s.row(1), "grub        initrd.img  vmlinuz");
    // colours() leaves blanks blank, so the padding shows: "initrd.img" has 10 characters and sets
    // columns of 12.
    EXPECT_EQ(s.colours(1), "9999        7777777777  7777777");
    s.clear();
    // Starting from white makes the return to grey visible; from grey it would look like no
    // change.
    s.ctx.screen().textcolor(LinuxColour::white);
    s.run("ls /sbin");
    // Executables light green, and the colour is light grey after any coloured name.
    EXPECT_EQ(s.colours(1).substr(0, 5), "aaaaa");
    EXPECT_EQ(s.ctx.screen().lock()->_foreground, LinuxColour::grey);
    s.clear();
    s.ctx.screen().textcolor(LinuxColour::white);
    // Rows 1 to 3 hold the total and the dot entries, so row 4 is the first real one. White is
    // still in force there because nothing coloured came before it.
    s.run("ls -la /root/.ssh");
    EXPECT_EQ(s.colours(4).back(), 'f'); // authorized_keys: a plain file in white, the colour in force
}

TEST(LinuxCd, ChangesOnlyToDirectories) {
    Server s;
    for (const char* arg : {"cd", "cd ~", "cd    "}) {
        // Each round starts away from /root, so that a cd without effect would be noticed.
        s.dir = "/etc";
        EXPECT_EQ(s.run(arg), "");
        EXPECT_EQ(s.dir, "/root") << arg;
    }
    // The directory entry is enough for cd even though there is no list behind it, which is why
    // the ls that follows fails.
    EXPECT_EQ(s.run("cd /etc/default"), "");
    EXPECT_EQ(s.dir, "/etc/default");
    EXPECT_EQ(s.run("ls"), "ls: /etc/default: No such file or directory\n");
    s.run("cd ..");
    EXPECT_EQ(s.dir, "/etc");
    // A tilde means home when it stands alone; "~/x" is an ordinary name. The message repeats the
    // argument as typed, where ls names the resolved path.
    EXPECT_EQ(s.run("cd ~/x"), "bash: cd: ~/x: No such file or directory\n");
    EXPECT_EQ(s.run("cd /etc/hosts"), "bash: cd: /etc/hosts: No such file or directory\n");
    // Everything after the command is one argument, blanks included.
    EXPECT_EQ(s.run("cd /etc /usr"), "bash: cd: /etc /usr: No such file or directory\n");
    EXPECT_EQ(s.dir, "/etc");
    s.run("cd ../var/./log/");
    EXPECT_EQ(s.dir, "/var/log");
    EXPECT_EQ(s.run("pwd"), "/var/log\n");
}

TEST(LinuxCat, ShowsTextsTrimmedOfBlanks) {
    Server s;
    // The text ends in a line feed of its own and cat adds another. The empty motd therefore
    // prints as a single line feed.
    EXPECT_EQ(s.run("cat /etc/hostname"), "srv-01\n\n");
    EXPECT_EQ(s.run("cat /etc/motd"), "\n");
    auto interfaces = s.lines("cat /etc/network/interfaces");
    ASSERT_EQ(interfaces.size(), 15u);
    EXPECT_EQ(interfaces[12], "address 198.51.100.123");
    EXPECT_EQ(interfaces[14], "gateway 198.51.100.1");
    EXPECT_EQ(s.run("cat"), "cat: missing operand\n");
    // An entry without a text, be it a directory or a file, gets this message; a path with no
    // entry is reported as missing. The root is in no directory's list, so it counts as missing
    // too.
    EXPECT_EQ(s.run("cat /etc/apt"), "cat: /etc/apt: No content available\n");
    EXPECT_EQ(s.run("cat /etc/shadow"), "cat: /etc/shadow: No content available\n");
    EXPECT_EQ(s.run("cat /"), "cat: /: No such file or directory\n");
    EXPECT_EQ(s.run("cat  /nope  "), "cat: /nope: No such file or directory\n");
    s.run("cd /etc");
    EXPECT_EQ(s.run("cat debian_version"), "12.5\n\n");
    EXPECT_EQ(s.run("cat issue"), "Debian GNU/Linux 12 \\n \\l\n\n\n");
}

TEST(LinuxGrep, MatchesPlainTextWithoutCase) {
    Server s;
    EXPECT_EQ(s.run("grep ROOT /etc/passwd"), "root:x:0:0:root:/root:/bin/bash\n");
    EXPECT_EQ(s.lines("grep NoLogin /etc/passwd").size(), 6u);
    EXPECT_EQ(s.run("grep root"), "Usage: grep PATTERN FILE\n");
    EXPECT_EQ(s.run("grep"), "Usage: grep PATTERN FILE\n");
    // Unlike cat, grep does not tell a file without text from one that is missing.
    EXPECT_EQ(s.run("grep x /etc/shadow"), "grep: /etc/shadow: No such file or directory\n");
    // The pattern ends at the first blank and the rest is the file name, so a second blank becomes
    // part of the path.
    EXPECT_EQ(s.run("grep root  /etc/passwd"), "grep:  /etc/passwd: No such file or directory\n");
    EXPECT_EQ(s.run("grep root /etc/passwd /etc/group"),
              "grep: /etc/passwd /etc/group: No such file or directory\n");
    EXPECT_EQ(s.run("grep address /etc/network/interfaces"), "address 198.51.100.123\n");
    EXPECT_EQ(s.run("grep zzz /etc/hosts"), "");
    EXPECT_EQ(s.run("grep .* /etc/hosts"), ""); // no regular expressions
}
