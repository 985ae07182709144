// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Opening our own files where somebody else may have left something in the way: a link, a
// FIFO, a folder, a file of another user. Nothing here blocks on a FIFO or throws.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace SafeFile {

// Opens `path` for appending without following a link at its end and without blocking, and
// keeps it only when it is a regular file with one link, owned by this user. With `create`
// a missing file is made (mode 0600). Answers the descriptor, or -1 (`why` says why).
int openForAppend(const std::filesystem::path& path, bool create, std::string* why = nullptr);

// The whole contents of the regular file at `path` (links followed), at most `maxBytes`.
// None when it is missing, not a regular file, larger, or cannot be read; `why` says why,
// and stays empty when there is simply no file.
std::optional<std::string> readRegular(const std::filesystem::path& path, std::size_t maxBytes,
                                       std::string* why = nullptr);

// Writes all of `data` to `fd`, going on after interruptions; false on any error.
bool writeAll(int fd, std::string_view data);

// Replaces the file at `path` with `data` (mode `mode`) in one step: written to a temporary
// file beside it, synced, then renamed over it, so a reader sees the old file or the new one
// and nothing is ever written through a link at `path`. The temporary file is held locked
// until the rename, so removeStaleTemporaries never takes it. False (`why` says why) leaves
// the old file as it was.
bool replaceWhole(const std::filesystem::path& path, std::string_view data, unsigned mode,
                  std::string* why = nullptr);

// A file the user made read-only (its owner may not write it) stays as it is: no save
// replaces it. False when nothing is at `path`.
bool isReadOnly(const std::filesystem::path& path);

// Removes the temporary files replaceWhole leaves beside `fileName` in `folder` when it is
// killed before its rename: regular files of this user that nobody holds locked (a save in
// progress holds its own). Answers how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder, const std::string& fileName);

// Makes `folder` and every missing folder above it with mode 0700, whatever the umask.
// Folders that exist are left as they are. False when `folder` is not a folder afterwards.
bool makePrivateFolders(const std::filesystem::path& folder);

// Whether `folder` (links followed) is a folder of this user that nobody else may write
// into: only then may files of ours be made, read or replaced in it.
bool isPrivateFolder(const std::filesystem::path& folder, std::string* why = nullptr);

} // namespace SafeFile
