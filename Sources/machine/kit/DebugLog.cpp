// SPDX-License-Identifier: GPL-2.0-or-later
#include "DebugLog.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "SafeFile.hpp"

namespace {

std::string startMessage() {
    return "\n=== Pelmora Debug Log started (PID " + std::to_string(::getpid()) + ") ===";
}

std::string sharedStartPath() {
    if (const char* dir = std::getenv("PELMORA_DEBUG_LOG_DIR"); dir && *dir == '/') {
        SafeFile::makePrivateFolders(dir);
        return (std::filesystem::path(dir) / DebugLog::kFileName).string();
    }
    return std::string("/tmp/") + DebugLog::kFileName;
}

} // namespace

DebugLog& DebugLog::shared() {
    static DebugLog instance(DeferredStart{}, sharedStartPath());
    return instance;
}

DebugLog::DebugLog(std::string path, bool writeStartLine, std::uint64_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {
    if (writeStartLine) log(startMessage());
}

DebugLog::DebugLog(DeferredStart, std::string path) : path_(std::move(path)), startLinePending_(true) {}

std::string DebugLog::formatEntry(long long epochSeconds, std::string_view message) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string entry;
    entry.reserve(message.size() + 24);
    entry += '[';
    entry += stamp;
    entry += "] ";
    entry += message;
    entry += '\n';
    return entry;
}

void DebugLog::setTap(std::function<void(std::string_view)> tap) {
    std::lock_guard guard(lock_);
    tap_ = std::move(tap);
}

std::string DebugLog::path() {
    std::lock_guard guard(lock_);
    return path_;
}

void DebugLog::useFolder(const std::filesystem::path& folder) {
    SafeFile::makePrivateFolders(folder);
    std::lock_guard guard(lock_);
    path_ = (folder / kFileName).string();
    startLinePending_ = true;
}

void DebugLog::log(std::string_view message) {
    std::lock_guard guard(lock_);
    if (tap_) tap_(message);
    const long long now = static_cast<long long>(std::time(nullptr));
    std::string entry;
    if (startLinePending_) {
        startLinePending_ = false;
        entry = formatEntry(now, startMessage());
    }
    entry += formatEntry(now, message);
    writeLocked(entry);
}

void DebugLog::writeLocked(const std::string& entry) {
    // /tmp is shared: never follow a planted link, never wait on a FIFO (every thread that logs
    // would stop behind this lock), never write into a file that is not ours alone, and never
    // replace it. Where it can't be used the line goes to stderr instead.
    int fd = SafeFile::openForAppend(path_, true);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) + entry.size() > maxBytes_) {
            ::close(fd);
            fd = reopenFreshLocked();
        }
    }
    if (fd >= 0) {
        const bool written = SafeFile::writeAll(fd, entry);
        ::close(fd);
        if (written) return;
    }
    std::fwrite(entry.data(), 1, entry.size(), stderr);
}

int DebugLog::reopenFreshLocked() {
    // The full file becomes the older one; where that can't be (an older file of somebody
    // else's is in the way) the file starts afresh rather than grow without end.
    const std::string older = path_ + ".1";
    if (::rename(path_.c_str(), older.c_str()) == 0) return SafeFile::openForAppend(path_, true);
    const int fd = SafeFile::openForAppend(path_, true);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
