// SPDX-License-Identifier: GPL-2.0-or-later
// The server's files: every entry of the built tree, which of them the Debian additions
// supply, the order of those additions, and the texts that cat shows. Data only.
#include "LinuxFilesystem.hpp"

namespace LinuxFilesystemData {

// The rows reach the map only through entriesOf, which compares dir with a key character for
// character and takes the rows whose addition flag matches its argument. A row with false
// therefore needs its dir in baseKeys(), and a row with true needs a step for its dir in
// additionSteps(); otherwise it is silently left out. The dir strings carry no trailing slash, "/"
// itself excepted, because normalizePath produces paths in that form. The sources.list row, for
// example, comes in with the "/etc/apt" step and is then found as "/etc/apt/sources.list".
const std::vector<Row>& rows() {
    // Names must be unique within a dir: findUnixEntry stops at the first match, so a second row
    // of the same name would be listed but never opened. The order of rows is free, as unixLs
    // sorts its copy. The size serves only ls, where zero is shown as 4096 and counted as four
    // blocks; that is why /proc/cpuinfo can stay at 0 although its text has 18 lines. A kind of
    // directory also means that no text is looked up, so a text stored under a directory's path
    // would not be shown.
    static const std::vector<Row> table = {
        {"/", "bin", UnixKind::directory, 0, false},
        {"/", "boot", UnixKind::directory, 0, false},
        {"/", "dev", UnixKind::directory, 0, false},
        {"/", "etc", UnixKind::directory, 0, false},
        {"/", "home", UnixKind::directory, 0, false},
        {"/", "lib", UnixKind::directory, 0, false},
        {"/", "mnt", UnixKind::directory, 0, false},
        {"/", "opt", UnixKind::directory, 0, false},
        {"/", "proc", UnixKind::directory, 0, false},
        {"/", "root", UnixKind::directory, 0, false},
        {"/", "sbin", UnixKind::directory, 0, false},
        {"/", "tmp", UnixKind::directory, 0, false},
        {"/", "usr", UnixKind::directory, 0, false},
        {"/", "var", UnixKind::directory, 0, false},
        {"/bin", "bash", UnixKind::executable, 614292, false},
        {"/bin", "cat", UnixKind::executable, 23424, false},
        {"/bin", "chmod", UnixKind::executable, 36784, false},
        {"/bin", "cp", UnixKind::executable, 56432, false},
        {"/bin", "date", UnixKind::executable, 42156, false},
        {"/bin", "df", UnixKind::executable, 38240, false},
        {"/bin", "grep", UnixKind::executable, 87654, false},
        {"/bin", "kill", UnixKind::executable, 15320, false},
        {"/bin", "login", UnixKind::executable, 26840, false},
        {"/bin", "ls", UnixKind::executable, 67284, false},
        {"/bin", "mkdir", UnixKind::executable, 24576, false},
        {"/bin", "mount", UnixKind::executable, 52488, false},
        {"/bin", "mv", UnixKind::executable, 48320, false},
        {"/bin", "ps", UnixKind::executable, 65432, false},
        {"/bin", "rm", UnixKind::executable, 32768, false},
        {"/bin", "sh", UnixKind::executable, 614292, false},
        {"/bin", "tar", UnixKind::executable, 234560, false},
        {"/bin", "umount", UnixKind::executable, 18432, false},
        {"/boot", "grub", UnixKind::directory, 0, false},
        {"/boot", "initrd.img", UnixKind::file, 2097152, false},
        {"/boot", "vmlinuz", UnixKind::file, 1048576, false},
        {"/dev", "console", UnixKind::file, 0, false},
        {"/dev", "fd0", UnixKind::file, 0, false},
        {"/dev", "hda", UnixKind::file, 0, false},
        {"/dev", "hda1", UnixKind::file, 0, false},
        {"/dev", "hda2", UnixKind::file, 0, false},
        {"/dev", "hda3", UnixKind::file, 0, false},
        {"/dev", "null", UnixKind::file, 0, false},
        {"/dev", "random", UnixKind::file, 0, false},
        {"/dev", "tty", UnixKind::file, 0, false},
        {"/dev", "zero", UnixKind::file, 0, false},
        {"/etc", ".pwd.lock", UnixKind::file, 0, false},
        {"/etc", "apt", UnixKind::directory, 0, true},
        {"/etc", "debian_version", UnixKind::file, 5, true},
        {"/etc", "default", UnixKind::directory, 0, false},
        {"/etc", "fstab", UnixKind::file, 412, false},
        {"/etc", "group", UnixKind::file, 654, false},
        {"/etc", "hostname", UnixKind::file, 7, true},
        {"/etc", "hosts", UnixKind::file, 156, false},
        {"/etc", "init.d", UnixKind::directory, 0, false},
        {"/etc", "issue", UnixKind::file, 30, true},
        {"/etc", "motd", UnixKind::file, 0, true},
        {"/etc", "network", UnixKind::directory, 0, true},
        {"/etc", "nginx", UnixKind::directory, 0, true},
        {"/etc", "os-release", UnixKind::file, 380, true},
        {"/etc", "passwd", UnixKind::file, 1248, false},
        {"/etc", "resolv.conf", UnixKind::file, 64, false},
        {"/etc", "shadow", UnixKind::privateFile, 892, false},
        {"/etc", "ssh", UnixKind::directory, 0, false},
        {"/etc", "systemd", UnixKind::directory, 0, true},
        {"/etc/apt", "apt.conf.d", UnixKind::directory, 0, true},
        {"/etc/apt", "preferences.d", UnixKind::directory, 0, true},
        {"/etc/apt", "sources.list", UnixKind::file, 312, true},
        {"/etc/apt", "sources.list.d", UnixKind::directory, 0, true},
        {"/etc/apt", "trusted.gpg.d", UnixKind::directory, 0, true},
        {"/etc/network", "interfaces", UnixKind::file, 280, true},
        {"/etc/network", "interfaces.d", UnixKind::directory, 0, true},
        {"/etc/nginx", "conf.d", UnixKind::directory, 0, true},
        {"/etc/nginx", "modules-available", UnixKind::directory, 0, true},
        {"/etc/nginx", "modules-enabled", UnixKind::directory, 0, true},
        {"/etc/nginx", "nginx.conf", UnixKind::file, 1842, true},
        {"/etc/nginx", "sites-available", UnixKind::directory, 0, true},
        {"/etc/nginx", "sites-enabled", UnixKind::directory, 0, true},
        {"/etc/systemd", "journald.conf", UnixKind::file, 1042, true},
        {"/etc/systemd", "logind.conf", UnixKind::file, 1124, true},
        {"/etc/systemd", "network", UnixKind::directory, 0, true},
        {"/etc/systemd", "resolved.conf", UnixKind::file, 814, true},
        {"/etc/systemd", "system", UnixKind::directory, 0, true},
        {"/etc/systemd", "system.conf", UnixKind::file, 1782, true},
        {"/etc/systemd", "timesyncd.conf", UnixKind::file, 562, true},
        {"/etc/systemd", "user", UnixKind::directory, 0, true},
        {"/home", "user", UnixKind::directory, 0, false},
        {"/home/user", ".Xauthority", UnixKind::file, 64, false},
        {"/home/user", ".bash_history", UnixKind::file, 2048, false},
        {"/home/user", ".bash_logout", UnixKind::file, 24, false},
        {"/home/user", ".bash_profile", UnixKind::file, 191, false},
        {"/home/user", ".bashrc", UnixKind::file, 124, false},
        {"/home/user", ".gtkrc", UnixKind::file, 120, false},
        {"/home/user", ".kde", UnixKind::directory, 0, false},
        {"/home/user", ".mozilla", UnixKind::directory, 0, false},
        {"/home/user", ".ssh", UnixKind::directory, 0, false},
        {"/home/user", ".viminfo", UnixKind::file, 832, false},
        {"/home/user", "Desktop", UnixKind::directory, 0, false},
        {"/home/user", "Documents", UnixKind::directory, 0, false},
        {"/home/user/.kde", "Autostart", UnixKind::directory, 0, false},
        {"/home/user/.kde", "share", UnixKind::directory, 0, false},
        {"/home/user/.mozilla", "default", UnixKind::directory, 0, false},
        {"/home/user/.mozilla", "plugins", UnixKind::directory, 0, false},
        {"/home/user/.ssh", "known_hosts", UnixKind::file, 624, false},
        {"/lib", "libc.so.6", UnixKind::file, 1245184, false},
        {"/lib", "libm.so.6", UnixKind::file, 143360, false},
        {"/lib", "libpthread.so.0", UnixKind::file, 87654, false},
        {"/lib", "modules", UnixKind::directory, 0, false},
        {"/mnt", "cdrom", UnixKind::directory, 0, false},
        {"/mnt", "floppy", UnixKind::directory, 0, false},
        {"/proc", "cpuinfo", UnixKind::file, 0, false},
        {"/proc", "loadavg", UnixKind::file, 0, false},
        {"/proc", "meminfo", UnixKind::file, 0, false},
        {"/proc", "uptime", UnixKind::file, 0, false},
        {"/proc", "version", UnixKind::file, 0, true},
        {"/root", ".Xauthority", UnixKind::file, 64, false},
        {"/root", ".bash_history", UnixKind::file, 4096, false},
        {"/root", ".bash_logout", UnixKind::file, 24, false},
        {"/root", ".bashrc", UnixKind::file, 570, true},
        {"/root", ".gnupg", UnixKind::directory, 0, false},
        {"/root", ".profile", UnixKind::file, 161, true},
        {"/root", ".rnd", UnixKind::file, 1024, false},
        {"/root", ".ssh", UnixKind::directory, 0, false},
        {"/root", ".viminfo", UnixKind::file, 1456, false},
        {"/root", ".vimrc", UnixKind::file, 45, false},
        {"/root/.gnupg", "pubring.gpg", UnixKind::privateFile, 2048, false},
        {"/root/.gnupg", "secring.gpg", UnixKind::privateFile, 4096, false},
        {"/root/.gnupg", "trustdb.gpg", UnixKind::privateFile, 1280, false},
        {"/root/.ssh", "authorized_keys", UnixKind::privateFile, 432, false},
        {"/root/.ssh", "id_rsa", UnixKind::privateFile, 1675, false},
        {"/root/.ssh", "id_rsa.pub", UnixKind::file, 396, false},
        {"/root/.ssh", "known_hosts", UnixKind::file, 1248, false},
        {"/sbin", "fdisk", UnixKind::executable, 188416, false},
        {"/sbin", "fsck", UnixKind::executable, 52888, false},
        {"/sbin", "halt", UnixKind::executable, 44360, false},
        {"/sbin", "init", UnixKind::executable, 1619008, false},
        {"/sbin", "mkfs", UnixKind::executable, 24688, false},
        {"/sbin", "reboot", UnixKind::executable, 44360, false},
        {"/sbin", "shutdown", UnixKind::executable, 44360, false},
        {"/sbin", "swapon", UnixKind::executable, 40872, false},
        {"/usr", "bin", UnixKind::directory, 0, false},
        {"/usr", "lib", UnixKind::directory, 0, false},
        {"/usr", "local", UnixKind::directory, 0, false},
        {"/usr", "sbin", UnixKind::directory, 0, false},
        {"/usr", "share", UnixKind::directory, 0, false},
        {"/usr/bin", "apt", UnixKind::executable, 270464, true},
        {"/usr/bin", "apt-get", UnixKind::executable, 156288, true},
        {"/usr/bin", "awk", UnixKind::executable, 115584, false},
        {"/usr/bin", "curl", UnixKind::executable, 254976, true},
        {"/usr/bin", "dpkg", UnixKind::executable, 386048, true},
        {"/usr/bin", "find", UnixKind::executable, 294664, false},
        {"/usr/bin", "git", UnixKind::executable, 3203072, true},
        {"/usr/bin", "head", UnixKind::executable, 47416, false},
        {"/usr/bin", "htop", UnixKind::executable, 184320, true},
        {"/usr/bin", "ip", UnixKind::executable, 524288, true},
        {"/usr/bin", "journalctl", UnixKind::executable, 802816, true},
        {"/usr/bin", "less", UnixKind::executable, 199496, false},
        {"/usr/bin", "make", UnixKind::executable, 198840, false},
        {"/usr/bin", "man", UnixKind::executable, 73720, false},
        {"/usr/bin", "nano", UnixKind::executable, 290816, true},
        {"/usr/bin", "perl", UnixKind::executable, 12984, false},
        {"/usr/bin", "python3", UnixKind::executable, 6992, false},
        {"/usr/bin", "screen", UnixKind::executable, 528384, true},
        {"/usr/bin", "sed", UnixKind::executable, 129024, false},
        {"/usr/bin", "sort", UnixKind::executable, 139352, false},
        {"/usr/bin", "ss", UnixKind::executable, 145408, true},
        {"/usr/bin", "systemctl", UnixKind::executable, 1142784, true},
        {"/usr/bin", "tail", UnixKind::executable, 51624, false},
        {"/usr/bin", "tmux", UnixKind::executable, 691200, true},
        {"/usr/bin", "vi", UnixKind::executable, 1397512, false},
        {"/usr/bin", "vim", UnixKind::executable, 3800568, false},
        {"/usr/bin", "wc", UnixKind::executable, 51624, false},
        {"/usr/bin", "wget", UnixKind::executable, 451584, true},
        {"/usr/bin", "xargs", UnixKind::executable, 139352, false},
        {"/usr/sbin", "cron", UnixKind::executable, 104512, false},
        {"/usr/sbin", "grub-install", UnixKind::executable, 2068336, false},
        {"/usr/sbin", "iptables", UnixKind::executable, 98304, false},
        {"/usr/sbin", "nginx", UnixKind::executable, 1310456, false},
        {"/usr/sbin", "postfix", UnixKind::executable, 282208, false},
        {"/usr/sbin", "rsyslogd", UnixKind::executable, 699704, false},
        {"/usr/sbin", "service", UnixKind::executable, 7392, false},
        {"/usr/sbin", "sshd", UnixKind::executable, 996360, false},
        {"/usr/sbin", "update-alternatives", UnixKind::executable, 39352, false},
        {"/usr/sbin", "update-grub", UnixKind::executable, 8736, false},
        {"/usr/sbin", "useradd", UnixKind::executable, 134912, false},
        {"/usr/sbin", "userdel", UnixKind::executable, 80056, false},
        {"/usr/sbin", "visudo", UnixKind::executable, 206368, false},
        {"/var", "log", UnixKind::directory, 0, false},
        {"/var", "run", UnixKind::directory, 0, false},
        {"/var", "spool", UnixKind::directory, 0, false},
        {"/var", "tmp", UnixKind::directory, 0, false},
        {"/var/log", "apt", UnixKind::directory, 0, true},
        {"/var/log", "auth.log", UnixKind::file, 24576, true},
        {"/var/log", "daemon.log", UnixKind::file, 12288, true},
        {"/var/log", "dmesg", UnixKind::file, 24576, false},
        {"/var/log", "dpkg.log", UnixKind::file, 8192, true},
        {"/var/log", "journal", UnixKind::directory, 0, true},
        {"/var/log", "kern.log", UnixKind::file, 18432, true},
        {"/var/log", "nginx", UnixKind::directory, 0, true},
        {"/var/log", "syslog", UnixKind::file, 65536, true},
        {"/var/log/apt", "eipp.log.xz", UnixKind::file, 1024, true},
        {"/var/log/apt", "history.log", UnixKind::file, 4096, true},
        {"/var/log/apt", "term.log", UnixKind::file, 16384, true},
        {"/var/log/nginx", "access.log", UnixKind::file, 32768, true},
        {"/var/log/nginx", "error.log", UnixKind::file, 4096, true},
    };
    // A function-local static is built on the first call and lives until the program ends, so
    // callers may keep the reference. Building a whole tree walks the table once for each base key
    // and once for each step, 24 + 11 = 35 passes, and copies the chosen rows into UnixFile
    // objects.
    return table;
}

// buildUnixFilesystem makes one list for each key here, so these are the directories that exist
// before the additions run. The steps for "/etc", "/var/log", "/proc", "/usr/bin" and "/root"
// append to a list and skip a missing key; dropping one of these five would lose its base rows and
// its added rows alike. The other six added directories, such as "/etc/nginx", stay out of this
// list because their steps create the key themselves. The finished map has 24 + 6 = 30 keys.
const std::vector<const char*>& baseKeys() {
    // "/tmp" and "/opt" have no rows. Being named here gives them an empty list, so ls prints
    // nothing, or "total 0" with -l, instead of an error. "/usr/local" is the opposite case: a
    // directory row in its parent but no key, so cd enters it through findUnixEntry while ls
    // reports that it does not exist. To give such a directory contents, add its key here together
    // with its rows. The order is free, since std::map sorts its keys and no base list depends on
    // another.
    static const std::vector<const char*> keys = {
        "/",
        "/bin",
        "/etc",
        "/home",
        "/home/user",
        "/root",
        "/proc",
        "/dev",
        "/sbin",
        "/usr",
        "/usr/bin",
        "/usr/sbin",
        "/var",
        "/var/log",
        "/lib",
        "/boot",
        "/mnt",
        "/tmp",
        "/opt",
        "/root/.ssh",
        "/root/.gnupg",
        "/home/user/.ssh",
        "/home/user/.kde",
        "/home/user/.mozilla",
    };
    // The keys are string literals, so the pointers stay good for the life of the program; the map
    // makes its own std::string from each one when the list is stored.
    return keys;
}

// A step is the counterpart of the rows that have its key as dir and true as addition flag; it
// carries no entries itself. When replaceList is true, those rows become the whole list. When it
// is false, the names in remove are erased and the rows are appended, but only to a list that is
// already there. For "/etc", 10 base rows and 9 added rows make 19 entries. A new added directory
// needs a step here, its rows, and a directory row in its parent so that ls of the parent shows
// it.
const std::vector<Step>& additionSteps() {
    // The flag must fit the key. With true, "/root" would lose .ssh, .gnupg and its other base
    // entries and keep only .bashrc and .profile; with false, the "/etc/apt" step would do
    // nothing, because no base key of that name exists. The remove names are bare entry names,
    // compared whole and with case, not paths or patterns, and a name that is not in the list is
    // no error. The keys all differ, so no step sees the result of another and their order does
    // not change the tree.
    static const std::vector<Step> steps = {
        {"/etc", false, {"hostname", "motd"}},
        {"/etc/apt", true, {}},
        {"/etc/network", true, {}},
        {"/etc/nginx", true, {}},
        {"/etc/systemd", true, {}},
        {"/var/log", false, {"maillog", "secure", "messages", "syslog"}},
        {"/var/log/apt", true, {}},
        {"/var/log/nginx", true, {}},
        {"/proc", false, {"version"}},
        {"/usr/bin", false, {}},
        {"/root", false, {".bashrc", ".bash_profile", ".cshrc", ".tcshrc"}},
    };
    // Handed out as const because debianFilesystemAdditions can be called again on another map: it
    // reads the steps and changes only the map it was given, so each run starts from the same
    // list.
    return steps;
}

namespace {

// A key must be exactly the path childPath builds from a row's dir and name, since makeFile asks
// with that path. A text whose path has no row would never be asked for, while a row without a
// text is a normal file that cat answers with "No content available", as with "/etc/shadow". The
// comparator std::less<> lets find take a string_view directly; with the default one, content()
// would have to build a std::string for each lookup.
const std::map<std::string, std::string, std::less<>>& texts() {
    // Line ends decide what cat prints, because pieces() keeps the part after the last line feed.
    // "srv-01\n" shows the name and then an empty line, while /etc/hosts ends without a line feed
    // and shows just its five lines. In /etc/issue, "\\n" and "\\l" are a backslash and a letter
    // and do not split the line; the two real line feeds after them do. Where a LinuxNet constant
    // is joined in, the chain begins with a std::string, since two character pointers cannot be
    // added, and the addresses follow the constants when those change.
    static const std::map<std::string, std::string, std::less<>> table = {
        {"/etc/debian_version", "12.5\n"},
        {"/etc/hostname", "srv-01\n"},
        {"/etc/motd", ""},
        {"/etc/issue", "Debian GNU/Linux 12 \\n \\l\n\n"},
        {"/etc/resolv.conf", std::string("nameserver ") + LinuxNet::gateway + "\nsearch srv-01\n"},
        {"/etc/hosts", "127.0.0.1       localhost\n"
                       "127.0.1.1       srv-01\n"
                       "::1             localhost ip6-localhost ip6-loopback\n"
                       "ff02::1         ip6-allnodes\n"
                       "ff02::2         ip6-allrouters"},
        {"/etc/fstab", "UUID=a1b2c3d4-e5f6-7890-abcd-ef0123456789  /     ext4  errors=remount-ro 0 1\n"
                       "UUID=11223344-5566-7788-99aa-bbccddeeff00  none  swap  sw                0 0\n"
                       "/dev/cdrom   /media/cdrom    iso9660 noauto,ro,user  0 0\n"
                       "tmpfs        /tmp            tmpfs   defaults        0 0\n"
                       "proc         /proc           proc    defaults        0 0"},
        {"/etc/passwd", "root:x:0:0:root:/root:/bin/bash\n"
                        "bin:x:1:1:bin:/bin:/sbin/nologin\n"
                        "daemon:x:2:2:daemon:/sbin:/sbin/nologin\n"
                        "adm:x:3:4:adm:/var/adm:/sbin/nologin\n"
                        "lp:x:4:7:lp:/var/spool/lpd:/sbin/nologin\n"
                        "sync:x:5:0:sync:/sbin:/bin/sync\n"
                        "shutdown:x:6:0:shutdown:/sbin:/sbin/shutdown\n"
                        "halt:x:7:0:halt:/sbin:/sbin/halt\n"
                        "mail:x:8:12:mail:/var/spool/mail:/sbin/nologin\n"
                        "news:x:9:13:news:/etc/news:\n"
                        "nobody:x:99:99:Nobody:/:/sbin/nologin\n"
                        "user:x:500:500:User:/home/user:/bin/bash"},
        {"/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                            "NAME=\"Debian GNU/Linux\"\n"
                            "VERSION_ID=\"12\"\n"
                            "VERSION=\"12 (bookworm)\"\n"
                            "VERSION_CODENAME=bookworm\n"
                            "ID=debian\n"
                            "HOME_URL=\"https://www.example.invalid/\"\n"
                            "SUPPORT_URL=\"https://www.example.invalid/support\"\n"
                            "BUG_REPORT_URL=\"https://bugs.example.invalid/\""},
        {"/etc/apt/sources.list",
         std::string("deb http://") + LinuxNet::mirror +
             "/debian bookworm main contrib non-free non-free-firmware\n" + "deb-src http://" +
             LinuxNet::mirror + "/debian bookworm main contrib non-free non-free-firmware\n" + "\n" +
             "deb http://" + LinuxNet::securityMirror +
             "/debian-security bookworm-security main contrib non-free non-free-firmware\n" +
             "deb-src http://" + LinuxNet::securityMirror +
             "/debian-security bookworm-security main contrib non-free non-free-firmware\n" + "\n" +
             "deb http://" + LinuxNet::mirror +
             "/debian bookworm-updates main contrib non-free non-free-firmware\n" + "deb-src http://" +
             LinuxNet::mirror + "/debian bookworm-updates main contrib non-free non-free-firmware"},
        {"/etc/network/interfaces",
         std::string("# This file describes the network interfaces available on your system\n"
                     "# and how to activate them. For more information, see interfaces(5).\n"
                     "\n"
                     "source /etc/network/interfaces.d/*\n"
                     "\n"
                     "# The loopback network interface\n"
                     "auto lo\n"
                     "iface lo inet loopback\n"
                     "\n"
                     "# The primary network interface\n"
                     "auto eth0\n"
                     "iface eth0 inet static\n"
                     "    address ") +
             LinuxNet::publicAddress + "\n    netmask 255.255.255.0\n    gateway " + LinuxNet::gateway},
        {"/proc/cpuinfo", "processor       : 0\n"
                          "vendor_id       : GenuineIntel\n"
                          "cpu family      : 5\n"
                          "model           : 4\n"
                          "model name      : Pentium 166MHz\n"
                          "stepping        : 3\n"
                          "cpu MHz         : 166.197\n"
                          "cache size      : 256 KB\n"
                          "fdiv_bug        : no\n"
                          "hlt_bug         : no\n"
                          "f00f_bug        : yes\n"
                          "coma_bug        : no\n"
                          "fpu             : yes\n"
                          "fpu_exception   : yes\n"
                          "cpuid level     : 1\n"
                          "wp              : yes\n"
                          "flags           : fpu vme de pse tsc msr mce cx8\n"
                          "bogomips        : 331.77"},
        {"/proc/meminfo", "        total:    used:    free:  shared: buffers:  cached:\n"
                          "Mem:  131072000 87654400 43417600  3276800  8192000 52428800\n"
                          "Swap: 271392768        0 271392768\n"
                          "MemTotal:       128000 kB\n"
                          "MemFree:         42400 kB\n"
                          "MemShared:        3200 kB\n"
                          "Buffers:          8000 kB\n"
                          "Cached:          51200 kB\n"
                          "SwapTotal:      265032 kB\n"
                          "SwapFree:       265032 kB"},
        {"/proc/version",
         std::string("Linux version 6.1.0-13-amd64 (") + LinuxNet::kernelTeam +
             ") (gcc-12 (Debian 12.2.0-14) 12.2.0, GNU ld (GNU Binutils for Debian) 2.40) #1 SMP "
             "PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29)\n"},
        {"/root/.bashrc", "# ~/.bashrc: executed by bash(1) for non-login shells.\n"
                          "\n"
                          "# Note: PS1 and umask are already set in /etc/profile. You should not\n"
                          "# need this unless you want different defaults for root.\n"
                          "# PS1='${debian_chroot:+($debian_chroot)}\\h:\\w\\$ '\n"
                          "# umask 022\n"
                          "\n"
                          "# You may uncomment the following lines if you want `ls' to be colorized:\n"
                          "export LS_OPTIONS='--color=auto'\n"
                          "eval \"`dircolors`\"\n"
                          "alias ls='ls $LS_OPTIONS'\n"
                          "alias ll='ls $LS_OPTIONS -l'\n"
                          "alias l='ls $LS_OPTIONS -lA'\n"
                          "\n"
                          "alias rm='rm -i'\n"
                          "alias cp='cp -i'\n"
                          "alias mv='mv -i'"},
        {"/root/.profile", "# ~/.profile: executed by Bourne-compatible login shells.\n"
                           "\n"
                           "if [ \"$BASH\" ]; then\n"
                           "  if [ -f ~/.bashrc ]; then\n"
                           "    . ~/.bashrc\n"
                           "  fi\n"
                           "fi\n"
                           "\n"
                           "mesg n 2> /dev/null || true"},
    };
    // The function sits in the unnamed namespace, so content() is the only way from other files to
    // these texts, and it hands out copies. The table therefore stays the same however often a
    // tree is built from it.
    return table;
}

} // namespace

// makeFile calls this once for each entry that is not a directory, while the tree is being built;
// the commands afterwards read the content kept in the UnixFile and do not come back here. The
// match is exact: the path must be absolute and already in normal form, so "etc/hosts" or
// "/etc//hosts" finds nothing. A change to a text shows up in the next tree that is built, not in
// one that already exists.
std::optional<std::string> content(std::string_view path) {
    // The reference matters: plain `auto` would copy the whole map, all 16 texts, for every file
    // in the tree.
    const auto& t = texts();
    // Presence is tested, not length, so an empty text still comes back as a filled optional; cat
    // then prints one empty line rather than its message about missing content. Returning
    // it->second makes a copy, which gives each tree its own texts and leaves the table out of
    // reach of anything done to an entry.
    if (auto it = t.find(path); it != t.end()) return it->second;
    // A missing text is an ordinary result, not a failure of the build: the entry is still made
    // and ls shows it in full, since it uses only name, size, permissions and the type flags. The
    // two readers word it differently. For "/etc/shadow", cat says that no content is available,
    // while grep gives the same answer as for a file that does not exist.
    return std::nullopt;
}

} // namespace LinuxFilesystemData
