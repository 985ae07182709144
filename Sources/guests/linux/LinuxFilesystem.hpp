// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The Linux guest's in-memory files: a map from absolute directory path to the entries of that
// directory, built afresh at every boot and never changed afterwards. Nothing here touches the
// host's files; every path is a key of this map or nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class UnixKind { directory, executable, file, privateFile };

struct UnixFile {
    std::string name;
    bool isDir = false;
    bool isExec = false;
    std::int64_t size = 0;              // what ls -l shows, unrelated to content
    std::string permissions;            // ten characters
    std::optional<std::string> content; // what cat shows and grep searches
    bool operator==(const UnixFile&) const = default;
};

using UnixFs = std::map<std::string, std::vector<UnixFile>>;

// The settings of the server's network and the distribution's hosts, the same in every command.
namespace LinuxNet {
inline constexpr const char* publicAddress = "198.51.100.123";
inline constexpr const char* gateway = "198.51.100.1";
inline constexpr const char* broadcast = "198.51.100.255";
inline constexpr const char* network = "198.51.100.0";
inline constexpr const char* publicIPv6 = "2001:db8:0:1::1";
inline constexpr const char* mirror = "deb.example.invalid";
inline constexpr const char* securityMirror = "security.example.invalid";
inline constexpr const char* kernelTeam = "debian-kernel@lists.example.invalid";
} // namespace LinuxNet

// A fresh map: the base tree, then the Debian additions.
UnixFs buildUnixFilesystem();
// Adds what makes the base tree a Debian 12 server; a step on a missing key does nothing.
void debianFilesystemAdditions(UnixFs& fs);

// "/" followed by the path's pieces with "." dropped and ".." applied; never above the root.
std::string normalizePath(std::string_view path);
// The absolute path a typed path names from `currentDir`; whether it exists is not asked.
std::string resolveUnixPath(std::string_view path, std::string_view currentDir);
// The entry an absolute path names in its parent's list, or none ("/" names none).
const UnixFile* findUnixEntry(const UnixFs& fs, std::string_view absolutePath);

// The tables the tree is built from (LinuxFilesystemData.cpp).
namespace LinuxFilesystemData {
struct Row {
    const char* dir;
    const char* name;
    UnixKind kind;
    std::int64_t size;
    bool addition; // supplied by debianFilesystemAdditions
};
struct Step {
    const char* key;
    bool replaceList; // set the list, else append to an existing one
    std::vector<const char*> remove;
};
const std::vector<Row>& rows();
// Keys of the base tree, empty directories included.
const std::vector<const char*>& baseKeys();
const std::vector<Step>& additionSteps();
// The text of a file, by absolute path; none for most files.
std::optional<std::string> content(std::string_view path);
} // namespace LinuxFilesystemData
