#include "DebugLog.hpp"

#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "SafeFile.hpp"

DebugLog& DebugLog::shared() {
    static DebugLog instance("/tmp/Pelmora_debug.log");
    return instance;
}

DebugLog::DebugLog(std::string path, bool writeStartLine) : path_(std::move(path)) {
    if (writeStartLine) log("\n=== Pelmora Debug Log started (PID " + std::to_string(::getpid()) + ") ===");
}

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

void DebugLog::log(std::string_view message) {
    std::lock_guard guard(lock_);
    if (tap_) tap_(message);
    const std::string entry = formatEntry(static_cast<long long>(std::time(nullptr)), message);
    // /tmp is shared: never follow a planted link, never wait on a FIFO (every thread that logs
    // would stop behind this lock), never write into a file that is not ours alone, and never
    // replace it. Where it can't be used the line goes to stderr instead.
    if (const int fd = SafeFile::openForAppend(path_, true); fd >= 0) {
        const bool written = SafeFile::writeAll(fd, entry);
        ::close(fd);
        if (written) return;
    }
    std::fwrite(entry.data(), 1, entry.size(), stderr);
}
