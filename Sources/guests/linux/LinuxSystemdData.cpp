// SPDX-License-Identifier: GPL-2.0-or-later
// The service manager's unit list and status block, and the journal's entries. Data only.
#include "LinuxSystemd.hpp"

namespace LinuxSystemdData {

// Supplies the unit list, the status block and the journal's entries as tables built on first use
// and kept until the program ends. The printing code adds bullets, padding, time stamps and the
// unit's name, so the rows hold only what stays the same between calls. Some figures recur across
// tables and in the printing code, and these have to be changed together.
const std::vector<Unit>& units() {
    static const std::vector<Unit> rows = {
        {"dbus.service", "loaded active running", "D-Bus System Message Bus"},
        {"cron.service", "loaded active running", "Regular background program processing daemon"},
        {"nginx.service", "loaded active running", "A high performance web server"},
        {"postfix.service", "loaded active running", "Postfix Mail Transport Agent"},
        {"ssh.service", "loaded active running", "OpenBSD Secure Shell server"},
        {"systemd-journald.service", "loaded active running", "Journal Service"},
        {"systemd-logind.service", "loaded active running", "User Login Management"},
        {"systemd-networkd.service", "loaded active running", "Network Configuration"},
        {"systemd-resolved.service", "loaded active running", "Network Name Resolution"},
        {"systemd-timesyncd.service", "loaded active running", "Network Time Synchronization"},
        {"user@0.service", "loaded active running", "User Manager for UID 0"},
    };
    return rows;
}

// The order means nothing, as debianJournalctl picks an entry at random for each line. The table
// must not become empty, because the highest index drawn is its size minus one. The source text
// brings its own colon.
const std::vector<JournalEntry>& journal() {
    static const std::vector<JournalEntry> rows = {
        {"nginx[1236]:", "127.0.0.1 \"GET / HTTP/1.1\" 200 612"},
        {"sshd[2341]:", "Accepted publickey for root from 192.168.1.42"},
        {"sshd[2341]:", "session opened for user root(uid=0)"},
        {"systemd-logind[823]:", "New session 12 of user root."},
        {"systemd[1]:", "Started Session 12 of User root."},
        {"CRON[3421]:", "(root) CMD (/usr/local/bin/backup.sh)"},
        {"kernel:", "TCP: SYN flooding on port 80. Sending cookies."},
        {"postfix/smtpd[4521]:", "connect from mail.example.invalid[203.0.113.5]"},
        {"postfix/smtpd[4521]:", "disconnect ehlo=1 quit=1 commands=2"},
        {"nginx[1236]:", "203.0.113.42 \"GET /api/v1/status\" 200 47"},
        {"systemd[1]:", "logrotate.service: Deactivated successfully."},
        {"systemd[1]:", "Finished logrotate.service."},
        {"kernel:", "eth0: link up, 1000 Mbps, full duplex"},
        {"dbus-daemon[745]:", "Activated service 'org.freedesktop.timedate1'"},
        {"systemd-resolved[823]:", "Clock change detected. Flushing caches."},
        {"apt-daily.timer[1]:", "Triggering apt-daily.service"},
        {"kernel:", "audit: apparmor=\"STATUS\" operation=\"profile_load\""},
    };
    return rows;
}

// The first row is printed apart from the rest, with the Active line between them. The marker
// takes the bare unit name, so "ssh" gives "man:ssh(8)". The five processes of the tree, 1236 to
// 1240, match the main pid and the task count.
const std::vector<std::string>& statusDetails() {
    // The tree rows are split into two literals because a hex escape swallows all hex digits that
    // follow: in one piece, \xC4 would run on into 1236. There is no comma between the halves, so
    // they join into one row; a comma would make two.
    static const std::vector<std::string> lines = {
        "     Loaded: loaded (/lib/systemd/system/{N}.service; enabled)",
        "       Docs: man:{N}(8)",
        "    Process: 1234 ExecStartPre=/usr/sbin/{N} -t -q (status=0/SUCCESS)",
        "    Process: 1235 ExecStart=/usr/sbin/{N} (status=0/SUCCESS)",
        "   Main PID: 1236 ({N})",
        "      Tasks: 5 (limit: 4633)",
        "     Memory: 12.4M",
        "        CPU: 142ms",
        "     CGroup: /system.slice/{N}.service",
        "             \xC3\xC4"
        "1236 \"{N}: master process\"",
        "             \xC3\xC4"
        "1237 \"{N}: worker process\"",
        "             \xC3\xC4"
        "1238 \"{N}: worker process\"",
        "             \xC3\xC4"
        "1239 \"{N}: worker process\"",
        "             \xC0\xC4"
        "1240 \"{N}: worker process\"",
    };
    return lines;
}

// Both times repeat the 09:15:32 of the Active line that status() writes. The empty row parts the
// log from the process tree.
const std::vector<std::string>& statusLog() {
    static const std::vector<std::string> lines = {
        "",
        "Apr 07 09:15:32 srv-01 systemd[1]: Starting {N}.service...",
        "Apr 07 09:15:32 srv-01 systemd[1]: Started {N}.service.",
    };
    return lines;
}

// The count in the last row is plain text and must follow the number of rows in units(), now 11.
const std::vector<std::string>& listFooter() {
    static const std::vector<std::string> lines = {
        "",
        "LOAD   = Reflects whether the unit definition was properly loaded.",
        "ACTIVE = The high-level unit activation state.",
        "SUB    = The low-level unit activation state.",
        "",
        "11 loaded units listed.",
    };
    return lines;
}

} // namespace LinuxSystemdData
