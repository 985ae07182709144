// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <vector>

#include "LinuxCommands.hpp"
#include "LinuxShell.hpp"

using namespace LinuxColour;

namespace {

// Runs of blanks give no empty words: "-l  /etc" yields "-l" and "/etc". The views point into
// `text`, which must outlive the result.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', i), text.size());
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// ls counts a directory, an empty file and anything below 3073 bytes as four blocks.
std::int64_t blocks(std::int64_t size) {
    if (size + 1023 < 4096) return 4;
    // Rounds up to whole 1024-byte blocks: 4097 bytes give 5120 / 1024 = 5.
    return (size + 1023) / 1024;
}

// Directories are stored with size 0, so this is what gives them a plausible 4096 in the long
// list.
std::int64_t shownSize(const UnixFile& f) {
    return f.size > 0 ? f.size : 4096;
}

// The content's lines, the pieces between line feeds, empty pieces kept.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        // The part after the last line feed is a piece too: "a\nb\n" gives "a", "b" and an empty
        // one, and an empty text gives one empty piece.
        if (lf == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

} // namespace

// Both ls layouts write names through here; the coloured write puts light grey back, so padding
// and line ends need no colour handling.
void unixWriteFileName(LinuxConsole& console, const UnixFile& file) {
    if (file.isDir)
        console.write(file.name, lightBlue);
    else if (file.isExec)
        console.write(file.name, lightGreen);
    else
        console.write(file.name);
}

void unixLs(LinuxShell& shell, std::string_view args) {
    LinuxConsole& out = shell.console();
    bool all = false, longList = false;
    std::optional<std::string_view> path;
    for (std::string_view w : words(args)) {
        // A lone "-" is too short to be an option and is taken as the path. Option letters other
        // than a and l are passed over, and only the first path counts.
        if (w.size() >= 2 && w.front() == '-') {
            for (char c : w.substr(1)) {
                if (c == 'a') all = true;
                if (c == 'l') longList = true;
            }
        } else if (!path) {
            path = w;
        }
    }
    const std::string target = path ? resolveUnixPath(*path, shell.currentDir()) : shell.currentDir();
    const auto it = shell.fs().find(target);
    if (it == shell.fs().end()) {
        out.writeln("ls: " + target + ": No such file or directory");
        return;
    }
    // Sorting and erasing work on a copy, because the shell's map must stay as it was built.
    std::vector<UnixFile> list = it->second;
    // Names compare by byte value, so dot files come first and "Desktop" stands before any
    // lower-case name.
    std::sort(list.begin(), list.end(), [](const UnixFile& a, const UnixFile& b) { return a.name < b.name; });
    if (!all) std::erase_if(list, [](const UnixFile& f) { return !f.name.empty() && f.name.front() == '.'; });

    if (!longList) {
        std::size_t longest = 0;
        for (const UnixFile& f : list)
            longest = std::max(longest, f.name.size());
        // Always laid out for 80 columns.
        const std::size_t width = longest + 2;
        // In "/" the longest name has 4 characters, so a column is 6 wide and 80 / 6 = 13 names
        // fit; the 14th entry starts a second row. The maximum with 1 keeps the modulo below from
        // dividing by zero when a name is wider than the screen.
        const std::size_t perRow = std::max<std::size_t>(1, 80 / width);
        for (std::size_t i = 0; i < list.size(); ++i) {
            unixWriteFileName(out, list[i]);
            if ((i + 1) % perRow == 0 || i + 1 == list.size())
                out.writeln();
            else
                out.write(std::string(width - list[i].name.size(), ' '));
        }
        return;
    }

    std::int64_t total = 0;
    std::int64_t largest = 0;
    bool hasDot = false;
    for (const UnixFile& f : list) {
        total += blocks(f.size);
        largest = std::max(largest, shownSize(f));
        hasDot = hasDot || f.name == ".";
    }
    out.writeln("total " + std::to_string(total));
    // The stored lists need not hold "." and "..", so two fixed lines stand in for them. They are
    // not part of the total printed above.
    if (all && !hasDot) {
        out.writeln("drwxr-xr-x  " + std::to_string(list.size() + 2) + " root root  4096 Mar 15 10:22 .");
        out.writeln("drwxr-xr-x  14 root root  4096 Mar 15 09:15 ..");
    }
    // The widest shown size sets the column, so sizes line up on the right: 614292 in /bin makes
    // it 6 wide.
    const std::size_t sizeWidth = std::max<std::size_t>(4, std::to_string(largest).size());
    for (const UnixFile& f : list) {
        out.write(f.permissions + "  1 root root " + padLeft(std::to_string(shownSize(f)), sizeWidth) +
                  " Mar 15 10:22 ");
        unixWriteFileName(out, f);
        out.writeln();
    }
}

void unixCd(LinuxShell& shell, std::string_view args) {
    const std::string arg = trimBlanksAndTabs(args);
    // A reference to the shell's own string: assigning to it changes the directory, and the
    // failing path leaves it untouched.
    std::string& dir = shell.currentDir();
    if (arg.empty() || arg == "~") {
        dir = "/root";
        return;
    }
    const std::string target = resolveUnixPath(arg, dir);
    // A key of the map is a directory with a listing, which also covers "/", for which
    // findUnixEntry returns nothing.
    if (shell.fs().count(target)) {
        dir = target;
        return;
    }
    // Directories without a listing of their own are still places to be.
    if (const UnixFile* f = findUnixEntry(shell.fs(), target); f && f->isDir) {
        dir = target;
        return;
    }
    shell.console().writeln("bash: cd: " + arg + ": No such file or directory");
}

void unixCat(LinuxShell& shell, std::string_view args) {
    LinuxConsole& out = shell.console();
    const std::string arg = trimBlanksAndTabs(args);
    if (arg.empty()) {
        out.writeln("cat: missing operand");
        return;
    }
    // The whole trimmed argument is one path, inner blanks included, so two names are not read as
    // two files.
    const UnixFile* f = findUnixEntry(shell.fs(), resolveUnixPath(arg, shell.currentDir()));
    if (!f) {
        out.writeln("cat: " + arg + ": No such file or directory");
        return;
    }
    // Directories end here as well, since makeFile gives them no content. An existing but empty
    // text passes this test.
    if (!f->content) {
        out.writeln("cat: " + arg + ": No content available");
        return;
    }
    for (std::string_view line : pieces(*f->content))
        out.writeln(trimBlanks(line));
}

void unixGrep(LinuxShell& shell, std::string_view args) {
    LinuxConsole& out = shell.console();
    const std::size_t first = args.find_first_not_of(' ');
    std::string_view pattern, file;
    bool two = false;
    if (first != std::string_view::npos) {
        const std::size_t blank = args.find(' ', first);
        // The pattern ends at the first blank and everything after that blank is the file, so
        // quotes have no special meaning.
        pattern =
            args.substr(first, blank == std::string_view::npos ? std::string_view::npos : blank - first);
        if (blank != std::string_view::npos) {
            file = args.substr(blank + 1);
            two = !file.empty();
        }
    }
    if (!two) {
        out.writeln("Usage: grep PATTERN FILE");
        return;
    }
    // Pattern and line are both lowered, so case does not matter, and the pattern is plain text:
    // "ROOT" in /etc/passwd finds only the root line, which is printed with its own case.
    const std::string needle = lowerAscii(pattern);
    const UnixFile* f = findUnixEntry(shell.fs(), resolveUnixPath(file, shell.currentDir()));
    if (!f || !f->content) {
        out.writeln("grep: " + std::string(file) + ": No such file or directory");
        return;
    }
    for (std::string_view piece : pieces(*f->content)) {
        const std::string line = trimBlanks(piece);
        if (lowerAscii(line).find(needle) != std::string::npos) out.writeln(line);
    }
}
