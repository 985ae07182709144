// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// For tests that run the real show guard: a scratch folder, and surroundings in which the guard
// can touch nothing of the desktop's.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        char name[] = "/tmp/pelmora-guard-test-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

// The guard's surroundings while a test runs: no session bus, no system bus, no display, no
// locker commands, and its debug log in the scratch folder, so nothing of the desktop's is touched.
class GuardEnvironment {
  public:
    explicit GuardEnvironment(const std::filesystem::path& scratch) {
        const std::string nowhere = "unix:path=" + (scratch / "no-bus").string();
        std::filesystem::create_directory(scratch / "bin");
        set("DBUS_SESSION_BUS_ADDRESS", nowhere);
        set("DBUS_SYSTEM_BUS_ADDRESS", nowhere);
        set("PATH", (scratch / "bin").string());
        set("PELMORA_DEBUG_LOG_DIR", (scratch / "log").string());
        set("DISPLAY", std::nullopt);
        set("WAYLAND_DISPLAY", std::nullopt);
    }
    ~GuardEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    GuardEnvironment(const GuardEnvironment&) = delete;
    GuardEnvironment& operator=(const GuardEnvironment&) = delete;

  private:
    void set(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
