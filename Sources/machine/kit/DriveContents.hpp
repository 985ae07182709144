// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What is on drive C: when the drive is built: 13 directories, 176 entries, and the fixed
// texts that TYPE shows for a few system and log files.
#include <cstdint>
#include <string>
#include <vector>

#include "VornFilesystem.hpp"

namespace DriveContents {

// The size of an entry that takes its size, date and time from the readme resource.
inline constexpr std::int64_t kFromReadme = -1;

struct Directory {
    std::string path;                        // normalised key
    std::vector<std::string> subdirectories; // in TREE order
    std::vector<VornFile> entries;           // in listing order, "." and ".." first
};

struct BuiltinText {
    std::string name; // matched against the end of the typed name
    std::string text; // lines separated by LF, no final LF
};

// In the order the drive is filled.
const std::vector<Directory>& directories();
// In the order TYPE tests the names (README.TXT, tested first, is not among them).
const std::vector<BuiltinText>& builtinTexts();

} // namespace DriveContents
