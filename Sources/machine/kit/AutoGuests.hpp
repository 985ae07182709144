// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The guests the ghost writer starts and how often: the settings' levels and the choice rules,
// shared by the ghost writer, the configuration file and the settings' forecast.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AutoGuest { linux_, win95, c64, atari, ql };

namespace AutoGuests {
inline constexpr std::array<AutoGuest, 5> allCases = {AutoGuest::linux_, AutoGuest::win95, AutoGuest::c64,
                                                      AutoGuest::atari, AutoGuest::ql};
inline constexpr std::array<const char*, 4> levelNames = {"Off", "Rare", "Normal", "Often"};
inline constexpr std::array<int, 4> weights = {0, 1, 2, 4};
inline constexpr std::array<int, 5> mixCommands = {20, 10, 5, 3, 2};
std::string_view rawValue(AutoGuest g);
std::optional<AutoGuest> fromRawValue(std::string_view raw);
std::map<AutoGuest, int> defaultLevels();

// Shown under each guest in the settings.
std::string_view subtitle(AutoGuest g);
// "AutoLinux", "AutoWin95", "AutoC64", "AutoAtari", "AutoQL".
std::string_view configKey(AutoGuest g);
// The guest of a configuration key, in any case.
std::optional<AutoGuest> fromConfigKey(std::string_view key);
// "Off".."Often" in any case, or a decimal 0 to 3.
std::optional<int> levelFrom(std::string_view text);
// The weight of a guest's level; a guest without a level is off.
int weight(const std::map<AutoGuest, int>& levels, AutoGuest g);

// The ghost's choice rules as plain functions, so the settings' forecast plays by the same ones.
// The guests that take part: weight above 0, in guest order.
std::vector<AutoGuest> eligible(const std::map<AutoGuest, int>& levels);
// Who may come next: everyone when fewer than two take part, else all but the last one.
std::vector<AutoGuest> candidates(const std::vector<AutoGuest>& eligible, std::optional<AutoGuest> last);
// The candidate at `position` along the weights laid end to end: the first after whose weight
// the position is used up (position <= 0 left); the first candidate when none is. Empty: none.
std::optional<AutoGuest> pickAt(const std::vector<AutoGuest>& candidates,
                                const std::map<AutoGuest, int>& levels, double position);
// DOS command lines in a cycle: the mix level's count varied by `factor` (0.75 to 1.25),
// rounded half away from zero, at least 2.
int dosCommandsFor(int mixLevel, double factor);
} // namespace AutoGuests
