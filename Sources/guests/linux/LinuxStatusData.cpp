// SPDX-License-Identifier: GPL-2.0-or-later
// The status commands' fixed screens: addresses, sockets, processes, logins and the two
// process viewers. "{public}" and the like stand for the server's addresses. Data only.
#include "LinuxStatus.hpp"

namespace LinuxStatusData {

// Holds the rows that the status commands print, as tables built on their first call and kept
// until the program ends. Callers get const references and do the layout themselves: some rows go
// out untouched, some have markers filled in first, and process records are padded field by field.
// Row order, field order and blanks are therefore part of the contract with the printing code. A
// marker works only in the address, socket and repeating process tables, since the other tables
// are printed without a fill.
const std::vector<std::string>& addressLines() {
    // The link form of the ip command takes rows 0, 1, 6 and 7 by position and prints them
    // unfilled, so keep those places and put no markers there. The link-local row follows from the
    // hardware address by the EUI-64 rule: 52 with its second-lowest bit flipped becomes 50, and
    // ff:fe goes in the middle, between 00 and a1. Change both rows together.
    static const std::vector<std::string> lines = {
        "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 qdisc noqueue state UNKNOWN",
        "    link/loopback 00:00:00:00:00:00 brd 00:00:00:00:00:00",
        "    inet 127.0.0.1/8 scope host lo",
        "       valid_lft forever preferred_lft forever",
        "    inet6 ::1/128 scope host noprefixroute",
        "       valid_lft forever preferred_lft forever",
        "2: eth0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc fq_codel state UP",
        "    link/ether 52:54:00:a1:b2:c3 brd ff:ff:ff:ff:ff:ff",
        "    inet {public}/24 brd {broadcast} scope global eth0",
        "       valid_lft forever preferred_lft forever",
        "    inet6 {ipv6}/64 scope global",
        "       valid_lft forever preferred_lft forever",
        "    inet6 fe80::5054:ff:fea1:b2c3/64 scope link",
        "       valid_lft forever preferred_lft forever",
    };
    return lines;
}

// The port colons line up in column 40. In the established row the marker follows the send queue's
// 0 without a blank, because its value brings 18 columns of its own: 21 characters before it plus
// 18 make 39, the same as in the rows with a literal address.
const std::vector<std::string>& socketLines() {
    static const std::vector<std::string> lines = {
        "Netid State  Recv-Q Send-Q  Local Address:Port  Peer Address:Port Process",
        "tcp   LISTEN 0      128         0.0.0.0:22        0.0.0.0:*      sshd",
        "tcp   LISTEN 0      511         0.0.0.0:80        0.0.0.0:*      nginx",
        "tcp   LISTEN 0      511         0.0.0.0:443       0.0.0.0:*      nginx",
        "tcp   LISTEN 0      100       127.0.0.1:25        0.0.0.0:*      master",
        "tcp   ESTAB  0      0{public18}:22   192.168.1.42:51234 sshd",
        "tcp   LISTEN 0      128            [::]:22           [::]:*      sshd",
        "tcp   LISTEN 0      511            [::]:80           [::]:*      nginx",
        "tcp   LISTEN 0      511            [::]:443          [::]:*      nginx",
    };
    return lines;
}

// Newest first. The figure in brackets is the session's length and must fit its two times: 09:15
// to 11:42 is 02:27. The open session at the top starts at 12:34, like the login shell and its
// sshd process in processes().
const std::vector<std::string>& loginLines() {
    static const std::vector<std::string> lines = {
        "root     pts/0        192.168.1.42     Mon Apr  7 12:34   still logged in",
        "root     pts/0        192.168.1.42     Mon Apr  7 09:15 - 11:42  (02:27)",
        "root     pts/0        192.168.1.42     Sun Apr  6 18:23 - 22:08  (03:45)",
        "root     pts/0        192.168.1.42     Sun Apr  6 14:02 - 17:11  (03:09)",
        "root     pts/0        192.168.1.42     Sat Apr  5 19:34 - 21:55  (02:21)",
        "root     pts/0        192.168.1.42     Fri Apr  4 11:08 - 14:23  (03:15)",
        "reboot   system boot  6.1.0-13-amd64   Thu Apr  3 03:42   still running",
        "root     pts/0        192.168.1.42     Wed Apr  2 22:14 - 23:02  (00:48)",
        "root     pts/0        192.168.1.42     Tue Apr  1 16:48 - 18:33  (01:45)",
        "reboot   system boot  6.1.0-12-amd64   Mon Mar 31 09:00   still running",
        "",
        "wtmp begins Mon Mar 31 09:00:01 2026",
    };
    return lines;
}

// In rising pid order, with eleven strings per row in the field order of Process. All fields are
// plain char pointers, so swapped fields still compile, and a row that is too short gets null
// pointers at its end, which debianPs would then use as text.
const std::vector<Process>& processes() {
    // Some sizes carry leading blanks of their own; debianPs pads to six columns on top, so the
    // five characters of "    0" gain one more. The kernel threads, named in square brackets, have
    // zero for both sizes.
    static const std::vector<Process> rows = {
        {"root", "1", "0.0", "0.5", "99012", "11248", "?", "Ss", "Apr03", "0:02", "/sbin/init"},
        {"root", "2", "0.0", "0.0", "    0", "0", "?", "S", "Apr03", "0:00", "[kthreadd]"},
        {"root", "3", "0.0", "0.0", "    0", "0", "?", "I<", "Apr03", "0:00", "[rcu_gp]"},
        {"root", "745", "0.0", "0.3", "90828", "6112", "?", "Ssl", "Apr03", "0:01", "systemd-resolved"},
        {"root", "823", "0.0", "0.3", "18032", "5248", "?", "Ss", "Apr03", "0:00", "/usr/sbin/sshd -D"},
        {"message+", "824", "0.0", "0.3", " 8852", "5256", "?", "Ss", "Apr03", "0:00",
         "dbus-daemon --system"},
        {"root", "826", "0.0", "0.4", "17912", "8404", "?", "Ss", "Apr03", "0:00", "systemd-logind"},
        {"root", "827", "0.0", "0.4", "11532", "9008", "?", "Ss", "Apr03", "0:00", "systemd-journald"},
        {"root", "945", "0.0", "0.4", "42688", "8124", "?", "Ss", "Apr03", "0:01", "postfix master -w"},
        {"postfix", "947", "0.0", "0.4", "43232", "8404", "?", "S", "Apr03", "0:00", "qmgr -l -t unix -u"},
        {"root", "1236", "0.0", "0.6", "145600", "12652", "?", "Ss", "Apr03", "0:01", "nginx: master"},
        {"www-data", "1237", "1.2", "0.7", "151744", "14336", "?", "S", "Apr03", "0:23", "nginx: worker"},
        {"www-data", "1238", "0.8", "0.7", "151744", "14080", "?", "S", "Apr03", "0:21", "nginx: worker"},
        {"www-data", "1239", "1.0", "0.7", "151744", "14224", "?", "S", "Apr03", "0:22", "nginx: worker"},
        {"www-data", "1240", "0.9", "0.7", "151744", "14096", "?", "S", "Apr03", "0:20", "nginx: worker"},
        {"root", "2341", "0.0", "0.3", "22720", "6784", "?", "Ss", "12:34", "0:00", "sshd: root@pts/0"},
        {"root", "2343", "0.0", "0.2", " 9376", "5120", "pts/0", "Ss", "12:34", "0:00", "-bash"},
        {"root", "3421", "0.0", "0.0", "    0", "0", "?", "I", "12:35", "0:00", "[kworker/0:1]"},
        {"root", "3500", "0.0", "0.2", " 8408", "3856", "?", "Ss", "Apr03", "0:00", "/usr/sbin/cron -f"},
    };
    return rows;
}

// debianHtop joins the fields with single blanks and pads nothing, so fields in the same place
// need equal widths, such as " 18M" beside "142M". Memory is shown in megabytes, rounded from the
// KiB of processes(): 151744 / 1024 gives 148M for a worker.
const std::vector<std::vector<std::string>>& viewerProcesses() {
    static const std::vector<std::vector<std::string>> rows = {
        {" 1236", "root      ", " 20", "  0", "142M", "12M", "8M", "S", " 0.0", " 0.6", "0:01.42",
         "nginx: master"},
        {" 1237", "www-data  ", " 20", "  0", "148M", "14M", "9M", "S", " 1.2", " 0.7", "0:23.18",
         "nginx: worker"},
        {" 1238", "www-data  ", " 20", "  0", "148M", "14M", "9M", "S", " 0.8", " 0.7", "0:21.94",
         "nginx: worker"},
        {"  823", "root      ", " 20", "  0", " 18M", " 5M", "4M", "S", " 0.0", " 0.2", "0:00.12", "sshd -D"},
        {"  945", "postfix   ", " 20", "  0", " 42M", " 8M", "6M", "S", " 0.0", " 0.4", "0:00.84", "qmgr"},
        {" 2341", "root      ", " 20", "  0", " 22M", " 6M", "5M", "S", " 0.0", " 0.3", "0:00.04",
         "sshd: root@pts/0"},
        {"    1", "root      ", " 20", "  0", " 98M", "11M", "8M", "S", " 0.0", " 0.5", "0:02.18",
         "/sbin/init"},
    };
    return rows;
}

// The sums hold and should go on holding: 1 running and 41 sleeping make 42 tasks, and 85600k used
// with 42400k free make 128000k. The empty last row is the gap above the column bar, as unixTop
// adds none itself.
const std::vector<std::string>& topSummary() {
    static const std::vector<std::string> lines = {
        "Tasks:  42 total,   1 running,  41 sleeping,   0 stopped,   0 zombie",
        "Cpu(s):  0.3% us,  0.7% sy,  0.0% ni, 99.0% id,  0.0% wa,  0.0% hi",
        "Mem:    128000k total,   85600k used,   42400k free,    8000k buffers",
        "Swap:   265032k total,       0k used,  265032k free,   51200k cached",
        "",
    };
    return lines;
}

// A process list of its own, with other pids than processes(): sshd is 536 here and 823 there.
// unixTop fills the rows anew for each frame, so the last one reads 0:00.03 in frame 3. The three
// characters of the marker shrink to one digit, which brings the command name into line with the
// rows above.
const std::vector<std::string>& topProcesses() {
    static const std::vector<std::string> lines = {
        "    1 root      20   0  1272  436  396 S  0.0  0.3   0:04.12 init",
        "  437 root      20   0  1356  508  452 S  0.0  0.4   0:00.23 syslogd",
        "  536 root      20   0  2280  916  804 S  0.0  0.7   0:01.45 sshd",
        "  614 root      20   0  4532 1432 1204 S  0.0  1.1   0:02.87 sendmail",
        "  642 root      20   0  6848 1876 1520 S  0.0  1.5   0:05.33 httpd",
        "  718 root      20   0  1308  456  396 S  0.0  0.4   0:00.67 bash",
        "  892 root      20   0  1024  316  268 R  0.3  0.2   0:00.0{i} top",
    };
    return lines;
}

} // namespace LinuxStatusData
