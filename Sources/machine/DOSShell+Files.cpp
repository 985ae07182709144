// SPDX-License-Identifier: GPL-2.0-or-later
// The drive commands: DIR, CD, TREE, TYPE, FORMAT, DEL, COPY and MOVE.
#include <algorithm>
#include <charconv>
#include <optional>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "Text.hpp"

namespace {

// Tells DIR whether the last part of a path can only be a pattern or is first to be tried as a
// directory name.
bool hasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// `dir` and `name` joined by one backslash.
std::string joinPath(const std::string& dir, const std::string& name) {
    // The check is there for the root, the one current directory kept with its closing backslash:
    // "C:\" and "DOS" give "C:\DOS", while "C:\DOS" and "A.TXT" need the backslash put in between.
    return Text::endsWith(dir, "\\") ? dir + name : dir + "\\" + name;
}

// Text already at or over the width comes back whole, never cut; the comparison also keeps the
// unsigned subtraction from wrapping round.
std::string padLeft(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string padRight(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Column 1 of the cursor's row, and that row cleared to its end, in one hold of the lock.
void clearCursorRow(DOSScreen& screen) {
    auto s = screen.lock();
    // The row is 1-based and indexes the cells below, so it is forced into 1 to 25 before any use.
    s->_cursorY = std::clamp(s->_cursorY, 1, 25);
    s->_cursorX = 1;
    // The blank carries the current colours, so the cleared row matches text written after it.
    const DOSCell blank{32, s->_foreground, s->_background};
    for (int col = 1; col <= s->columns; ++col)
        s->cells[s->_cursorY - 1][col - 1] = blank;
}

} // namespace

// Works in three steps: sort the switches from the path, turn the path into a directory and an
// optional pattern, then list the matches with totals. Unknown switches are ignored, and of
// several paths the last one counts.
void DOSShell::cmdDir(const Params& params) {
    bool paging = false, wide = false;
    std::optional<std::string> pathArg;
    for (const auto& p : params) {
        const std::string u = Text::asciiUpper(p);
        if (u == "/P")
            paging = true;
        else if (u == "/W")
            wide = true;
        else if (!u.empty() && u[0] == '/')
            continue;
        else
            pathArg = p;
    }

    // With no path the current directory is listed unfiltered. An unset pattern means no filter,
    // which is why it is optional rather than an empty string.
    std::string directory = currentDir_;
    std::optional<std::string> pattern;
    if (pathArg) {
        const std::string& typed = *pathArg;
        const std::string u = Text::asciiUpper(typed);
        const auto slash = u.rfind('\\');
        if (slash == std::string::npos) {
            if (hasWildcard(u)) {
                pattern = typed;
            } else {
                const std::string candidate = VornFilesystem::normalizePath(joinPath(currentDir_, typed));
                if (fs.dirExists(candidate))
                    directory = candidate;
                else
                    pattern = typed;
            }
        } else {
            // A text from the drive stands alone; anything else, a leading backslash included,
            // hangs below the current directory.
            auto join = [this](const std::string& t) {
                // Testing for a capital C is enough, since both calls pass pieces of the
                // upper-case copy.
                return t.rfind("C:", 0) == 0 ? t : joinPath(currentDir_, t);
            };
            // The backslash stays with the head, so "C:\*.TXT" splits into "C:\" and "*.TXT", and
            // the head still names the root.
            const std::string head = u.substr(0, slash + 1);
            const std::string tail = u.substr(slash + 1);
            const std::string headDir = VornFilesystem::normalizePath(join(head));
            // An empty tail comes from a closing backslash, as in "GAMES\": the whole directory is
            // listed, without a pattern.
            if (hasWildcard(tail) || tail.empty()) {
                directory = headDir;
                if (!tail.empty()) pattern = tail;
            } else {
                // "C:\DOS\EDIT" may name a directory or a file. The full path is looked up as a
                // directory first; failing that, EDIT becomes the pattern within C:\DOS.
                const std::string whole = VornFilesystem::normalizePath(join(u));
                if (fs.dirExists(whole)) {
                    directory = whole;
                } else {
                    directory = headDir;
                    pattern = tail;
                }
            }
        }
    }

    screen.writeln();
    screen.writeln(" Volume in drive C is " + fs.volumeLabel);
    screen.writeln(" Volume Serial Number is " + fs.serialNumber);
    screen.writeln(" Directory of " + directory);
    screen.writeln();

    const auto entries = fs.getFiles(directory, pattern);
    if (entries.empty()) {
        screen.writeln("File not found");
        screen.writeln();
        return;
    }

    // The line count starts at 3 and a page is full at 22, so the first prompt comes after 19
    // entries of the long listing. Later pages start from 0 and hold 22.
    int files = 0, dirs = 0, lines = 3, column = 0;
    std::int64_t bytes = 0;
    // Totals grow only as entries are shown, so a listing cut short by a break reports just what
    // it printed.
    auto count = [&](const VornFile& f) {
        if (f.isDir) {
            ++dirs;
        } else {
            ++files;
            bytes += f.size;
        }
    };
    auto pagePrompt = [&] {
        screen.write("Press any key to continue . . .");
        readkeyOrIdle(); // whatever the key, the listing goes on
        clearCursorRow(screen);
    };

    if (!wide) {
        for (const auto& f : entries) {
            screen.writeln(f.dirName() + " " + f.dirSize() + " " + f.date + "  " + f.time);
            count(f);
            ++lines;
            mydelay(50);
            if (paging && lines >= 22) {
                pagePrompt();
                lines = 0;
            }
            // A break leaves only the loop; the totals below are still written.
            if (checkBreak()) {
                screen.writeln("^C");
                break;
            }
        }
    } else {
        for (const auto& f : entries) {
            // The dot entries are skipped before counting, so they add nothing to the directory
            // total of a wide listing, unlike in the long one.
            if (f.name == "." || f.name == "..") continue;
            // Five names of 16 cells make 80 to a row. Directories are bracketed before padding,
            // so the brackets count towards the 16.
            screen.write(padRight(f.isDir ? "[" + f.fullName() + "]" : f.fullName(), 16));
            if (++column == 5) {
                screen.writeln();
                ++lines;
                column = 0;
            }
            count(f);
            if (paging && lines >= 22) {
                pagePrompt();
                lines = 0;
            }
        }
        // Finishes a row left partly filled, such as the last 2 of 7 names, so the totals start on
        // a row of their own.
        if (column > 0) screen.writeln();
    }

    screen.writeln("        " + std::to_string(files) + " file(s)    " + padLeft(formatNumber(bytes), 14) +
                   " bytes");
    screen.writeln("        " + std::to_string(dirs) + " dir(s)     " +
                   padLeft(formatNumber(fs.freeDiskSpace), 14) + " bytes free");
    screen.writeln();
}

// Changes the current directory only once the new one is known to exist; a failed CD leaves it as
// it was. Parameters after the first are ignored.
void DOSShell::cmdCd(const Params& params) {
    if (params.empty()) {
        screen.writeln(currentDir_);
        screen.writeln();
        return;
    }
    const std::string u = Text::asciiUpper(params[0]);
    if (u == "..") {
        if (currentDir_ == "C:\\") return;
        // Going up splits the path at its backslashes, drops the last piece and joins the rest:
        // "C:\DOS\GAMES" becomes C:, DOS and GAMES, then "C:\DOS".
        std::vector<std::string> pieces;
        std::size_t start = 0;
        while (start <= currentDir_.size()) {
            // When no backslash is left, the minimum turns "not found" into the end of the text,
            // so the last piece is taken too and the next start ends the loop.
            const auto end = std::min(currentDir_.find('\\', start), currentDir_.size());
            if (end > start) pieces.push_back(currentDir_.substr(start, end - start));
            start = end + 1;
        }
        if (pieces.size() < 2) return;
        pieces.pop_back();
        std::string parent = pieces[0];
        for (std::size_t i = 1; i < pieces.size(); ++i)
            parent += "\\" + pieces[i];
        // From "C:\DOS" only "C:" remains. The root must get its backslash back, because the test
        // at the top of this branch compares with "C:\".
        if (pieces.size() == 1 && !Text::endsWith(parent, "\\")) parent += "\\";
        currentDir_ = parent;
        return;
    }
    if (u == "\\" || u == "C:\\" || u == "C:") {
        currentDir_ = "C:\\";
        return;
    }
    const std::string candidate =
        VornFilesystem::normalizePath(u.rfind("C:", 0) == 0 ? u : joinPath(currentDir_, u));
    if (fs.dirExists(candidate)) {
        currentDir_ = candidate;
    } else {
        screen.writeln("Invalid directory");
        screen.writeln();
    }
}

// Always draws from the root, whatever the current directory is.
void DOSShell::cmdTree() {
    screen.writeln("Directory PATH listing for Volume " + fs.volumeLabel);
    screen.writeln("Volume Serial Number is " + fs.serialNumber);
    screen.writeln("C:\\");
    drawTree("C:\\", "");
    screen.writeln();
}

// Goes depth first: each directory is printed, then its own subdirectories with a prefix four
// cells longer. An empty directory ends the recursion.
void DOSShell::drawTree(const std::string& path, const std::string& prefix) {
    const auto subs = fs.getSubdirs(path);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const bool last = i + 1 == subs.size();
        // In code page 437, byte 192 is the corner that closes a branch, 195 the tee that lets it
        // go on, and 196 the horizontal line.
        screen.writeln(prefix + DOSLogic::cp437(last ? 192 : 195) + DOSLogic::cp437repeat(196, 3) + subs[i]);
        mydelay(50);
        // The key stays queued for the prompt; each open level stops after its next line.
        if (keyboard.keypressed()) return;
        // Below a directory with later siblings the prefix gains a vertical line (byte 179) to
        // reach them; below the last one it gains only spaces. Both are four cells, the width of
        // the branch drawn above.
        drawTree(joinPath(path, subs[i]),
                 prefix + (last ? std::string("    ") : DOSLogic::cp437(179) + "   "));
    }
}

void DOSShell::cmdType(const Params& params) {
    if (params.empty()) {
        screen.writeln("Required parameter missing");
        screen.writeln();
        return;
    }
    const std::string& typed = params[0];
    const std::string u = Text::asciiUpper(typed);
    // Barred extensions are turned away before the file is looked up, so the answer is the same
    // whether or not it exists.
    for (const auto& ext : dontTypeList) {
        if (Text::endsWith(u, ext)) {
            screen.writeln("Access denied - " + typed);
            screen.writeln();
            return;
        }
    }
    const auto text = fs.getFileContent(typed);
    if (!text) {
        // No text can mean two things, so the directory is asked whether the file is there before
        // choosing the message.
        screen.writeln(fs.fileExists(currentDir_, u) ? "File has no readable content."
                                                     : "File not found - " + typed);
        screen.writeln();
        return;
    }
    int written = 0;
    std::size_t start = 0;
    // The comparison includes the end of the text, so "A\n" gives the line A and then an empty
    // one, and an empty text gives one empty line.
    while (start <= text->size()) {
        const auto end = std::min(text->find('\n', start), text->size());
        screen.writeln(std::string_view(*text).substr(start, end - start));
        start = end + 1;
        // Pauses after every 24th line, also when that line is the last.
        if (++written % 24 != 0) continue;
        screen.write("Press any key to continue . . .");
        const auto key = readkeyOrIdle();
        clearCursorRow(screen);
        // Getting no key at all ends the listing just as Escape or Q does. Ctrl-C does so only
        // while BREAK is on; otherwise it turns the page like other keys.
        const bool quit = !key || key->kind == DOSKey::Kind::escape ||
                          (key->isChar() && (key->value == 'q' || key->value == 'Q')) ||
                          (key->kind == DOSKey::Kind::ctrlC && runSettings.breakEnabled);
        if (quit) break;
    }
    screen.writeln();
}

// Only the volume label can change here: the progress counter is just a display, and no file is
// touched.
void DOSShell::cmdFormat(const Params& params) {
    if (params.empty()) {
        screen.writeln("Required parameter missing");
        screen.writeln();
        return;
    }
    const std::string drive = Text::asciiUpper(params[0]);
    screen.writeln("WARNING: All data on drive " + drive + " will be deleted!");
    screen.write("Continue format (Y/N)? ");
    // Only a lone Y, in either case, goes on; "YES" or an empty line declines.
    if (Text::asciiUpper(readLineInput("", false)) != "Y") {
        screen.writeln();
        return;
    }
    cmdFormat_auto();
    screen.write("Enter volume label for drive " + drive + " [max. 11 char.]: ");
    const std::string label = readLineInput("", false);
    if (!label.empty()) {
        // The label is stored at exactly 11 characters: "data" becomes DATA and seven spaces. The
        // cut comes first, so the padding length can't go below zero. An empty answer keeps the
        // old label.
        std::string stored = Text::asciiUpper(label).substr(0, 11);
        stored.append(11 - stored.size(), ' ');
        fs.volumeLabel = stored;
        // The padding is trimmed for display only. A label of nothing but spaces has no first
        // character to find and is shown as empty.
        const auto first = stored.find_first_not_of(' ');
        const auto last = stored.find_last_not_of(' ');
        screen.writeln();
        screen.writeln("Volume label: " +
                       (first == std::string::npos ? std::string() : stored.substr(first, last - first + 1)));
    }
    screen.writeln();
}

// The part of FORMAT that asks no questions. A key already waiting skips the counter altogether,
// and one pressed later stops it at the current percentage.
void DOSShell::cmdFormat_auto() {
    if (!keyboard.keypressed()) {
        for (int percent = 0; percent <= 100; ++percent) {
            if (checkBreak()) {
                screen.writeln("^C");
                break;
            }
            {
                // The counter is rewritten in place on its row.
                auto s = screen.lock();
                s->_cursorY = std::clamp(s->_cursorY, 1, 25);
                s->_cursorX = 1;
                // The longest number, 100, takes three digits; to_chars writes no terminator, so
                // the text's length comes from the returned end.
                char digits[4];
                char* end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
                for (char c : std::string(digits, static_cast<std::size_t>(end - digits)) + "% formatted")
                    s.writeChar(static_cast<std::uint8_t>(c));
                const DOSCell blank{32, s->_foreground, s->_background};
                // Clears from the cursor on, after the text is written, so nothing older stays
                // visible to its right.
                for (int col = s->_cursorX; col <= s->columns; ++col)
                    s->cells[s->_cursorY - 1][col - 1] = blank;
            }
            // The pause comes after the block that holds the screen lock, so others can use the
            // screen meanwhile. The random part makes the counter advance unevenly.
            mydelay(50 + machine_.random().uniformInt(0, 150));
            if (percent == 100 || keyboard.keypressed()) break;
        }
    }
    screen.writeln();
    screen.writeln("Format complete.");
    screen.writeln();
}

void DOSShell::cmdDel(const Params& params) {
    if (params.empty()) {
        screen.writeln("Required parameter missing");
        screen.writeln();
        return;
    }
    const std::string pattern = Text::asciiUpper(params[0]);
    // Only these two exact patterns ask first; "*.TXT" deletes its matches straight away. The
    // pattern is applied to the current directory.
    if (pattern == "*.*" || pattern == "*") {
        screen.write("All files in directory will be deleted! Are you sure (Y/N)? ");
        if (Text::asciiUpper(readLineInput("", false)) != "Y") return;
    }
    const int count = fs.deleteFiles(currentDir_, pattern);
    debugLog("DEL: deleted " + std::to_string(count) + " files in " + currentDir_ + " with pattern " +
             pattern);
    if (count == 0) screen.writeln("File not found");
    screen.writeln();
}

// COPY and MOVE: one walk over the matching files of the source.
void DOSShell::transferFiles(const Params& params, bool move) {
    const std::string closing = move ? " file(s) moved" : " file(s) copied";
    if (params.size() < 2) {
        screen.writeln("Required parameter missing");
        screen.writeln();
        return;
    }
    const std::string source = Text::asciiUpper(params[0]);
    const std::string target = Text::asciiUpper(params[1]);
    std::string sourceDir = currentDir_, pattern = source;
    // "C:\DOS\*.TXT" splits into "C:\DOS\" and "*.TXT"; a source without a backslash is looked for
    // in the current directory.
    if (const auto slash = source.rfind('\\'); slash != std::string::npos) {
        sourceDir = source.substr(0, slash + 1);
        pattern = source.substr(slash + 1);
    }
    // The matches are gathered before the first copy, so the loop doesn't search the source again
    // while MOVE deletes from it.
    const auto found = fs.countFiles(sourceDir, pattern);
    if (found.count == 0) {
        screen.writeln("File not found - " + params[0]);
        screen.writeln("        0" + closing);
        screen.writeln();
        return;
    }
    const std::string targetDir =
        target.find('\\') == std::string::npos ? joinPath(currentDir_, target) : target;
    if (move) {
        // Moving needs a real directory to land in, and a move onto itself would only delete.
        std::string refusal;
        if (!fs.dirExists(targetDir))
            refusal = "Invalid directory - " + params[1];
        else if (VornFilesystem::normalizePath(sourceDir) == VornFilesystem::normalizePath(targetDir))
            refusal = "File cannot be moved onto itself";
        if (!refusal.empty()) {
            screen.writeln(refusal);
            screen.writeln("        0" + closing);
            screen.writeln();
            return;
        }
    }
    for (const auto& file : found.files) {
        const std::string name = file.fullName();
        screen.writeln(joinPath(sourceDir, name) + " => " + joinPath(targetDir, name) + " [OK]");
        fs.copyFile(file, targetDir);
        // The original goes only after the copy call; the other way round, the file would be off
        // the drive before its copy was made.
        if (move) fs.deleteFile(sourceDir, name);
        mydelay(100);
    }
    screen.writeln("        " + std::to_string(found.count) + closing);
    screen.writeln();
}

void DOSShell::cmdCopy(const Params& params) {
    transferFiles(params, false);
}
void DOSShell::cmdMove(const Params& params) {
    transferFiles(params, true);
}
