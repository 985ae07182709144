// SPDX-License-Identifier: GPL-2.0-or-later
#include "VornFilesystem.hpp"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "Cp437.hpp"
#include "DebugLog.hpp"
#include "DriveContents.hpp"
#include "ResourceBundle.hpp"
#include "SafeFile.hpp"
#include "Text.hpp"

namespace {

// TYPE shows the bundle's read-me; a file far beyond a page or two is not ours.
constexpr std::size_t kMaxReadmeBytes = 1 << 20;

// Keeps a simulated drive in two maps keyed by normalised path, one of entries and one of
// subdirectory names, filled from the DriveContents tables. Deleting does not remove an entry: it
// records the full upper-case path in a bounded list, and listings are filtered through that list.
// A directory path therefore goes through normalizePath and withSeparator both when a deletion is
// recorded and when it is looked up, so that the two spellings agree. The readme's entry takes its
// size, date and time from the host's file when the drive is filled, while its text is read anew
// for each request.
std::string padRight(std::string s, std::size_t width) {
    if (s.size() > width) s.resize(width);
    s.append(width - s.size(), ' ');
    return s;
}

// The directory part of an entry's full path.
std::string withSeparator(const std::string& dir) {
    return Text::endsWith(dir, "\\") ? dir : dir + "\\";
}

// UTF-8 text to screen bytes by glyph; line ends and other control characters stay as they
// are, which the glyph table alone would turn into question marks.
std::string readmeToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t start = 0;
    // Runs one step past the end, so that the last run of printable bytes is converted like the
    // earlier ones. For "AB\nC" it converts "AB", copies the line end, and converts "C" at i == 4.
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
        const bool end = i == utf8.size();
        const unsigned char c = end ? 0 : static_cast<unsigned char>(utf8[i]);
        // The bytes of a multi-byte UTF-8 character are all 128 or more, so they stay inside one
        // run and no character is split between two conversions.
        if (!end && c >= 32 && c != 127) continue;
        if (i > start) out += Cp437::fromUnicodeGlyphs(utf8.substr(start, i - start));
        if (!end) out += static_cast<char>(c);
        start = i + 1;
    }
    return out;
}

} // namespace

std::string VornFile::fullName() const {
    return ext.empty() ? name : name + "." + ext;
}

std::string VornFile::dirName() const {
    return padRight(name, 8) + " " + padRight(ext, 3);
}

std::string VornFile::dirSize() const {
    if (isDir) return padRight("<DIR>", 14);
    std::string n = formatNumber(size);
    // A number wider than the column stays whole. Without the test the unsigned subtraction would
    // wrap to a huge count.
    if (n.size() < 14) n.insert(0, 14 - n.size(), ' ');
    return n;
}

std::string formatNumber(std::int64_t n) {
    // The magnitude as unsigned, so the most negative value keeps all its digits.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: in 1234567 before i = 1
        // (six left) and i = 4 (three left). The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

VornFilesystem::VornFilesystem()
    : VornFilesystem([] {
          // Being static, the lookup runs once per process; later drives get a copy of the same
          // path or the same absence.
          static const std::optional<std::filesystem::path> location =
              ResourceBundle::resource("readme", "txt");
          return location;
      }()) {}

// readme_ has to be set before the body runs, because buildFilesystem asks for the readme's size,
// date and time.
VornFilesystem::VornFilesystem(std::optional<std::filesystem::path> readme) : readme_(std::move(readme)) {
    buildFilesystem();
}

void VornFilesystem::reset() {
    deletedFiles_.clear();
    volumeLabel = "MS-DOS";
    // buildFilesystem only assigns the paths in its table, so a listing that copyFile made for
    // some other path would survive without this.
    directories_.clear();
    subdirectories_.clear();
    buildFilesystem();
}

std::vector<VornFile> VornFilesystem::getFiles(const std::string& path,
                                               const std::optional<std::string>& pattern) const {
    const std::string key = normalizePath(path);
    const auto it = directories_.find(key);
    if (it == directories_.end()) return {};
    const std::string dir = withSeparator(key);
    const bool all = !pattern || *pattern == "*.*" || *pattern == "*";
    const std::string wanted = pattern ? Text::asciiUpper(*pattern) : std::string();
    std::vector<VornFile> out;
    for (const VornFile& f : it->second) {
        // Spelled exactly as recordDeleted gets it from deleteFiles. A name without extension has
        // no dot here, unlike in the wildcard test below.
        const std::string full = dir + Text::asciiUpper(f.fullName());
        if (std::find(deletedFiles_.begin(), deletedFiles_.end(), full) != deletedFiles_.end()) continue;
        // The dot is always there, so a name without extension is matched as "NAME.".
        if (all || matchWildcard(wanted, Text::asciiUpper(f.name + "." + f.ext))) out.push_back(f);
    }
    return out;
}

// An unknown path and a directory without subdirectories both give an empty list; dirExists tells
// them apart. Deletions are not consulted.
std::vector<std::string> VornFilesystem::getSubdirs(const std::string& path) const {
    const auto it = subdirectories_.find(normalizePath(path));
    return it == subdirectories_.end() ? std::vector<std::string>{} : it->second;
}

bool VornFilesystem::dirExists(const std::string& path) const {
    return directories_.count(normalizePath(path)) > 0;
}

bool VornFilesystem::fileExists(const std::string& path, const std::string& filename) const {
    const std::string wanted = Text::asciiUpper(filename);
    for (const VornFile& f : getFiles(path))
        if (Text::asciiUpper(f.fullName()) == wanted) return true;
    return false;
}

// A path that is already listed keeps its place in the queue. Past maxDeletes the oldest path is
// dropped and its entry becomes visible again: with the limit at 200, the 201st different path
// brings back the first.
void VornFilesystem::recordDeleted(const std::string& fullPath) {
    if (std::find(deletedFiles_.begin(), deletedFiles_.end(), fullPath) != deletedFiles_.end()) return;
    deletedFiles_.push_back(fullPath);
    if (deletedFiles_.size() > maxDeletes) deletedFiles_.pop_front();
}

void VornFilesystem::deleteFile(const std::string& path, const std::string& filename) {
    recordDeleted(withSeparator(normalizePath(path)) + Text::asciiUpper(filename));
}

int VornFilesystem::deleteFiles(const std::string& path, const std::string& pattern) {
    const std::string dir = withSeparator(normalizePath(path));
    int count = 0;
    // getFiles returns copies, so recording deletions does not disturb the walk, and entries that
    // are already hidden are not counted again.
    for (const VornFile& f : getFiles(path, pattern)) {
        if (f.isDir) continue;
        recordDeleted(dir + Text::asciiUpper(f.fullName()));
        ++count;
    }
    return count;
}

VornFileCount VornFilesystem::countFiles(const std::string& path, const std::string& pattern) const {
    VornFileCount out;
    // The list is a temporary of this call, so its entries can be moved out instead of copied.
    for (VornFile& f : getFiles(path, pattern))
        if (!f.isDir) out.files.push_back(std::move(f));
    out.count = static_cast<int>(out.files.size());
    return out;
}

void VornFilesystem::copyFile(const VornFile& file, const std::string& toPath) {
    const std::string key = normalizePath(toPath);
    // The subscript creates an empty listing for an unknown path, so dirExists is true for it from
    // here on; getSubdirs learns nothing of it.
    auto& listing = directories_[key];
    const std::string name = Text::asciiUpper(file.fullName());
    // Deleted entries are still in the listing and count as present. Copying onto a deleted name
    // thus keeps the old entry, with its old size and date, and only lifts the deletion below.
    const bool present = std::any_of(listing.begin(), listing.end(), [&](const VornFile& f) {
        return Text::asciiUpper(f.fullName()) == name;
    });
    if (!present) listing.push_back(file);
    const std::string full = withSeparator(key) + name;
    deletedFiles_.erase(std::remove(deletedFiles_.begin(), deletedFiles_.end(), full), deletedFiles_.end());
}

// Neither the listings nor the deletions are looked at. The readme is tested first, then the
// built-in texts in table order, and the first name that fits wins.
std::optional<std::string> VornFilesystem::getFileContent(const std::string& filename) const {
    const std::string name = Text::asciiUpper(filename);
    if (Text::endsWith(name, "README.TXT")) return readmeContent();
    for (const auto& t : DriveContents::builtinTexts())
        if (Text::endsWith(name, t.name)) return t.text;
    return std::nullopt;
}

bool VornFilesystem::matchWildcard(std::string_view p, std::string_view s) {
    // Iterative, remembering only the last star: a later star always covers what an earlier
    // one could, so backtracking to it alone gives the anchored match in O(|p| * |s|).
    std::size_t i = 0, j = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (j < s.size()) {
        if (i < p.size() && p[i] == '*') {
            star = i++;
            resume = j;
        } else if (i < p.size() && (p[i] == '?' || p[i] == s[j])) {
            ++i;
            ++j;
        } else if (star != std::string_view::npos) {
            // Lets the last star swallow one more character and tries again behind it. With "*AB"
            // against "AAB", B fails on the second A, so the star takes the first A and the rest
            // matches from index 1.
            i = star + 1;
            j = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up. Stars left in the pattern can match nothing, but a "?" or a letter left
    // over means no match.
    while (i < p.size() && p[i] == '*')
        ++i;
    return i == p.size();
}

std::string VornFilesystem::normalizePath(std::string_view path) {
    std::string s = Text::asciiUpper(path);
    std::replace(s.begin(), s.end(), '/', '\\');
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!(c == '\\' && !out.empty() && out.back() == '\\')) out += c;
    if (out == "C:") out = "C:\\";
    // The root is three characters long and keeps its backslash, so "C:" and "C:\" share one key.
    // Elsewhere the trailing one goes: "c:/games//" becomes "C:\GAMES\" and then "C:\GAMES".
    if (out.size() > 3 && out.back() == '\\') out.pop_back();
    return out;
}

std::string VornFilesystem::timeText(int hour, int minute) {
    // Hours 0 and 12 both read 12; the letter is chosen from the 24-hour value, so 13 gives " 1"
    // with p.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%2d:%02d%c", h12, minute, hour < 12 ? 'a' : 'p');
    return buf;
}

std::string VornFilesystem::dateText(int month, int day, int year) {
    char buf[40];
    // The remainder of a negative number is negative in C++. Adding 100 and reducing again keeps
    // the year in 0 to 99: -1 gives 99.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", month % 100, day % 100, ((year % 100) + 100) % 100);
    return buf;
}

// The time is in the host's local zone. Without a path, a readable file status or a convertible
// time there is none, and readmeDate and readmeTime use their fixed texts.
std::optional<std::tm> VornFilesystem::readmeModified() const {
    if (!readme_) return std::nullopt;
    struct stat st {};
    if (::stat(readme_->c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    if (!localtime_r(&st.st_mtime, &local)) return std::nullopt;
    return local;
}

std::int64_t VornFilesystem::readmeSize() const {
    if (!readme_) return 0;
    std::error_code ec;
    // The overload with an error code does not throw for a missing file; the size is then shown as
    // 0.
    const auto size = std::filesystem::file_size(*readme_, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

std::string VornFilesystem::readmeDate() const {
    const auto t = readmeModified();
    // tm counts months from 0 and years from 1900, hence the two additions.
    return t ? dateText(t->tm_mon + 1, t->tm_mday, t->tm_year + 1900) : "04-22-26";
}

std::string VornFilesystem::readmeTime() const {
    const auto t = readmeModified();
    return t ? timeText(t->tm_hour, t->tm_min) : " 1:00p";
}

std::optional<std::string> VornFilesystem::readmeContent() const {
    if (!readme_) return std::nullopt;
    std::string why;
    const auto text = SafeFile::readRegular(*readme_, kMaxReadmeBytes, &why);
    if (!text) {
        debugLog("Drive: " + readme_->string() + " not read (" + (why.empty() ? "no such file" : why) + ")");
        return std::nullopt;
    }
    return readmeToCp437(*text);
}

void VornFilesystem::buildFilesystem() {
    for (const auto& d : DriveContents::directories()) {
        // A copy, because the shared table has to keep its kFromReadme mark for the next reset.
        // That mark in the size field picks the entry whose figures come from the host's file.
        std::vector<VornFile> entries = d.entries;
        for (VornFile& f : entries)
            if (f.size == DriveContents::kFromReadme)
                f = {f.name, f.ext, readmeSize(), readmeDate(), readmeTime(), false};
        directories_[d.path] = std::move(entries);
        subdirectories_[d.path] = d.subdirectories;
    }
}
