// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finds the resource bundle "Pelmora_Pelmora.bundle": next to the executable, then in the
// installed share folder. Looked up once per process.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ResourceBundle {

inline constexpr const char* kName = "Pelmora_Pelmora";

// The bundle folder, or none.
const std::optional<std::filesystem::path>& find();
// The bundle folder; without one the program stops with the documented message.
const std::filesystem::path& require();
// A file of the bundle, e.g. resource("cp437_8x16", "png"); none when the bundle or file is missing.
std::optional<std::filesystem::path> resource(const std::string& name, const std::string& ext);

// The candidates in search order (for tests and diagnostics).
std::vector<std::filesystem::path> candidates();

} // namespace ResourceBundle
