// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxFilesystem.hpp"

#include <algorithm>

namespace {

// Turns a table row into the entry the commands see. The kind sets the type flags and the
// permission text together, so the colour of a name and its ls -l line agree.
UnixFile makeFile(const LinuxFilesystemData::Row& row, const std::string& path) {
    UnixFile f;
    f.name = row.name;
    f.size = row.size;
    switch (row.kind) {
    case UnixKind::directory:
        f.isDir = true;
        f.permissions = "drwxr-xr-x";
        break;
    case UnixKind::executable:
        f.isExec = true;
        f.permissions = "-rwxr-xr-x";
        break;
    case UnixKind::file:
        f.permissions = "-rw-r--r--";
        break;
    case UnixKind::privateFile:
        f.permissions = "-rw-------";
        break;
    }
    // The text is copied in now, by full path, so cat and grep later need only the entry.
    // Directories keep an empty optional.
    if (!f.isDir) f.content = LinuxFilesystemData::content(path);
    return f;
}

std::string childPath(std::string_view dir, std::string_view name) {
    std::string p(dir);
    // Without this test a child of the root would become "//bin" and match no text key.
    if (p != "/") p += '/';
    p += name;
    return p;
}

// The entries of `dir` from the tables, base or additions.
std::vector<UnixFile> entriesOf(std::string_view dir, bool additions) {
    std::vector<UnixFile> list;
    for (const auto& row : LinuxFilesystemData::rows())
        if (row.addition == additions && dir == row.dir)
            list.push_back(makeFile(row, childPath(dir, row.name)));
    return list;
}

} // namespace

UnixFs buildUnixFilesystem() {
    UnixFs fs;
    // The base lists must exist before the additions run, because the appending steps skip a key
    // that is missing.
    for (const char* key : LinuxFilesystemData::baseKeys())
        fs[key] = entriesOf(key, false);
    debianFilesystemAdditions(fs);
    return fs;
}

void debianFilesystemAdditions(UnixFs& fs) {
    for (const auto& step : LinuxFilesystemData::additionSteps()) {
        std::vector<UnixFile> added = entriesOf(step.key, true);
        if (step.replaceList) {
            // Creates the key when it is absent, which is how "/etc/apt" gets its listing.
            fs[step.key] = std::move(added);
            continue;
        }
        auto it = fs.find(step.key);
        if (it == fs.end()) continue;
        auto& list = it->second;
        // Erasing comes before appending, so a name that is both removed and added ends up in the
        // list once, as the added entry.
        std::erase_if(list, [&](const UnixFile& f) {
            return std::any_of(step.remove.begin(), step.remove.end(),
                               [&](const char* name) { return f.name == name; });
        });
        list.insert(list.end(), added.begin(), added.end());
    }
}

std::string normalizePath(std::string_view path) {
    std::vector<std::string_view> stack;
    std::size_t i = 0;
    // The test includes i == size, so an empty path or a trailing slash yields one last empty
    // piece, which is dropped. "/a/./b/../c" becomes "/a/c".
    while (i <= path.size()) {
        const std::size_t slash = std::min(path.find('/', i), path.size());
        const std::string_view piece = path.substr(i, slash - i);
        i = slash + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // With nothing left to drop, ".." is ignored, which keeps the path at the root.
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        stack.push_back(piece);
    }
    std::string out;
    for (std::string_view piece : stack) {
        out += '/';
        out += piece;
    }
    return out.empty() ? "/" : out;
}

std::string resolveUnixPath(std::string_view path, std::string_view currentDir) {
    if (!path.empty() && path.front() == '/') return normalizePath(path);
    if (path == "..") {
        const std::size_t slash = currentDir.rfind('/');
        if (slash == std::string_view::npos || slash == 0) return "/";
        return std::string(currentDir.substr(0, slash));
    }
    if (path == "." || path == "./") return std::string(currentDir);
    // From "/" this gives "//etc", and normalizePath drops the empty piece. An empty path comes
    // back as the current directory.
    std::string joined(currentDir);
    joined += '/';
    joined += path;
    return normalizePath(joined);
}

const UnixFile* findUnixEntry(const UnixFs& fs, std::string_view absolutePath) {
    const std::size_t slash = absolutePath.rfind('/');
    // The path must be normalized: a trailing slash leaves no name to look for. "/etc/hosts"
    // splits into parent "/etc" and name "hosts".
    if (slash == std::string_view::npos || slash + 1 == absolutePath.size()) return nullptr;
    const std::string parent = slash == 0 ? "/" : std::string(absolutePath.substr(0, slash));
    const std::string_view name = absolutePath.substr(slash + 1);
    auto it = fs.find(parent);
    if (it == fs.end()) return nullptr;
    // The result points into the map's own vector, so it is valid only while that list is
    // unchanged. The first entry with the name wins.
    for (const UnixFile& f : it->second)
        if (f.name == name) return &f;
    return nullptr;
}
