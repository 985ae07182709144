// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The Log page's reading of the command log: the newest part of the file, decoded leniently, and
// its deletion. The page never writes the log.
#include <cstddef>
#include <string>

namespace CommandLogPage {

inline constexpr const char* kEmptyText = "(log file is empty or does not exist)";
// More than this and only the newest lines are shown, from a line start.
inline constexpr std::size_t kShownBytes = 512 * 1024;
inline constexpr const char* kOlderLinesNote = "(older entries are not shown)\n";

struct Reading {
    std::string text; // UTF-8, ready to show
    bool shortened = false;
};

// A missing, unreadable or non-regular file (a FIFO must not stall the window) reads as empty,
// and empty shows kEmptyText. Invalid UTF-8 becomes U+FFFD.
Reading read(const std::string& path, std::size_t shownBytes = kShownBytes);
// Deletes the file; a missing one is fine. Never follows into a folder.
void clear(const std::string& path);
// `path` with the home folder written as "~".
std::string abbreviateHome(const std::string& path, const std::string& home);
// Lenient UTF-8: every malformed sequence becomes one U+FFFD.
std::string decodeLossy(const std::string& bytes);

} // namespace CommandLogPage
