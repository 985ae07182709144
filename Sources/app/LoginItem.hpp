// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Starting at login: an entry in the desktop's autostart folder
// (${XDG_CONFIG_HOME:-~/.config}/autostart/pelmora.desktop) that runs this program. The entry's
// presence is the setting; nothing else remembers it.
#include <filesystem>
#include <string>

namespace LoginItem {

// Where the entry lives for this user.
std::filesystem::path entryPath();

// The program running now, as the entry should start it.
std::filesystem::path runningProgram();

// The program path as an Exec value: quoted where it must be, with the escapes of a desktop
// entry's quoted argument and of its string value.
std::string execValue(const std::filesystem::path& program);

// The whole entry that starts `program`.
std::string entryText(const std::filesystem::path& program);

// The entry exists and the desktop is not told to skip it.
bool enabled(const std::filesystem::path& entry);

// Writes the entry in one step (never half a file); false with `why` when it could not.
bool enable(const std::filesystem::path& entry, const std::filesystem::path& program, std::string* why);

// Removes the entry; a missing one is fine.
bool disable(const std::filesystem::path& entry, std::string* why);

} // namespace LoginItem
