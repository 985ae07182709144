// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CommandLog.hpp"
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "EntryTable.hpp"
#include "HostSystem.hpp"
#include "PasswordHash.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart, so two machines never write the same log. The result is a path alone; nothing is
// created on disk here.
fs::path scratchDir() {
    static std::atomic<int> n{0};
    return fs::temp_directory_path() /
           ("pelmora-shell-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
}

// A machine driven from the test thread: keys are queued first, then the operation runs.
// The virtual clock has no horizon, so a wait with a time-out ends at once, in virtual time.
struct Shell {
    // Member order matters: the keyboard takes the clock, the mouse takes the queue, and the logic
    // takes all of these plus the folder. They must be built before the logic and outlive it, so
    // new members that the logic uses belong above it.
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    fs::path dir = scratchDir();
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 7, &queue, dir, entryTable()}};

    // Passing false leaves out newGhostWriter, which the tests of the idle time-out need so that
    // the wait's end is the last thing to move the clock.
    explicit Shell(bool ghostWriter = true) {
        if (ghostWriter) logic.newGhostWriter();
    }
    // Runs while the logic still exists, since members are destroyed after this body. remove_all
    // accepts a folder that was never made.
    ~Shell() { fs::remove_all(dir); }

    // A newline becomes Enter and any other char goes in as one byte. The cast to an unsigned byte
    // keeps codes above 127 from turning negative. Extended keys and Ctrl-C have no char here and
    // go through press().
    void type(std::string_view text) {
        for (char c : text)
            keyboard.inject(c == '\n' ? DOSKey::enter() : DOSKey::ch(static_cast<std::uint8_t>(c)));
    }
    void press(std::initializer_list<DOSKey> keys) {
        for (const auto& k : keys)
            keyboard.inject(k);
    }
    // Rows and columns count from 1. Trailing blanks are cut, so a blank row reads as an empty
    // string, and a space written at the end of a row cannot be told from an untouched cell.
    std::string row(int r) {
        std::string s;
        for (int c = 1; c <= 80; ++c)
            s += static_cast<char>(screen.getCell(c, r).character);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    double seconds() { return std::chrono::duration<double>(clock.now()).count(); }
    // Until `at` seconds nothing is typed; then `key` arrives.
    void keyAt(double at, DOSKey key) {
        // Virtual time may now run up to this point and no further; a wait that gets there calls
        // the handler instead of timing out. A wait whose own limit is earlier ends first and the
        // key is never sent.
        clock.setHorizon(std::chrono::duration_cast<Clock::Nanos>(std::chrono::duration<double>(at)));
        clock.setBlockedHandler([this, key] {
            clock.setBlockedHandler(nullptr);
            // Lifting the horizon lets later waits with a time-out run out in virtual time again.
            clock.setHorizon(Clock::Nanos::max());
            keyboard.inject(key);
            delivered = true;
        });
    }
    // Tells a wait that was ended by the key of keyAt() from one that gave up before the key was
    // due.
    bool delivered = false;
};

using E = DOSExtendedKey;

// One run of the editor: the history to start from, oldest line first, the keys to press, and the
// line that editLine() must return.
struct EditCase {
    const char* name;
    std::vector<std::string> history;
    std::vector<DOSKey> keys;
    std::string line;
};

// Gives the keys of a text without an Enter; the cases add that themselves, since special keys may
// come in between.
std::vector<DOSKey> keysOf(std::string_view text) {
    std::vector<DOSKey> keys;
    for (char c : text)
        keys.push_back(DOSKey::ch(static_cast<std::uint8_t>(c)));
    return keys;
}

// Joins key lists so that a case reads in typing order. The left side is taken by value, so in a
// chain of sums the growing list is moved along instead of being copied at each step.
std::vector<DOSKey> operator+(std::vector<DOSKey> a, const std::vector<DOSKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs the editor on keys that are all queued beforehand. Each case ends in Enter, because a queue
// that ran dry would leave the editor to its idle time-out, which returns an empty line.
TEST(LineEditor, KeysEditTheLine) {
    const auto up = DOSKey::ext(E::up), down = DOSKey::ext(E::down), left = DOSKey::ext(E::left),
               right = DOSKey::ext(E::right), home = DOSKey::ext(E::home), end = DOSKey::ext(E::end),
               del = DOSKey::ext(E::delete_), ins = DOSKey::ext(E::insert), bs = DOSKey::backspace(),
               enter = DOSKey::enter();
    // In "overwrite", Home and Right put the cursor on the x of pxth, Insert turns overwriting on,
    // and the a replaces the x to give path. The cases that press Insert do so twice, to be back
    // in insert mode for the check after the line. In "up then down", three Ups walk from three
    // over two to one, and Down returns to two.
    const EditCase cases[] = {
        {"plain", {}, keysOf("dir") + std::vector{enter}, "dir"},
        {"insert in the middle",
         {},
         keysOf("vr") + std::vector{left} + keysOf("e") + std::vector{enter},
         "ver"},
        {"overwrite",
         {},
         keysOf("pxth") + std::vector{home, right, ins} + keysOf("a") + std::vector{ins, enter},
         "path"},
        {"overwrite appends at the end",
         {},
         keysOf("ab") + std::vector{ins} + keysOf("c") + std::vector{ins, enter},
         "abc"},
        {"backspace and delete", {}, keysOf("abcd") + std::vector{bs, home, del, enter}, "bc"},
        {"backspace at the start", {}, keysOf("ab") + std::vector{home, bs, left, enter}, "ab"},
        {"delete at the end", {}, keysOf("ab") + std::vector{del, right, enter}, "ab"},
        {"escape clears",
         {},
         keysOf("junk") + std::vector{DOSKey::escape()} + keysOf("cls") + std::vector{enter},
         "cls"},
        {"end after home",
         {},
         keysOf("ab") + std::vector{home, end} + keysOf("c") + std::vector{enter},
         "abc"},
        {"tab, page and function keys do nothing",
         {},
         keysOf("a") + std::vector{DOSKey::tab(), DOSKey::ext(E::pageUp), DOSKey::ext(E::f3)} + keysOf("b") +
             std::vector{enter},
         "ab"},
        {"up shows the newest", {"one", "two"}, {up, enter}, "two"},
        {"up stops at the oldest", {"one", "two"}, {up, up, up, enter}, "one"},
        {"down without up shows the oldest", {"one", "two", "three"}, {down, enter}, "one"},
        {"down at the newest does nothing", {"one", "two"}, {up, down, enter}, "two"},
        {"up then down", {"one", "two", "three"}, {up, up, up, down, enter}, "two"},
        {"history line can be edited",
         {"dir"},
         std::vector{up} + keysOf(" /w") + std::vector{enter},
         "dir /w"},
        {"empty history ignores arrows", {}, {up, down, enter}, ""},
    };
    for (const auto& c : cases) {
        // A new machine for each case, so that neither history nor insert mode carries over from
        // the case before.
        Shell s;
        s.logic.shell().setDoskeyArr(c.history);
        for (const auto& k : c.keys)
            s.keyboard.inject(k);
        EXPECT_EQ(s.logic.shell().editLine(), c.line) << c.name;
        EXPECT_TRUE(s.screen.insertMode()) << c.name;
    }
}

// The mode belongs to the screen and not to one call of editLine(). Insert is pressed once, in the
// first line, and the Q still replaces the y in the second; if the mode were reset between lines,
// the result would be Qyz.
TEST(LineEditor, InsertModeLastsAcrossLines) {
    Shell s;
    s.type("abc");
    s.press({DOSKey::ext(E::home), DOSKey::ext(E::insert)});
    s.type("X\n");
    EXPECT_EQ(s.logic.shell().editLine(), "Xbc");
    s.type("yz");
    s.press({DOSKey::ext(E::home)});
    s.type("Q\n");
    EXPECT_EQ(s.logic.shell().editLine(), "Qz");
}

// With break on, Ctrl-C drops the typed text, shows ^C and moves to the next row. With break off,
// the key is ignored and the line goes on, so ab and c join to abc. The first half relies on break
// being on by default.
TEST(LineEditor, ControlCFollowsTheBreakSwitch) {
    Shell s;
    s.type("dir");
    s.press({DOSKey::ctrlC()});
    EXPECT_EQ(s.logic.shell().editLine(), "");
    EXPECT_EQ(s.row(1), "C:\\>dir^C");
    EXPECT_EQ(s.screen.wherey(), 2);

    s.logic.runSettings().breakEnabled = false;
    s.type("ab");
    s.press({DOSKey::ctrlC()});
    s.type("c\n");
    EXPECT_EQ(s.logic.shell().editLine(), "abc");
}

TEST(LineEditor, IdlePromptStartsTheGhostAfterTheStartDelay) {
    Shell s(false); // the ghost would type on until a key; only the time-out counts here
    // The three letters are queued before the wait and read at time 0, so the count ends at
    // exactly 15 s. The typed text is given up with the prompt, hence the empty result.
    s.logic.runSettings().autoTypeStart = 15;
    s.type("dir");
    EXPECT_EQ(s.logic.shell().editLine(), "");
    EXPECT_DOUBLE_EQ(s.seconds(), 15.0);
    EXPECT_EQ(s.row(1), ""); // the prompt is erased before the ghost types
}

// The x arrives at 14 s, one second before the time-out, and the count of 15 s starts anew from
// there: 14 + 15 = 29. Without the restart the editor would return at 15 s.
TEST(LineEditor, AKeyRestartsTheIdleCount) {
    Shell s(false);
    s.logic.runSettings().autoTypeStart = 15;
    s.keyAt(14, DOSKey::ch('x'));
    EXPECT_EQ(s.logic.shell().editLine(), "");
    EXPECT_DOUBLE_EQ(s.seconds(), 29.0);
}

TEST(LineEditor, SnakeSaverKeepsTheLine) {
    Shell s;
    // Autorun is switched off so that the saver is the only thing the idle time can start.
    s.logic.runSettings().autorunEnabled = false;
    s.logic.runSettings().saverEnabled = true;
    s.logic.runSettings().saverStart = 30;
    // Set by hand beforehand, so that the check after the line proves that the editor cleared it.
    s.logic.delayInterrupted() = true;
    s.type("ab");
    // The key that ends the snake at 31 s is dropped; Enter at 32 s ends the line.
    s.clock.setHorizon(31s);
    // Called twice: at 31 s it sends the z and moves the horizon on, at 32 s it takes itself out
    // and sends Enter. The time tells the two calls apart. Were the z not dropped, the line would
    // come back as abz.
    s.clock.setBlockedHandler([&] {
        if (s.seconds() < 32) {
            s.keyboard.inject(DOSKey::ch('z'));
            s.clock.setHorizon(32s);
            return;
        }
        s.clock.setBlockedHandler(nullptr);
        s.clock.setHorizon(Clock::Nanos::max());
        s.keyboard.inject(DOSKey::enter());
    });
    EXPECT_EQ(s.logic.shell().editLine(), "ab");
    EXPECT_FALSE(s.logic.delayInterrupted()); // cleared for the snake at 30 s
    EXPECT_DOUBLE_EQ(s.seconds(), 32.0);
}

// The saver switch is left at its default. The Enter comes after 10000 s, far beyond the delays
// used in these tests, and the typed text must still be there.
TEST(LineEditor, WithAutorunAndSaverOffThePromptWaits) {
    Shell s;
    s.logic.runSettings().autorunEnabled = false;
    s.type("abc");
    s.keyAt(10000, DOSKey::enter());
    EXPECT_EQ(s.logic.shell().editLine(), "abc");
    EXPECT_DOUBLE_EQ(s.seconds(), 10000.0);
}

TEST(LineEditor, StopEndsTheWaitWithAnEmptyLine) {
    Shell s;
    s.logic.runSettings().autorunEnabled = false;
    // With the horizon at 0 the handler runs as soon as the editor has read abc and has to wait.
    // stop() is thus called from inside the wait, and the text typed so far is discarded.
    s.clock.setHorizon(0ns);
    s.clock.setBlockedHandler([&] {
        s.clock.setBlockedHandler(nullptr);
        s.clock.setHorizon(Clock::Nanos::max());
        s.logic.stop();
    });
    s.type("abc");
    EXPECT_EQ(s.logic.shell().editLine(), "");
}

// A line is dropped only if it equals the newest entry, letter case included. The second dir goes;
// DIR differs and stays; the last dir stays too, because DIR is the newest by then.
TEST(History, KeepsTenAndNoRepeats) {
    Shell s;
    s.logic.shell().addToDoskey("dir");
    s.logic.shell().addToDoskey("dir");
    s.logic.shell().addToDoskey("DIR");
    s.logic.shell().addToDoskey("dir");
    EXPECT_EQ(s.logic.shell().doskeyArr(), (std::vector<std::string>{"dir", "DIR", "dir"}));
    s.logic.shell().setDoskeyArr({});
    // Twelve lines into ten places push out the two oldest, c1 and c2, so the front is c3.
    for (int i = 1; i <= 12; ++i)
        s.logic.shell().addToDoskey("c" + std::to_string(i));
    ASSERT_EQ(s.logic.shell().doskeyArr().size(), 10u);
    EXPECT_EQ(s.logic.shell().doskeyArr().front(), "c3");
    EXPECT_EQ(s.logic.shell().doskeyArr().back(), "c12");
}

// With no exit password set the answer is yes at once, and nothing is printed.
TEST(ExitPassword, NoPasswordNoPrompt) {
    Shell s;
    EXPECT_TRUE(s.logic.exitPasswordAccepted());
    EXPECT_EQ(s.row(1), "");
}

// The expected rows start at screen row 1, and their number is also the row where the cursor must
// end. The empty strings at the end therefore count: a wrong password gives four entries, with the
// cursor on row 4.
struct PasswordCase {
    const char* name;
    std::string stored;
    std::vector<DOSKey> keys;
    bool accepted;
    std::vector<std::string> rows;
};

TEST(ExitPassword, Dialogue) {
    const std::string hashed = PasswordHash::hash("secret");
    const auto bs = DOSKey::backspace(), enter = DOSKey::enter();
    // In "backspace", the first key meets an empty entry and does nothing; secrex then loses its x
    // and gains a t, which leaves six stars. Ctrl-C is ignored at this prompt, unlike in the line
    // editor. A stored value that is not a hash is compared as it stands.
    const PasswordCase cases[] = {
        {"right", hashed, keysOf("secret") + std::vector{enter}, true, {"Password: ******", ""}},
        {"wrong",
         hashed,
         keysOf("Secret") + std::vector{enter},
         false,
         {"Password: ******", "Wrong password.", "", ""}},
        {"escape", hashed, keysOf("sec") + std::vector{DOSKey::escape()}, false, {"Password: ***", ""}},
        {"backspace",
         hashed,
         std::vector{bs} + keysOf("secrex") + std::vector{bs} + keysOf("t") + std::vector{enter},
         true,
         {"Password: ******", ""}},
        {"other keys ignored",
         hashed,
         keysOf("se") + std::vector{DOSKey::tab(), DOSKey::ctrlC(), DOSKey::ext(E::left)} + keysOf("cret") +
             std::vector{enter},
         true,
         {"Password: ******", ""}},
        {"plain value of an older file",
         "geheim",
         keysOf("geheim") + std::vector{enter},
         true,
         {"Password: ******", ""}},
        {"plain value is case-sensitive",
         "geheim",
         keysOf("GEHEIM") + std::vector{enter},
         false,
         {"Password: ******", "Wrong password.", "", ""}},
    };
    for (const auto& c : cases) {
        Shell s;
        s.logic.runSettings().exitPassword = c.stored;
        for (const auto& k : c.keys)
            s.keyboard.inject(k);
        EXPECT_EQ(s.logic.exitPasswordAccepted(), c.accepted) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(s.row(static_cast<int>(i) + 1), c.rows[i]) << c.name;
        EXPECT_EQ(s.screen.wherey(), static_cast<int>(c.rows.size())) << c.name;
    }
}

// The password prompt, a line input and PELM all give up after the idle time; with autorun
// off they wait for a key without limit (and so let no virtual time pass).
TEST(IdleGiveUp, WaitsFollowTheStartDelay) {
    struct Case {
        bool autorun;
        int start;
        double gaveUpAfter; // 0: no limit
    };
    // The start delay has a floor: 3 gives up after 5 s, while 15 and 20 are used as they are.
    const Case cases[] = {{true, 3, 5}, {true, 15, 15}, {true, 20, 20}, {false, 3, 0}, {false, 20, 0}};
    for (const auto& c : cases) {
        // The same flag decides whether the key of keyAt() must have arrived, as it can do so only
        // if nothing gave up first.
        const bool waits = c.gaveUpAfter == 0;
        auto prepare = [&c](Shell& s, DOSKey key) {
            s.logic.runSettings().autorunEnabled = c.autorun;
            s.logic.runSettings().autoTypeStart = c.start;
            s.keyAt(10000, key);
        };
        {
            // Escape and giving up both refuse the exit, so the result alone does not show which
            // one ended the wait; the time and the delivered flag do.
            Shell s;
            prepare(s, DOSKey::escape());
            s.logic.runSettings().exitPassword = "x";
            EXPECT_FALSE(s.logic.exitPasswordAccepted());
            EXPECT_DOUBLE_EQ(s.seconds(), c.gaveUpAfter) << "password " << c.start;
            EXPECT_EQ(s.delivered, waits);
        }
        {
            // The first argument of readLineInput is what it returns on giving up. Enter on an
            // empty line returns the empty line instead.
            Shell s;
            prepare(s, DOSKey::enter());
            EXPECT_EQ(s.logic.readLineInput("gone", false), waits ? "" : "gone");
            EXPECT_DOUBLE_EQ(s.seconds(), c.gaveUpAfter) << "line input " << c.start;
        }
        {
            Shell s;
            prepare(s, DOSKey::ch('k'));
            s.logic.shell().cmdPelm();
            EXPECT_DOUBLE_EQ(s.seconds(), c.gaveUpAfter) << "PELM " << c.start;
            EXPECT_EQ(s.delivered, waits);
        }
    }
}

// Backspace on an empty line, Escape and Tab change nothing, so a, b, Backspace, c leaves ac. The
// second input starts on the row the first one moved to, and with the mask on it shows stars while
// returning the real text.
TEST(LineInput, EchoMaskAndKeys) {
    Shell s;
    s.keyboard.inject(DOSKey::backspace());
    s.type("ab");
    s.press({DOSKey::escape(), DOSKey::tab(), DOSKey::backspace()});
    s.type("c\n");
    EXPECT_EQ(s.logic.readLineInput("", false), "ac");
    EXPECT_EQ(s.row(1), "ac");
    EXPECT_EQ(s.screen.wherey(), 2);

    s.type("pw\n");
    EXPECT_EQ(s.logic.readLineInput("", true), "pw");
    EXPECT_EQ(s.row(2), "**");
}

// Giving up returns the first argument and not the 12 typed so far. The 12 stays on the screen and
// the cursor still moves to the next row, so later output starts on a fresh line.
TEST(LineInput, GiveUpEndsTheLine) {
    Shell s;
    s.screen.write("Enter new date (dd-mm-yy): ");
    s.type("12");
    EXPECT_EQ(s.logic.readLineInput("", false), "");
    EXPECT_EQ(s.row(1), "Enter new date (dd-mm-yy): 12");
    EXPECT_EQ(s.screen.wherey(), 2);
}

// With break on, one call takes at most one key and returns at once if there is none, so a Ctrl-C
// behind another key is seen by the second call. With break off, the queue is not touched.
TEST(CheckBreak, TakesOneKeyWhileBreakIsOn) {
    Shell s;
    EXPECT_FALSE(s.logic.shell().checkBreak());
    s.type("x");
    s.press({DOSKey::ctrlC()});
    EXPECT_FALSE(s.logic.shell().checkBreak()); // x is swallowed
    EXPECT_TRUE(s.logic.shell().checkBreak());
    EXPECT_FALSE(s.keyboard.keypressed());

    s.logic.runSettings().breakEnabled = false;
    s.press({DOSKey::ctrlC()});
    EXPECT_FALSE(s.logic.shell().checkBreak());
    EXPECT_EQ(s.keyboard.count(), 1u); // left for the next prompt
}

TEST(Exit, PostsTheShowEndToTheMainQueue) {
    Shell s;
    int ended = 0;
    s.logic.setOnExit([&] { ++ended; });
    s.logic.shell().executeCommand("EXIT", {});
    EXPECT_EQ(ended, 0); // not on the worker
    // runPending() returns how many tasks it ran, so 1 shows that EXIT posted exactly one.
    EXPECT_EQ(s.queue.runPending(), 1);
    EXPECT_EQ(ended, 1);

    s.logic.runSettings().exitPassword = PasswordHash::hash("pw");
    // The answer is queued first because EXIT asks for the password while it runs. A wrong one
    // posts nothing, and the counter stays at 1.
    s.type("no\n");
    s.logic.shell().executeCommand("EXIT", {});
    EXPECT_EQ(s.queue.runPending(), 0);
    EXPECT_EQ(ended, 1);
}

// The parts are built by hand instead of through Shell, so that the logic can end in the inner
// block while the queue lives on.
TEST(Exit, PostedExitAfterTheShellIsGoneDoesNothing) {
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard(clock);
    DOSMouse mouse(queue);
    const fs::path dir = scratchDir();
    int ended = 0;
    {
        DOSLogic logic(screen, keyboard, mouse, MachineServices{&clock, 1, &queue, dir, entryTable()});
        logic.setOnExit([&] { ++ended; });
        logic.doExit();
    }
    // The task is still in the queue and runs, but the callback must not be called once its logic
    // is gone.
    EXPECT_EQ(queue.runPending(), 1);
    EXPECT_EQ(ended, 0);
    fs::remove_all(dir);
}

// Log lines carry local time, so the zone is set to UTC to make the expected texts hold on any
// machine. tzset() makes the C library read the changed variable.
struct CommandLogTest : ::testing::Test {
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied, because the pointer from getenv may no longer hold the old value after setenv.
        // The optional keeps a variable that was not set apart from one that was set to nothing,
        // so TearDown can restore either.
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (savedTz)
            ::setenv("TZ", savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> savedTz;
};

// A file that is missing reads the same as an empty one, so a test that cares about the difference
// must check for existence too.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(CommandLogTest, LineFormat) {
    const std::time_t t = 771586200; // 1994-06-14 09:30:00 UTC
    // Time, verb and parameters are parted by tabs, and the second tab stays when there are no
    // parameters. The hour runs to 24: 09:30 plus 13 hours is 22:30.
    EXPECT_EQ(CommandLog::formatLine(t, "DIR", "/w"), "1994-06-14 09:30:00\tDIR\t/w\n");
    EXPECT_EQ(CommandLog::formatLine(t + 13 * 3600, "VER", ""), "1994-06-14 22:30:00\tVER\t\n");
    // Typed text is code page 437: 0x82 is e with acute.
    EXPECT_EQ(CommandLog::formatLine(t, "ECHO", "caf\x82"), "1994-06-14 09:30:00\tECHO\tcaf\xC3\xA9\n");
}

TEST_F(CommandLogTest, WrittenOnlyWhileLoggingIsOnAndTheFolderExists) {
    Shell s;
    const fs::path log = s.logic.logPath();
    // Takes the folder away, so that the first write finds no place to go.
    fs::remove_all(log.parent_path());

    s.logic.runSettings().loggingEnabled = true;
    s.logic.shell().writeToLog("DIR", "/w");
    EXPECT_FALSE(fs::exists(log.parent_path())); // the folder is never made here

    fs::create_directories(log.parent_path());
    s.logic.runSettings().loggingEnabled = false;
    s.logic.shell().writeToLog("DIR", "");
    EXPECT_FALSE(fs::exists(log));

    s.logic.runSettings().loggingEnabled = true;
    s.logic.shell().writeToLog("DIR", "/w");
    // The time stamps come from the virtual clock, which starts at the epoch; 61 s later is
    // 00:01:01.
    s.clock.advance(61s);
    s.logic.shell().writeToLog("VER", "");
    EXPECT_EQ(readAll(log), "1970-01-01 00:00:00\tDIR\t/w\n1970-01-01 00:01:01\tVER\t\n");
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask drops the file type bits. A log made by the shell can be read and written by its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CommandLogTest, AnExistingFileKeepsItsLinesAndMode) {
    const fs::path dir = scratchDir();
    fs::create_directories(dir);
    const fs::path log = dir / "pelm.log";
    { std::ofstream(log) << "old\n"; }
    // A mode other than the 0600 of a new log, so that a reset by append() would show.
    fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(CommandLog::append(log.string(), "new\n"));
    EXPECT_EQ(readAll(log), "old\nnew\n");
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Something that is no regular file is left alone.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Opening a pipe for writing normally blocks until a reader comes, and there is none, so the
    // refusal has to come without such a wait.
    EXPECT_FALSE(CommandLog::append((dir / "fifo").string(), "x\n"));
    fs::remove_all(dir);
}

// The shell's log line never goes through a link, into a second name of another file, or into
// a folder that others may write into.
TEST_F(CommandLogTest, OnlyAPlainFileOfOursInAFolderOfOurs) {
    // Each case puts something in the way at the log path or its folder before logging is switched
    // on.
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& other)> plant;
    };
    const Case cases[] = {
        {"link", [](const fs::path& log, const fs::path& other) { fs::create_symlink(other, log); }},
        {"dangling link", [](const fs::path& log,
                             const fs::path& other) { fs::create_symlink(other.string() + ".new", log); }},
        {"second link", [](const fs::path& log, const fs::path& other) { fs::create_hard_link(other, log); }},
        {"folder open to all",
         [](const fs::path& log, const fs::path&) { fs::permissions(log.parent_path(), fs::perms::all); }},
    };
    for (const auto& c : cases) {
        Shell s;
        const fs::path log = s.logic.logPath();
        const fs::path other = s.dir / "other";
        { std::ofstream(other) << "keep me\n"; }
        c.plant(log, other);
        s.logic.runSettings().loggingEnabled = true;
        // Both ways to the log are tried, through a command and by a direct call.
        s.logic.shell().executeCommand("VER", {});
        s.logic.shell().writeToLog("DIR", "/w");
        EXPECT_EQ(readAll(other), "keep me\n") << c.name;
        EXPECT_FALSE(fs::exists(other.string() + ".new")) << c.name;
        // symlink_status looks at the link itself, so a link does not count as a regular file. A
        // regular file may stand at the log path only if it is the second name of the other file.
        // The order of the two tests matters, since equivalent() throws when a path does not
        // exist.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(log)) && !fs::equivalent(log, other)) << c.name;
    }
}

TEST(HostSystem, PrettyNameOfOsRelease) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The value may stand in double quotes, single quotes or none. Backslash escapes are undone
    // and a carriage return at the end is cut. Control characters are removed but the printable
    // rest of their sequence stays, so the Evil case keeps its [2J.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
        {"PRETTY_NAME=Arch\n", "Arch"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"\r\n", "Say \"hi\" $HOME"},
        {"PRETTY_NAME=\"Evil\x1b[2J\x07 OS\"\n", "Evil[2J OS"},
        {"# PRETTY_NAME=\"commented\"\nNAME=x\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostSystem::prettyName(c.text), c.name) << c.text;
}

// The name differs from system to system, so the test checks the shape alone: a blank row, the
// name, a blank row, cursor on row 4.
TEST(Realver, NamesThisSystem) {
    Shell s;
    s.logic.shell().cmdRealver();
    EXPECT_EQ(s.row(1), "");
    EXPECT_EQ(s.row(2).rfind("Microsoft(R) ", 0), 0u);
    EXPECT_EQ(s.row(2).find("macOS"), std::string::npos);
    // row() cuts trailing blanks, so a row longer than the prefix proves that a name follows it.
    EXPECT_GT(s.row(2).size(), std::string("Microsoft(R) ").size());
    EXPECT_EQ(s.row(3), "");
    EXPECT_EQ(s.screen.wherey(), 4);
}

TEST(Pelm, TwentyFourBoxedRowsAndThePromptLine) {
    Shell s;
    s.logic.runSettings().warpFactor = 7;
    s.logic.runSettings().autoTypeStart = 42;
    s.type("k");
    s.logic.shell().cmdPelm();
    EXPECT_FALSE(s.keyboard.keypressed()); // the key is consumed
    EXPECT_EQ(s.row(1), "");               // and the screen cleared

    // A second machine, because the page is cleared before cmdPelm() returns and can be read only
    // while the command waits for its key.
    Shell t;
    t.logic.runSettings().warpFactor = 7;
    t.logic.runSettings().autoTypeStart = 42;
    // Without autorun the wait has no time-out, so the horizon at 0 calls the handler at the first
    // wait, when the page is complete.
    t.logic.runSettings().autorunEnabled = false;
    t.clock.setHorizon(0ns);
    std::vector<std::string> shown;
    // Copies all 25 rows first and then sends the key that lets the command return. Screen row r
    // lands at index r - 1.
    t.clock.setBlockedHandler([&] {
        for (int r = 1; r <= 25; ++r)
            shown.push_back(t.row(r));
        t.clock.setBlockedHandler(nullptr);
        t.keyboard.inject(DOSKey::ch('k'));
    });
    t.logic.shell().cmdPelm();
    ASSERT_EQ(shown.size(), 25u);
    std::string all;
    for (int r = 0; r < 24; ++r) {
        const auto& line = shown[static_cast<std::size_t>(r)];
        ASSERT_EQ(line.size(), 78u) << r;
        const auto left = static_cast<unsigned char>(line.front());
        // Code page 437 line characters: 179 is the upright, 195 the left tee, 218 and 192 the
        // upper and lower left corners. The unsigned cast is needed because plain char may be
        // signed.
        EXPECT_TRUE(left == 179 || left == 195 || left == 218 || left == 192) << r;
        all += line;
    }
    EXPECT_EQ(static_cast<unsigned char>(shown[0][0]), 218);
    EXPECT_EQ(static_cast<unsigned char>(shown[23][0]), 192);
    EXPECT_NE(all.find("Warp factor"), std::string::npos);
    EXPECT_NE(all.find(" 7 "), std::string::npos);
    EXPECT_NE(all.find("42 seconds"), std::string::npos);
    EXPECT_EQ(shown[24], " Press any key...");
}

} // namespace

namespace {

TEST(DosTone, LogsTheCallAndPlaysOnlyWithSoundOn) {
    // Other test processes write to the shared log file too: read this process's lines only.
    std::string text;
    // The tap holds a reference to the local text. It is taken out again before the first ASSERT,
    // so that no early return leaves it pointing at a string that is gone.
    DebugLog::shared().setTap([&text](std::string_view m) {
        text += m;
        text += '\n';
    });
    Shell s;
    s.logic.runSettings().soundEnabled = false;
    s.logic.dosTone(1234.5, 777);
    s.logic.runSettings().soundEnabled = true;
    s.logic.dosTone(600, 321);
    DebugLog::shared().setTap(nullptr);
    const auto off = text.rfind("dosTone(1234.5, 777) soundEnabled=false\n");
    const auto on = text.rfind("dosTone(600.0, 321) soundEnabled=true\n");
    ASSERT_NE(off, std::string::npos);
    ASSERT_NE(on, std::string::npos);
    ASSERT_LT(off, on);
    // The stretch from the first call's line to the second's holds whatever the silent call
    // logged. The tone line must be missing there and present after the second call.
    const std::string between = text.substr(off, on - off);
    EXPECT_EQ(between.find("dosTone: tone played"), std::string::npos);
    EXPECT_NE(text.find("dosTone: tone played", on), std::string::npos);
}

} // namespace
