// SPDX-License-Identifier: GPL-2.0-or-later
#include "SafeFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SafeFile {

namespace {

// Opens, reads, replaces and cleans up files through POSIX calls, and reports failure by return
// value plus an optional text. Opened files are checked with fstat on the descriptor, so the
// answer concerns the very file that was opened, not whatever the path names a moment later.
// replaceWhole and removeStaleTemporaries depend on each other: they share a naming pattern and an
// flock that marks a save in progress. The `why` pointer may be null, in which case the text is
// dropped.
void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Reads errno when called, so no other call that may change errno can come between the failure and
// this one.
std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

int openForAppend(const std::filesystem::path& path, bool create, std::string* why) {
    // O_NOFOLLOW makes a link at the end of the path fail to open, and O_NONBLOCK makes a FIFO
    // without a reader fail at once instead of waiting for one.
    int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        say(why, errnoText("cannot open"));
        return -1;
    }
    struct stat st {};
    const char* refused = nullptr;
    if (::fstat(fd, &st) != 0)
        refused = "cannot look at it";
    else if (!S_ISREG(st.st_mode))
        refused = "not a regular file";
    else if (st.st_nlink != 1)
        refused = "a file with more than one link";
    else if (st.st_uid != ::geteuid())
        refused = "a file of another user";
    if (refused) {
        ::close(fd);
        say(why, refused);
        return -1;
    }
    return fd;
}

std::optional<std::string> readRegular(const std::filesystem::path& path, std::size_t maxBytes,
                                       std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT gives an empty text, which lets the caller tell a file that is not there from one
        // that failed to open.
        say(why, errno == ENOENT ? std::string() : errnoText("cannot open"));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) != 0) {
        say(why, errnoText("cannot look at it"));
    } else if (!S_ISREG(st.st_mode)) {
        say(why, "not a regular file");
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        say(why, "larger than " + std::to_string(maxBytes) + " bytes");
    } else {
        std::string out;
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        bool ok = true;
        // The size may change under us: read until the end, but never past the limit.
        for (;;) {
            // The buffer may grow to one byte past the limit, and that extra byte is what proves
            // the file too large. With maxBytes 10000 and a reported size of 3000, it grows to
            // 7096 and then 10001; reaching 10001 bytes means refusal, while an end at 3000 trims
            // the buffer back.
            if (done == out.size()) {
                if (out.size() >= maxBytes + 1) break;
                out.resize(std::min(out.size() + 4096, maxBytes + 1));
            }
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                say(why, errnoText("cannot read"));
                ok = false;
                break;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (ok && done > maxBytes) {
            say(why, "larger than " + std::to_string(maxBytes) + " bytes");
        } else if (ok) {
            out.resize(done);
            text = std::move(out);
        }
    }
    ::close(fd);
    return text;
}

// A write may take only part of the data: if 60 of 100 bytes go out, the next round offers the
// other 40. A result of 0 counts as failure, since retrying it could loop forever. Empty data
// succeeds without a write.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool replaceWhole(const std::filesystem::path& path, std::string_view data, unsigned mode, std::string* why) {
    const std::filesystem::path folder = path.parent_path();
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // For settings.cfg the pattern is .settings.cfg.XXXXXX; removeStaleTemporaries relies on this
    // form, so change both together.
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (why) *why = "cannot write in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // Cleared so that a write that stops without setting errno is reported as EIO below, not as
    // some older error.
    errno = 0;
    // Held until the rename: a save in progress is not stale.
    const bool written = ::flock(fd, LOCK_EX) == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 &&
                         writeAll(fd, data) && ::fsync(fd) == 0;
    const bool renamed = written && ::rename(temporary.c_str(), path.c_str()) == 0;
    // Saved before unlink and close, which may overwrite errno.
    const int error = errno ? errno : EIO;
    if (!renamed) ::unlink(temporary.c_str());
    ::close(fd);
    if (!renamed) {
        if (why) *why = "cannot write " + path.string() + ": " + std::strerror(error);
        return false;
    }
    // The rename itself survives a crash only once the folder is on disk too.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Uses lstat, so a link at `path` answers false whatever its target's mode. Mode 0444 answers true
// and 0644 false.
bool isReadOnly(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

int removeStaleTemporaries(const std::filesystem::path& folder, const std::string& fileName) {
    // replaceWhole's names: "." + the file's name + "." + six characters of mkstemp.
    const std::string prefix = "." + fileName + ".";
    std::error_code ec;
    int removed = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For settings.cfg the prefix has 14 characters, so only names of exactly 20 that start
        // with it go on to the checks below.
        if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // The lock attempt does not wait: while replaceWhole holds its lock the attempt fails and
        // the file stays. The lock belongs to the open file, not the process, so a save in another
        // thread of this program is respected as well.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool makePrivateFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    // Climbs from `folder` until something exists, collecting what is missing deepest first; the
    // loop below walks the list backwards so that each parent is made before its child. The root
    // is its own parent, hence the extra stop.
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // mkdir's mode passes through the umask, which may take the owner's own bits away.
        if (::mkdir(it->c_str(), 0700) == 0)
            ::chmod(it->c_str(), 0700);
        else if (errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isPrivateFolder(const std::filesystem::path& folder, std::string* why) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        say(why, errnoText("cannot look at it"));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        say(why, "not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        say(why, "a folder of another user");
        return false;
    }
    // Mode 0755 passes and 0775 does not. A shared folder with the sticky bit, such as one of mode
    // 1777, is refused too.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        say(why, "others may write into it");
        return false;
    }
    return true;
}

} // namespace SafeFile
