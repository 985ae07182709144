#pragma once
// The one diagnostic log: plain English lines with a UTC time stamp, from any thread.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class DebugLog {
public:
    static DebugLog& shared();

    // A log of its own at `path` (tests); the shared one writes /tmp/Pelmora_debug.log.
    explicit DebugLog(std::string path, bool writeStartLine = true);

    void log(std::string_view message);
    // Every later message is also handed to `tap` (tests read what they caused; empty ends it).
    void setTap(std::function<void(std::string_view)> tap);
    const std::string& path() const { return path_; }

    // "[2026-12-20T01:52:00Z] message\n" for the given seconds since the epoch.
    static std::string formatEntry(long long epochSeconds, std::string_view message);

private:
    std::string path_;
    std::mutex lock_;
    std::function<void(std::string_view)> tap_;
};

inline void debugLog(std::string_view message) { DebugLog::shared().log(message); }
