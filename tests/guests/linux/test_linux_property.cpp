// SPDX-License-Identifier: GPL-2.0-or-later
// Random typed lines through the shell: nothing crashes, every line ends in bounded virtual
// time, and the shell never looks past its own simulated files.
#include "LinuxTestSupport.hpp"

#include <random>

#include "linux/LinuxShellLines.hpp"

using linux_test::Server;

namespace {

// Makes random command lines and keys for tests that check limits instead of exact output: virtual
// time stays bounded, the current directory stays a directory of the tree, and the tree stays as
// built. It draws from its own generator, seeded like the fake machine but separate from it. One
// test passes the lines straight to the dispatcher, another queues the keys for the prompt loop,
// and a third sends raw bytes through runLinuxShellLines without this class. A further test uses
// fixed paths to show that files of the host are not read.
class LineMaker {
  public:
    explicit LineMaker(std::uint64_t seed) : rng_(seed) {}

    // Of six equal cases one is pure noise, one a known word followed by noise, and the other four
    // a word with 0 to 3 arguments, so that most lines get past the lookup of the command.
    std::string line() {
        switch (pick(6)) {
        case 0:
            return noise();
        case 1:
            return word() + " " + noise();
        default: {
            std::string l = word();
            const int args = pick(4);
            // One separator in three is doubled, because commands differ in how they treat a
            // second blank.
            for (int i = 0; i < args; ++i)
                l += std::string(pick(3) == 0 ? "  " : " ") + argument();
            // One such line in five gets blanks in front and a tab and a blank behind.
            if (pick(5) == 0) l = "  " + l + "\t ";
            return l;
        }
        }
    }
    DOSKey key() {
        switch (pick(8)) {
        case 0:
            return DOSKey::escape();
        case 1:
            return DOSKey::enter();
        case 2:
            return DOSKey::ctrlC();
        case 3:
            return DOSKey::ext(DOSExtendedKey::up);
        default:
            // The range is 32 to 255, so half of the keys are characters and these include codes
            // beyond ASCII.
            return DOSKey::ch(static_cast<std::uint8_t>(32 + pick(224)));
        }
    }
    // n must be at least 1, since the distribution needs a range that is not empty. Each call
    // moves the shared generator on, so an added or removed pick changes all that follows for the
    // same seed.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  private:
    std::string word() {
        // Upper-case spellings, an unknown word and an empty one are in the list on purpose: with
        // the empty word a line starts with its separator or is empty.
        static const std::vector<std::string> words = {
            "ls",      "cd",   "cat",   "grep",    "apt",      "apt-get", "systemctl", "journalctl", "ip",
            "ss",      "ps",   "top",   "htop",    "man",      "echo",    "uname",     "df",         "free",
            "history", "last", "who",   "w",       "date",     "uptime",  "boot",      "rm",         "vi",
            "su",      "pwd",  "clear", "cmatrix", "ifconfig", "reboot",  "shutdown",  "exit",       "LS",
            "Cat",     "frob", "",      "sudo",    "whoami"};
        return words[static_cast<std::size_t>(pick(static_cast<int>(words.size())))];
    }
    std::string argument() {
        // Besides real options and names there are paths that climb above the root, text that
        // looks like a blank to fill in or a format string, and single quotes and backslashes.
        static const std::vector<std::string> args = {"-la",
                                                      "-l",
                                                      "-a",
                                                      "-n",
                                                      "-h",
                                                      "--upgradable",
                                                      "--installed",
                                                      "install",
                                                      "search",
                                                      "show",
                                                      "update",
                                                      "list",
                                                      "status",
                                                      "list-units",
                                                      "restart",
                                                      "addr",
                                                      "route",
                                                      "link",
                                                      "nginx",
                                                      "sshd.service",
                                                      "dos",
                                                      "linux",
                                                      "ql",
                                                      "$HOME",
                                                      "$PATH",
                                                      "~",
                                                      ".",
                                                      "..",
                                                      "./",
                                                      "../..",
                                                      "/",
                                                      "//",
                                                      "/etc",
                                                      "/etc/passwd",
                                                      "/etc/default",
                                                      "/proc/cpuinfo",
                                                      "/root/.ssh/id_rsa",
                                                      "/etc/machine-id",
                                                      "/proc/self/environ",
                                                      "../../../../etc/shadow",
                                                      "/home/user/Documents",
                                                      "/var/log/",
                                                      "{name}",
                                                      "%s%n",
                                                      "\\",
                                                      "'",
                                                      "\""};
        // One argument in four is noise instead of an entry of the table, and may be empty or
        // contain blanks.
        if (pick(4) == 0) return noise();
        return args[static_cast<std::size_t>(pick(static_cast<int>(args.size())))];
    }
    std::string noise() {
        std::string s;
        const int n = pick(40);
        // A quarter of the characters come from 1 to 255, the others from 32 to 126. Byte 0 never
        // occurs here; the last test covers it.
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(pick(4) == 0 ? 1 + pick(255) : 32 + pick(95));
        return s;
    }
    std::mt19937_64 rng_;
};

// Both lookups are needed: the root has a key but no entry, and a directory such as /etc/default
// has an entry but no key.
bool isDirectory(const UnixFs& fs, const std::string& path) {
    if (fs.count(path)) return true;
    const UnixFile* f = findUnixEntry(fs, path);
    return f && f->isDir;
}

} // namespace

TEST(LinuxShellProperty, RandomLinesEndInTimeAndStayInTheSimulatedTree) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // One server takes all 300 lines of a seed, so a cd in one line affects the relative paths
        // of later ones.
        Server s(seed);
        s.ctx.settingsValue.warpFactor = 5;
        // This is the setting behind the 15 seconds after which a man page closes by itself.
        s.ctx.settingsValue.autoTypeStart = 15;
        s.ctx.passwordAnswer = false; // exit is refused, the machine goes on
        LineMaker make(seed);
        for (int i = 0; i < 300 && !s.ctx.stopping(); ++i) {
            const std::string line = make.line();
            // Now and then a key arrives while the command runs.
            if (make.pick(5) == 0) s.ctx.keyAt(s.ctx.nowMs() + make.pick(3000), make.key());
            // The limit is per line, so the clock is read anew each time. The longest command
            // named below, cmatrix, needs 500 * 50 = 25000 ms, which leaves 5000 to spare.
            const long long before = s.ctx.nowMs();
            s.shell.executeLine(line);
            // cmatrix at most 500 frames of 50 ms; top 10 s; man closes after 15 s.
            EXPECT_LE(s.ctx.nowMs() - before, 30000) << "seed " << seed << ": " << line;
            EXPECT_TRUE(isDirectory(s.fs, s.dir)) << s.dir << " after " << line;
            // A command may leave its key in the queue for the prompt, where it would end the next
            // command at once. The interrupt flag and the two restart requests are cleared for the
            // same reason: each line should start from a running machine.
            s.ctx.keyboard().flush();
            s.ctx.interrupted = false;
            s.shell.pendingReboot = false;
            s.shell.pendingRebootLinux = false;
        }
        // The loop also ends when the machine stops, so without this check a stop would pass as a
        // short run.
        EXPECT_FALSE(s.ctx.stopping());
        // The shell works on s.fs itself, and no line may have changed it.
        EXPECT_EQ(s.fs, buildUnixFilesystem());
    }
}

TEST(LinuxShellProperty, RandomKeysAtThePromptNeverHang) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        FakeGuestContext ctx(seed);
        ctx.settingsValue.warpFactor = 9;
        // Odd seeds run without autorun and even ones with it, so both ways of waiting at the
        // prompt are covered.
        ctx.settingsValue.autorunEnabled = seed % 2 == 0;
        ctx.passwordAnswer = false;
        LineMaker make(seed);
        for (int i = 0; i < 400; ++i)
            ctx.keyAt(10 + i * 20, make.key());
        // The last key comes at 10 + 399 * 20 = 7990 ms and the stop at 68010. This is what ends
        // run() if no key does, and the check below allows it 100 ms more.
        ctx.stopAt(10 + 400 * 20 + 60000);
        LinuxConsole out(ctx.screen());
        const UnixFs fs = buildUnixFilesystem();
        // dir is declared before the shell that refers to it, and so outlives it.
        std::string dir = "/root";
        LinuxShell shell(ctx, out, fs, dir);
        shell.run();
        EXPECT_LE(ctx.nowMs(), 10 + 400 * 20 + 60000 + 100);
        EXPECT_TRUE(isDirectory(fs, dir));
    }
}

TEST(LinuxShellProperty, HostFilesAreNeverSeen) {
    Server s;
    // Paths a real Linux host has: here they are missing or hold the server's own text.
    for (const char* path : {"/etc/machine-id", "/proc/self/status", "/usr/include/stdio.h",
                             "/etc/ssh/sshd_config", "/home/user/.bashrc", "/var/log/syslog", "/bin/ls"}) {
        const std::string cat = s.run(std::string("cat ") + path);
        // Either answer will do, as some of these paths have an entry without a text and others
        // have none.
        EXPECT_TRUE(cat == std::string("cat: ") + path + ": No such file or directory\n" ||
                    cat == std::string("cat: ") + path + ": No content available\n")
            << cat;
        // grep words both cases alike, so one text is enough here.
        EXPECT_EQ(s.run(std::string("grep a ") + path),
                  std::string("grep: ") + path + ": No such file or directory\n");
    }
    EXPECT_EQ(s.run("cat /etc/hostname"), "srv-01\n\n");
    EXPECT_EQ(s.lines("cat /proc/cpuinfo")[4], "model name      : Pentium 166MHz");
    EXPECT_EQ(s.run("ls /proc/self"), "ls: /proc/self: No such file or directory\n");
    EXPECT_EQ(s.run("ls /home/user/Documents"), "ls: /home/user/Documents: No such file or directory\n");
    // The first ".." already reaches the root from /root and the others stay there; "etc/ssh" is
    // then taken back by two more, which leaves "/proc".
    EXPECT_EQ(s.run("cd ../../../../etc/ssh/../../proc"), "");
    EXPECT_EQ(s.dir, "/proc");
}

TEST(LinuxShellProperty, TheLinesEntryTakesAnyBytes) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        FakeGuestContext ctx(seed);
        ctx.settingsValue.warpFactor = 9;
        // As above, a refused password keeps an exit that turns up by chance from stopping the
        // machine.
        ctx.passwordAnswer = false;
        std::mt19937_64 rng(seed);
        std::string data;
        // All 256 values can occur, byte 0 included. A line feed turns up about 16 times in 4000
        // draws, so more than one line is expected below.
        for (int i = 0; i < 4000; ++i)
            data += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        const LinuxShellLinesRun run = runLinuxShellLines(ctx, data);
        EXPECT_FALSE(ctx.stopping());
        EXPECT_GT(run.lines, 1u);
        // The directory is checked inside the run, as no shell is at hand here to ask, and the
        // time limit applies to the slowest single line.
        EXPECT_TRUE(run.stayedInTree);
        EXPECT_LE(run.longestLineMs, 60000);
    }
}
