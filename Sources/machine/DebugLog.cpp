#include "DebugLog.hpp"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {
bool writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

void DebugLog::setTap(std::function<void(std::string_view)> tap) {
    std::lock_guard guard(lock_);
    tap_ = std::move(tap);
}

void DebugLog::log(std::string_view message) {
    std::lock_guard guard(lock_);
    if (tap_) tap_(message);
    const std::string entry = formatEntry(static_cast<long long>(std::time(nullptr)), message);
    // /tmp is shared: never follow a planted link, never write into someone else's file, and
    // never replace the file. Where it can't be used the line goes to stderr instead.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            if (writeAll(fd, entry)) {
                ::close(fd);
                return;
            }
        }
        ::close(fd);
    }
    std::fwrite(entry.data(), 1, entry.size(), stderr);
}
