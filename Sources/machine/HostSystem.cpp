// SPDX-License-Identifier: GPL-2.0-or-later
#include "HostSystem.hpp"

#include <sys/utsname.h>

#include "SafeFile.hpp"

namespace HostSystem {

namespace {

constexpr std::size_t kMaxRead = 64 * 1024;

// A failed read gives empty text, which holds no name, so description() goes on to its next
// source.
std::string readSmallFile(const char* path) {
    return SafeFile::readRegular(path, kMaxRead).value_or(std::string());
}

// One value in os-release's shell-like syntax: quotes removed, backslash escapes undone.
std::string unquote(std::string_view v) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        // Inside quotes the other kind of quote is plain text: "it's" gives it's.
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        } else if (c == '\\' && quote != '\'' && i + 1 < v.size()) {
            // Takes the next character as it stands, so \" doesn't close the quote. Inside single
            // quotes, or as the last character, a backslash is kept.
            out += v[++i];
        } else if (quote == 0 && (c == ' ' || c == '\t' || c == '#')) {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// Works on bytes. The cast matters where char is signed: UTF-8 bytes above 127 would be negative
// and be dropped as controls.
std::string withoutControls(std::string_view s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
    return out;
}

} // namespace

std::string prettyName(std::string_view osRelease) {
    std::string found;
    while (!osRelease.empty()) {
        const auto nl = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, nl);
        osRelease = nl == std::string_view::npos ? std::string_view() : osRelease.substr(nl + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        constexpr std::string_view key = "PRETTY_NAME=";
        // No break here: the last assignment wins, even when it is empty.
        if (line.substr(0, key.size()) == key) found = unquote(line.substr(key.size()));
    }
    return withoutControls(found);
}

std::string description() {
    std::string name = prettyName(readSmallFile("/etc/os-release"));
    if (name.empty()) name = prettyName(readSmallFile("/usr/lib/os-release"));
    if (name.empty()) name = "Linux";
    utsname u{};
    // If uname fails, the name goes out without a release.
    if (::uname(&u) == 0) {
        const std::string release = withoutControls(u.release);
        if (!release.empty()) name += " " + release;
    }
    return name;
}

} // namespace HostSystem
