// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "Text.hpp"

namespace {

// Each string takes one screen row of its own, so an empty string in the list is how callers get a
// blank line.
void writeLines(DOSScreen& screen, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        screen.writeln(line);
}

// localtime_r fills the caller's own struct, whereas std::localtime hands out a shared static
// buffer that another call could overwrite. The result is in the host's time zone.
std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Both pointers are borrowed. They may lead to literals or into a guest descriptor's strings, so a
// row must not outlive what it points to.
struct HelpRow {
    const char* name;
    const char* description;
};

// The order of the rows here does not matter to the output, since cmdHelp sorts its own copy
// together with the guests' rows.
constexpr HelpRow kHelp[] = {
    {"CD", "Displays the name of or changes the current directory."},
    {"CHKDSK", "Checks a disk and displays a status report."},
    {"CLS", "Clears the screen."},
    {"COPY", "Copies one or more files to another location."},
    {"DATE", "Displays or sets the date."},
    {"DEL", "Deletes one or more files."},
    {"DIR", "Displays a list of files and subdirectories in a directory."},
    {"ECHO", "Displays messages, or turns command echoing on or off."},
    {"EXIT", "Quits the COMMAND.COM program (command interpreter)."},
    {"FORMAT", "Formats a disk for use with MS-DOS."},
    {"HELP", "Provides Help information for MS-DOS commands."},
    {"MEM", "Displays the amount of used and free memory in your system."},
    {"PATH", "Displays or sets a search path for executable files."},
    {"REN", "Renames a file or files."},
    {"SET", "Displays, sets, or removes MS-DOS environment variables."},
    {"TIME", "Displays or sets the system time."},
    {"TREE", "Graphically displays the directory structure of a drive."},
    {"TYPE", "Displays the contents of a text file."},
    {"VER", "Displays the MS-DOS version."},
    {"VOL", "Displays a disk volume label and serial number."},
};

} // namespace

void DOSShell::cmdDriveA() {
    if (machine_.shouldStop()) {
        screen.writeln();
        return;
    }
    for (;;) {
        // This wait applies when the drive sound cannot be played, so the error never appears at
        // once.
        int pauseMs = 1500;
        if (machine_.playable(SoundEffect::dosDriveA)) {
            const double seconds = machine_.sound().play(DOSSound::Recording::calibrateShort);
            // The pause follows the length of the recording, held between 0.6 and 60 seconds: 2.35
            // s gives 2350 ms, and a result of 0 gives 600 ms. The bounds also keep the cast to
            // int in range.
            pauseMs = static_cast<int>(std::min(std::max(0.6, seconds), 60.0) * 1000.0);
        }
        mydelay(pauseMs);
        screen.writeln();
        screen.writeln("Not ready reading drive A");
        screen.write("Abort, Retry, Ignore?");
        char answer = 0;
        while (answer == 0) {
            // The timeout starts afresh with each read, so a key that is not an answer also
            // prolongs the wait. When no key comes, the answer counts as A, and an unattended
            // machine does not hang at this question.
            const auto key = keyboard.readkey(static_cast<double>(runSettings.autoTypeStart));
            if (!key) {
                answer = 'A';
            } else if (key->kind == DOSKey::Kind::escape || key->kind == DOSKey::Kind::ctrlC) {
                answer = 'A';
            } else if (key->isChar()) {
                char c = static_cast<char>(key->value);
                // Only ASCII letters are folded, so 'r' becomes 'R'. A character other than the
                // three answers leaves `answer` at 0, and the inner loop reads again without
                // echoing it.
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                if (c == 'A' || c == 'R' || c == 'I') answer = c;
            }
        }
        screen.writeln(std::string(1, answer));
        // The stop test matters after an R: without it a machine that is shutting down would go
        // through another round.
        if (answer != 'R' || machine_.shouldStop()) break;
    }
    screen.writeln();
}

// Label and serial number are read from the file system at the time of the call, so a changed
// label shows here, unlike in the CHKDSK report.
void DOSShell::cmdVol() {
    screen.writeln(" Volume in drive C is " + fs.volumeLabel);
    screen.writeln(" Volume Serial Number is " + fs.serialNumber);
    screen.writeln();
}

void DOSShell::cmdHelp() {
    screen.writeln("For more information on a specific command, type HELP command-name");
    // The shell's rows and the guests' own, in the order of their names.
    std::vector<HelpRow> rows(std::begin(kHelp), std::end(kHelp));
    // The rows point into the descriptors' strings instead of copying them, so the guests must
    // stay unchanged until the last row is printed. A guest without a help name gets no row.
    for (const GuestDescriptor& guest : machine_.guests())
        if (!guest.helpName.empty()) rows.push_back({guest.helpName.c_str(), guest.helpDescription.c_str()});
    // The string_view makes the comparison go by text; two plain char pointers would be compared
    // by address. Being stable, the sort keeps a shell row ahead of a guest row of the same name.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HelpRow& a, const HelpRow& b) { return std::string_view(a.name) < b.name; });
    char row[160];
    for (const HelpRow& h : rows) {
        // Names are padded to ten characters so that the descriptions line up; a name of ten or
        // more runs straight into its text. snprintf cuts a row off at 159 characters instead of
        // overrunning the buffer.
        std::snprintf(row, sizeof row, "  %-10s%s", h.name, h.description);
        screen.writeln(row);
    }
    screen.writeln();
}

// The table is fixed text and measures nothing. Its figures agree with each other, 640K + 130,048K
// = 130,688K in total and 62K + 12,076K = 12,138K used, so a change to one row has to be carried
// into the sums. The 591,024 bytes appear again in cmdChkdsk.
void DOSShell::cmdMem() {
    writeLines(screen, {
                           "",
                           "Memory Type        Total   =     Used    +     Free",
                           "----------------  -------       -------       -------",
                           "Conventional        640K          62K          578K",
                           "Upper                 0K           0K            0K",
                           "Reserved              0K           0K            0K",
                           "Extended (XMS)   130,048K      12,076K      117,972K",
                           "----------------  -------       -------       -------",
                           "Total memory     130,688K      12,138K      118,550K",
                           "",
                           "Total under 1 MB     640K          62K          578K",
                           "",
                           "Largest executable program size        577K (591,024 bytes)",
                           "Largest free upper memory block          0K       (0 bytes)",
                           "MS-DOS is resident in the high memory area.",
                           "",
                       });
}

namespace {

std::string currentDateLine(Clock& clock) {
    const std::tm tm = localTime(clock.wallTime());
    char buf[64];
    // tm counts months from 0 and years from 1900, hence the two additions: day 5, month 2, year
    // 124 prints as 05.03.2024.
    std::snprintf(buf, sizeof buf, "Current date is %02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900);
    return buf;
}

std::string currentTimeLine(Clock& clock) {
    // The clock gives whole seconds of wall time; the hundredths come from its running time,
    // which in virtual time is the same count.
    const auto now = clock.now();
    const std::tm tm = localTime(clock.wallTime());
    // Ten million nanoseconds make one hundredth, and the remainder drops the whole seconds:
    // 12,345,678,901 ns gives 1234, then 34. A negative running time would give a negative
    // remainder, which is printed as 00.
    const long long hundredths = (now.count() / 10'000'000) % 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Current time is %02d:%02d:%02d.%02lld", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  hundredths < 0 ? 0 : hundredths);
    return buf;
}

} // namespace

// The line that is read is discarded, so the command shows the date and asks for a new one but
// leaves the clock as it was.
void DOSShell::cmdDate() {
    screen.writeln(currentDateLine(machine_.clock()));
    screen.write("Enter new date (dd-mm-yy): ");
    readLineInput("", false);
}

// The form runGhostCommand uses: it prints the same question but reads nothing, and ends the row
// itself because no typed Enter will do so.
void DOSShell::cmdDate_auto() {
    screen.writeln(currentDateLine(machine_.clock()));
    screen.writeln("Enter new date (dd-mm-yy): ");
}

// As with the date, the typed answer is read and dropped.
void DOSShell::cmdTime() {
    screen.writeln(currentTimeLine(machine_.clock()));
    screen.write("Enter new time: ");
    readLineInput("", false);
}

void DOSShell::cmdTime_auto() {
    screen.writeln(currentTimeLine(machine_.clock()));
    screen.writeln("Enter new time: ");
}

// The words are joined again with one space between them. There is no echo state to switch, so
// ECHO OFF prints the word OFF.
void DOSShell::cmdEcho(const Params& params) {
    if (params.empty()) {
        screen.writeln("ECHO is on");
    } else {
        std::string line;
        for (const auto& word : params) {
            if (!line.empty()) line += ' ';
            line += word;
        }
        screen.writeln(line);
    }
    screen.writeln();
}

// Only the bare command lists anything. With parameters it prints just the blank line and stores
// nothing. The PATH entry repeats the text of cmdPath, so the two have to be changed together.
void DOSShell::cmdSet(const Params& params) {
    if (params.empty())
        writeLines(screen,
                   {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS", "PROMPT=$p$g",
                    "TEMP=C:\\WINDOWS\\TEMP", "TMP=C:\\WINDOWS\\TEMP", "BLASTER=A220 I7 D1 T4"});
    screen.writeln();
}

// The hidden, directory, user and available bytes add up to the total disk space of 2,147,155,968,
// so changing one of them means adjusting another.
void DOSShell::cmdChkdsk() {
    // Fixed on purpose: the report never looks at the drive, not even at a new label.
    writeLines(screen, {
                           "",
                           "Volume MS-DOS     created 05-12-1999  4:22p",
                           "Volume Serial Number is 1830-AZF7",
                           "",
                           "  2,147,155,968 bytes total disk space",
                           "     12,845,056 bytes in 4 hidden files",
                           "      4,521,984 bytes in 212 directories",
                           "    856,432,640 bytes in 8,743 user files",
                           "  1,273,356,288 bytes available on disk",
                           "",
                           "         32,768 bytes in each allocation unit",
                           "         65,529 total allocation units on disk",
                           "         38,843 available allocation units on disk",
                           "",
                           "    655,360 total bytes memory",
                           "    591,024 bytes free",
                           "",
                       });
}

// Without a parameter, or with a mode other than the two below, nothing happens and nothing is
// printed.
void DOSShell::cmdMode(const Params& params) {
    if (params.empty()) return;
    const std::string mode = Text::asciiUpper(params[0]);
    // textmode sets the columns and clears the screen in one hold of the lock.
    if (mode == "CO40")
        screen.textmode(DOSTextMode::co40);
    else if (mode == "CO80")
        screen.textmode(DOSTextMode::co80);
}

void DOSShell::cmdWarp(const Params& params) {
    const auto n = params.empty() ? std::nullopt : Text::parseDecimal(params[0]);
    // The range is tested before the value is narrowed to int, so a huge number cannot wrap into 1
    // to 9. WARP 5 sets the factor; WARP 0, WARP 10 and bare WARP only report the current one.
    if (n && *n >= 1 && *n <= 9) {
        runSettings.warpFactor = static_cast<int>(*n);
        screen.writeln("Warp factor set to " + std::to_string(runSettings.warpFactor));
    } else {
        screen.writeln("Current warp factor: " + std::to_string(runSettings.warpFactor));
    }
    screen.writeln();
}

// Guests are searched before the built-in DOS case, so a guest that listed DOS among its boot
// words would win. A bare BOOT means DOS.
void DOSShell::cmdBoot(const Params& params) {
    const std::string target = params.empty() ? "DOS" : Text::asciiUpper(params[0]);
    const Params rest = params.size() > 1 ? Params(params.begin() + 1, params.end()) : Params();
    for (const GuestDescriptor& guest : machine_.guests()) {
        if (std::find(guest.bootWords.begin(), guest.bootWords.end(), target) != guest.bootWords.end()) {
            // The words after the target reach the guest only if its descriptor asks for them;
            // otherwise they are dropped without a message.
            machine_.enterGuest(guest, guest.bootHandsOnWords ? rest : Params());
            return;
        }
    }
    if (target == "DOS") {
        machine_.cmdBootDOS();
        return;
    }
    // "Use BOOT DOS, LINUX, C64, ATARI or QL": DOS and each guest's first word.
    std::vector<std::string> targets = {"DOS"};
    // A guest without boot words cannot be booted by name, and front() on its empty list would be
    // undefined.
    for (const GuestDescriptor& guest : machine_.guests())
        if (!guest.bootWords.empty()) targets.push_back(guest.bootWords.front());
    std::string usage = "Use BOOT " + targets.front();
    // The last target is joined with " or ", the others with a comma: DOS, LINUX and C64 give "Use
    // BOOT DOS, LINUX or C64". With DOS alone the loop does not run.
    for (std::size_t i = 1; i < targets.size(); ++i)
        usage += (i + 1 == targets.size() ? " or " : ", ") + targets[i];
    screen.writeln("Invalid parameter - " + target);
    screen.writeln(usage);
    screen.writeln();
}

// Scatters random cells for up to 500 rounds, rests, then boots DOS. A key cuts either phase
// short, while a stop request returns at once without booting.
void DOSShell::cmdCrash() {
    // This only looks whether a key is waiting and does not take it, so the same key can still be
    // seen by the later tests.
    const auto keyTest = [this] { return keyboard.keypressed(); };
    for (int i = 0; i < 500; ++i) {
        mydelay(1);
        if (machine_.shouldStop()) return;
        const int x = machine_.random().uniformInt(0, 78);
        const int y = machine_.random().uniformInt(0, 23);
        const int c = machine_.random().uniformInt(0, 199);
        const int a = machine_.random().uniformInt(0, 255);
        {
            // A direct store: cursor and colours stay as they are.
            auto s = screen.lock();
            // The column is rolled for a wide screen, so in 40-column mode rolls from 40 up are
            // skipped. Characters start at 32. The low four bits of `a` become the foreground and
            // the next three the background: 181 gives foreground 5 and background 3.
            if (x < s->columns)
                s->cells[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                    DOSCell{static_cast<std::uint8_t>(c + 32), static_cast<std::uint8_t>(a & 15),
                            static_cast<std::uint8_t>((a >> 4) & 7)};
        }
        if (keyTest()) break;
    }
    {
        auto s = screen.lock();
        s->_foreground = 7;
        s->_background = 0;
    }
    // The pause is cut into 500 steps of 10 ms, 5 seconds at most by the nominal delays, so that a
    // key or a stop is noticed quickly.
    for (int i = 0; i < 500; ++i) {
        mydelay(10);
        if (machine_.shouldStop()) return;
        if (keyTest()) break;
    }
    // The key that ended the scattering or the pause goes with the flush of the start, except
    // when it took the machine from the ghost: then it stays queued for the prompt the
    // ghost's clean-up leaves, and the PC does not restart.
    if (machine_.ghostActive() && keyTest()) {
        debugLog("CRASH: a key takes over from the ghost; it stays for the prompt");
        return;
    }
    machine_.cmdBootDOS();
}
