// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How often the ghost writer starts each guest: the settings' levels and the choice rules,
// shared by the ghost writer, the configuration file and the settings' forecast. The guests
// themselves come from the entry table's rows (GuestDescriptor).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GuestDescriptor.hpp"

// A guest's level by its id; a guest without one is at its default level.
using GuestLevels = std::map<std::string, int>;

namespace AutoGuests {
inline constexpr std::array<const char*, 4> levelNames = {"Off", "Rare", "Normal", "Often"};
inline constexpr std::array<int, 4> weights = {0, 1, 2, 4};
inline constexpr std::array<int, 5> mixCommands = {20, 10, 5, 3, 2};

// Every guest of the roster at its default level.
GuestLevels defaultLevels(const GuestRoster& roster);
// The guest's level: its entry, else its default.
int level(const GuestLevels& levels, const GuestDescriptor& guest);
// The guest of a configuration key, in any case; none when no guest has it.
const GuestDescriptor* fromConfigKey(const GuestRoster& roster, std::string_view key);
const GuestDescriptor* fromId(const GuestRoster& roster, std::string_view id);
// "Off".."Often" in any case, or a decimal 0 to 3.
std::optional<int> levelFrom(std::string_view text);
// The weight of a guest's level; a level outside 0 to 3 counts as off.
int weight(const GuestLevels& levels, const GuestDescriptor& guest);

// The ghost's choice rules as plain functions, so the settings' forecast plays by the same ones.
using Guests = std::vector<const GuestDescriptor*>;
// The guests that take part: weight above 0, in roster order.
Guests eligible(const GuestRoster& roster, const GuestLevels& levels);
// Who may come next: everyone when fewer than two take part, else all but the last one.
Guests candidates(const Guests& eligible, std::optional<std::string_view> lastId);
// The candidate at `position` along the weights laid end to end: the first after whose weight
// the position is used up (position <= 0 left); the first candidate when none is. Empty: none.
const GuestDescriptor* pickAt(const Guests& candidates, const GuestLevels& levels, double position);
// DOS command lines in a cycle: the mix level's count varied by `factor` (0.75 to 1.25),
// rounded half away from zero, at least 2.
int dosCommandsFor(int mixLevel, double factor);
} // namespace AutoGuests
