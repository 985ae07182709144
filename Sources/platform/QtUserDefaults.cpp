// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtUserDefaults.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Cp437.hpp"
#include "DebugLog.hpp"
#include "Paths.hpp"
#include "SafeFile.hpp"
#include "Text.hpp"

namespace {

// A handful of short lines; anything much larger is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Compared whole and with case by parse(), so "[general]" counts as another group; render() writes
// the same text back.
constexpr std::string_view kGroup = "[General]";

// Returns a view into the same characters, so it is valid only as long as they are. '\r' counts as
// blank because parse() splits at '\n' alone and a CRLF line keeps its '\r'.
std::string_view trimSpace(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Gives -1 for anything that is not a hex digit, which is how the \x loop in unescapeValue() knows
// where to stop.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value as the earlier writer stored it: quoted parts, backslash escapes, "@" forms.
std::optional<std::string> unescapeValue(std::string_view raw) {
    raw = trimSpace(raw);
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Quotes switch the mode and are dropped, so they may cover just part of a value: "a;b"c
        // gives a;bc. A backslash escape works the same inside and outside them.
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            // A lone backslash at the very end has no partner, fails the test above and is kept as
            // it is.
            const char e = raw[++i];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x': {
                char32_t cp = 0;
                int digits = 0;
                // Up to four hex digits make one code point: \x20ac gives 0x20AC, and a character
                // that is not a hex digit ends the run sooner.
                while (digits < 4 && i + 1 < raw.size() && hexDigit(raw[i + 1]) >= 0) {
                    cp = cp * 16 + static_cast<char32_t>(hexDigit(raw[++i]));
                    ++digits;
                }
                Cp437::appendUtf8(out, cp);
                break;
            }
            default:
                out += e;
                break; // \" \\ \; \, and the like stand for themselves
            }
        } else if (!quoted && c == ';') {
            // Blanks before the semicolon stay in the value: 5 ; note gives "5 ", which integer()
            // and boolean() trim again.
            break; // a comment after the value
        } else {
            out += c;
        }
    }
    // A doubled @ stands for a plain one, so "@@home" gives "@home". Tested first, so that text
    // which merely looks like one of the forms below comes back as text.
    if (out.rfind("@@", 0) == 0) return out.substr(1);
    // No value at all, unlike an empty one: parse() drops the key.
    if (out == "@Invalid()") return std::nullopt;
    // The prefix takes 8 characters and the closing bracket 1, so "@String(abc)", 12 long, gives
    // the 3 characters from index 8. The prefix itself ends in '(', so a match has at least 9
    // characters and the subtraction cannot wrap.
    if (out.rfind("@String(", 0) == 0 && out.back() == ')') return out.substr(8, out.size() - 9);
    return out;
}

// The writing side of unescapeValue(). A value goes out bare unless the reader would take part of
// it as syntax or trim it: outer spaces, a leading @, quotes, separators, backslashes and control
// characters bring on the quotes. An empty value is written as nothing after the equals sign, and
// is read back as empty.
std::string escapeValue(const std::string& value) {
    bool plain = !value.empty() && value.front() != ' ' && value.back() != ' ' && value.front() != '@';
    // The cast keeps UTF-8 bytes, negative where char is signed, from passing for control
    // characters.
    for (const char c : value)
        if (std::strchr("\";,=\\", c) != nullptr || static_cast<unsigned char>(c) < 0x20) plain = false;
    if (plain || value.empty()) return value;
    std::string out = "\"";
    // Doubled so the reader does not see an "@" form: @home is stored as "@@home" and loses one @
    // on the way back.
    if (value.front() == '@') out += '@';
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Reads errno, so it has to come straight after the failing call, before another one can change
// it.
std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Why a file at `st` is not one of ours to use; empty when it is.
std::string unfit(const struct stat& st) {
    // Only lstat() can report a link. After fstat() on an opened file this test does nothing, and
    // the ones below do the work.
    if (S_ISLNK(st.st_mode)) return "a link";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != ::geteuid()) return "owned by someone else";
    if (st.st_nlink != 1) return "a file with more than one link";
    // The limit is 1,048,576 bytes, and a file of exactly that size still passes.
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return {};
}

// The lock has a file of its own because the defaults file is replaced by a rename: a lock held on
// it would stay with the old file, and another instance would lock the new one at the same time.
std::filesystem::path lockPathOf(const std::filesystem::path& path) {
    return path.string() + ".lock";
}

} // namespace

QtUserDefaults::QtUserDefaults() : QtUserDefaults(Paths::applicationSupport() / "Pelmora" / "Pelmora.conf") {}

// Checks the folder, then the lock path, then the file, and stops at the first that will not do,
// with no values loaded and memory-only mode on. Something that does not exist yet is no failure,
// since change() makes the folder and opens the lock file when there is something to write. No
// lock is taken for this first read.
QtUserDefaults::QtUserDefaults(std::filesystem::path path) : path_(std::move(path)) {
    std::string why;
    struct stat st {};
    const std::filesystem::path folder = path_.parent_path();
    if (::stat(folder.c_str(), &st) == 0 && !SafeFile::isPrivateFolder(folder, &why)) {
        goMemoryOnly(folder.string() + ": " + why);
        return;
    }
    // lstat() looks at the path itself; stat() would follow a link and report its target.
    if (::lstat(lockPathOf(path_).c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode))) {
        goMemoryOnly(lockPathOf(path_).string() + " is " +
                     (S_ISLNK(st.st_mode) ? "a link" : "not a regular file"));
        return;
    }
    if (!read(contents_, why)) {
        goMemoryOnly(why);
        return;
    }
    // Reached only once the file has been accepted, so a folder or file that was refused is left
    // untouched. The folder may still be missing here, and then there is nothing to clear.
    if (::stat(folder.c_str(), &st) == 0)
        if (const int removed = SafeFile::removeStaleTemporaries(folder, path_.filename().string());
            removed > 0)
            debugLog("User defaults: removed " + std::to_string(removed) +
                     " temporary file(s) left by an unfinished write");
}

// For failures that may pass, such as a held lock: memoryOnly_ stays as it is, so the next change
// tries the file again. The reason is what cannotSave() returns until a write succeeds.
void QtUserDefaults::cannotWrite(const std::string& key, const std::string& why) {
    debugLog("User defaults could not be written: " + key + " (" + why + ")");
    problem_ = why;
}

// For failures that end the use of the file. Nothing sets memoryOnly_ back, so from here on
// change() touches only the map. Only the first reason is logged.
void QtUserDefaults::goMemoryOnly(const std::string& why) {
    if (!memoryOnly_)
        debugLog("User defaults: " + path_.string() + " not used (" + why +
                 "); running on defaults in memory");
    memoryOnly_ = true;
}

// Sorts the lines into [General] values, which are decoded, and lines of other groups, which are
// kept as text for render() to put back. It has no failure result: a line it cannot use is
// skipped. Keys are taken as written, with case and without unescaping.
QtUserDefaults::Contents QtUserDefaults::parse(std::string_view text) {
    Contents out;
    // A byte order mark would otherwise stick to the first line, and its header or key would not
    // be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool general = true; // keys before any group header belong to [General]
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // The last line may lack a newline. Without this test npos + 1 would wrap to 0 and hand
        // back the same text forever.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        const std::string_view t = trimSpace(line);
        if (!t.empty() && t.front() == '[') {
            general = t == kGroup;
            if (!general) out.otherGroups.emplace_back(t);
            continue;
        }
        if (!general) {
            // The untrimmed line is kept, comments included. Blank lines are dropped, so the one
            // render() puts between the groups does not pile up with each write.
            if (!t.empty()) out.otherGroups.emplace_back(line);
            continue;
        }
        // Comments within [General] are not stored, so the next write leaves them out.
        if (t.empty() || t.front() == ';' || t.front() == '#') continue;
        // The first equals sign divides the line, so a=b=c is the key a with the value b=c.
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key(trimSpace(t.substr(0, eq)));
        if (key.empty()) continue;
        // With a repeated key the last line wins, and an "@Invalid()" line also removes a value
        // set further up.
        if (auto value = unescapeValue(t.substr(eq + 1)))
            out.values[key] = *value;
        else
            out.values.erase(key);
    }
    return out;
}

// Keys come out in the map's sorted order and [General] goes first, wherever it stood in the file.
// The value a=1 with a group [X] holding b=2 gives "[General]", "a=1", a blank line, "[X]", "b=2".
// Empty contents give an empty text.
std::string QtUserDefaults::render(const Contents& contents) {
    std::string out;
    if (!contents.values.empty()) {
        out.append(kGroup).append("\n");
        for (const auto& [key, value] : contents.values)
            out.append(key).append("=").append(escapeValue(value)).append("\n");
    }
    if (!contents.otherGroups.empty()) {
        if (!out.empty()) out += "\n";
        for (const std::string& line : contents.otherGroups)
            out.append(line).append("\n");
    }
    return out;
}

// A missing file counts as success with empty contents. `out` is assigned only on success, so a
// failed read leaves the caller's contents alone.
bool QtUserDefaults::read(Contents& out, std::string& why) const {
    // Looked at before it is opened: a FIFO is never opened, a link never followed.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            out = {};
            return true;
        }
        why = errnoText("cannot look at it");
        return false;
    }
    if (std::string bad = unfit(st); !bad.empty()) {
        why = path_.string() + " is " + bad;
        return false;
    }
    // The path can change between the look and the open: O_NOFOLLOW fails on a link put there
    // since, and O_NONBLOCK keeps a FIFO from blocking the open until a writer comes. O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errnoText("cannot open it");
        return false;
    }
    std::string text;
    // Looks again, this time at the file that was really opened and not at whatever the path names
    // now.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = errnoText("cannot look at it");
    if (ok) {
        if (std::string bad = unfit(st); !bad.empty()) {
            why = path_.string() + " is " + bad;
            ok = false;
        }
    }
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal broke off the call before any data came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = errnoText("cannot read it");
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
            // The file can grow after its size was checked, so the limit is kept here too. The
            // text never gets more than one buffer, 4096 bytes, past it.
            if (text.size() > kMaxFileBytes) {
                why = path_.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
                ok = false;
            }
        }
    }
    ::close(fd);
    if (ok) out = parse(text);
    return ok;
}

// Every setter and remove() ends up here; no value means the key is to go. The order matters:
// memory, folder, lock, fresh read, checks, replacement. The lock is held from before the read
// until after the replacement, so two instances cannot both start from the same old file and lose
// one of the changes.
void QtUserDefaults::change(const std::string& key, const std::optional<std::string>& value) {
    const auto apply = [&](Contents& c) {
        if (value)
            c.values[key] = *value;
        else
            c.values.erase(key);
    };
    // Memory comes first, so the getters see the change at once even when the write below is not
    // made.
    apply(contents_);
    if (memoryOnly_) return;

    const std::filesystem::path folder = path_.parent_path();
    std::string why;
    if (!SafeFile::makePrivateFolders(folder) || !SafeFile::isPrivateFolder(folder, &why)) {
        // `why` is still empty when making the folder failed, as only the second check fills it
        // in.
        goMemoryOnly(folder.string() + ": " + (why.empty() ? "cannot be made" : why));
        return;
    }
    // Another instance writing at the same moment waits its turn; one that holds the lock for
    // longer than a moment does not hold up this thread.
    const int lock = SafeFile::openForAppend(lockPathOf(path_), true, &why);
    // Closing this descriptor gives up the lock, so each return below has to close it first.
    if (lock < 0) {
        goMemoryOnly(lockPathOf(path_).string() + ": " + why);
        return;
    }
    bool locked = false;
    // Twenty tries with 5 ms after each failed one make about 100 ms at most. LOCK_NB makes a held
    // lock fail at once instead of blocking.
    for (int attempt = 0; attempt < 20 && !(locked = ::flock(lock, LOCK_EX | LOCK_NB) == 0); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!locked) {
        ::close(lock);
        cannotWrite(key, "the file is locked by another program");
        return;
    }
    // The latest file, so a key written meanwhile by someone else stays.
    Contents latest;
    if (!read(latest, why)) {
        ::close(lock);
        goMemoryOnly(why);
        return;
    }
    // Asked explicitly, because a rename needs write permission on the folder and not on the file,
    // and would replace a read-only file without complaint.
    if (SafeFile::isReadOnly(path_)) {
        ::close(lock);
        cannotWrite(key, path_.string() + " is read-only, so it is left as it is");
        return;
    }
    apply(latest);
    const std::string text = render(latest);
    // Never a file that the next launch would refuse.
    if (text.size() > kMaxFileBytes) {
        ::close(lock);
        cannotWrite(key,
                    path_.string() + " would be larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    // The result is kept so that the lock is released on both outcomes before either is dealt
    // with.
    const bool written = SafeFile::replaceWhole(path_, text, 0600, &why);
    ::close(lock);
    if (!written) {
        cannotWrite(key, why);
        return;
    }
    problem_.reset();
    // Brings in the keys that other instances have written since the last read.
    contents_ = std::move(latest);
}

// A missing key and a value that is not a number both give nullopt, so the caller cannot tell them
// apart.
std::optional<long long> QtUserDefaults::integer(const std::string& key) {
    const auto it = contents_.values.find(key);
    if (it == contents_.values.end()) return std::nullopt;
    // The file stores text: only a whole number counts, "45.5" or "soon" do not.
    return Text::parseDecimal(trimSpace(it->second));
}

void QtUserDefaults::setInteger(const std::string& key, long long value) {
    change(key, std::to_string(value));
}

// A missing key is false. Otherwise only an empty value, 0 and false in any case are false; all
// other text, even "off", counts as true.
bool QtUserDefaults::boolean(const std::string& key) {
    const auto it = contents_.values.find(key);
    if (it == contents_.values.end()) return false;
    const std::string v = Text::asciiUpper(trimSpace(it->second));
    return !v.empty() && v != "0" && v != "FALSE";
}

void QtUserDefaults::setBoolean(const std::string& key, bool value) {
    change(key, std::string(value ? "true" : "false"));
}

// A key that memory does not hold costs no lock and no write.
void QtUserDefaults::remove(const std::string& key) {
    if (!contents_.values.count(key)) return;
    change(key, std::nullopt);
}

// Gives the value untrimmed, unlike integer() and boolean(), so outer spaces that were quoted in
// the file survive.
std::optional<std::string> QtUserDefaults::text(const std::string& key) {
    const auto it = contents_.values.find(key);
    if (it == contents_.values.end()) return std::nullopt;
    return it->second;
}

void QtUserDefaults::setText(const std::string& key, const std::string& value) {
    change(key, value);
}
