// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one diagnostic log: plain English lines with a UTC time stamp, from any thread. It keeps
// to a few megabytes: a full file becomes "<file>.1" (replacing the older one) and a new file
// starts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class DebugLog {
  public:
    static constexpr const char* kFileName = "Pelmora_debug.log";
    static constexpr std::uint64_t kDefaultMaxBytes = 4u << 20;

    // The shared log writes /tmp/Pelmora_debug.log, or "Pelmora_debug.log" in the folder that
    // $PELMORA_DEBUG_LOG_DIR names; the process's start line opens its first entry.
    static DebugLog& shared();

    // A log of its own at `path` (tests), keeping each file below `maxBytes`.
    explicit DebugLog(std::string path, bool writeStartLine = true,
                      std::uint64_t maxBytes = kDefaultMaxBytes);

    void log(std::string_view message);
    // Every later message is also handed to `tap` (tests read what they caused; empty ends it).
    void setTap(std::function<void(std::string_view)> tap);
    std::string path();
    // From now on the log is "Pelmora_debug.log" in `folder` (made 0700 when missing), which
    // starts with the process's start line. Test processes and the headless driver keep their
    // log apart from the shared one this way.
    void useFolder(const std::filesystem::path& folder);

    // "[2026-12-20T01:52:00Z] message\n" for the given seconds since the epoch.
    static std::string formatEntry(long long epochSeconds, std::string_view message);

  private:
    struct DeferredStart {};
    DebugLog(DeferredStart, std::string path);
    void writeLocked(const std::string& entry);
    int reopenFreshLocked();

    std::string path_;
    std::uint64_t maxBytes_ = kDefaultMaxBytes;
    bool startLinePending_ = false;
    std::mutex lock_;
    std::function<void(std::string_view)> tap_;
};

inline void debugLog(std::string_view message) {
    DebugLog::shared().log(message);
}
