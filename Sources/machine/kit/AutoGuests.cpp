// SPDX-License-Identifier: GPL-2.0-or-later
#include "AutoGuests.hpp"

#include <algorithm>
#include <cmath>

#include "Text.hpp"

namespace AutoGuests {

// Turns guest levels into a weighted choice. eligible drops guests of weight 0, candidates holds
// back the one that ran last, and pickAt walks the remaining weights to a position the caller
// supplies, so equal inputs give the same guest. The guest pointers handed out point into the
// roster, which must outlive them.
GuestLevels defaultLevels(const GuestRoster& roster) {
    GuestLevels levels;
    for (const GuestDescriptor& g : roster)
        levels[g.id] = g.ghost.defaultLevel;
    return levels;
}

int level(const GuestLevels& levels, const GuestDescriptor& guest) {
    const auto it = levels.find(guest.id);
    return it == levels.end() ? guest.ghost.defaultLevel : it->second;
}

const GuestDescriptor* fromConfigKey(const GuestRoster& roster, std::string_view key) {
    const std::string upper = Text::asciiUpper(key);
    for (const GuestDescriptor& g : roster)
        if (Text::asciiUpper(g.ghost.configKey) == upper) return &g;
    return nullptr;
}

const GuestDescriptor* fromId(const GuestRoster& roster, std::string_view id) {
    for (const GuestDescriptor& g : roster)
        if (g.id == id) return &g;
    return nullptr;
}

std::optional<int> levelFrom(std::string_view text) {
    const std::string t = Text::asciiUpper(text);
    for (std::size_t i = 0; i < levelNames.size(); ++i)
        if (Text::asciiUpper(levelNames[i]) == t) return static_cast<int>(i);
    // Names are tried first, then numbers: "+2" gives 2, while "4" gives no level.
    if (const auto n = Text::parseDecimal(text); n && *n >= 0 && *n <= 3) return static_cast<int>(*n);
    return std::nullopt;
}

int weight(const GuestLevels& levels, const GuestDescriptor& guest) {
    const int l = level(levels, guest);
    // Levels in the map may hold any int, so the range is checked before one becomes an array
    // index.
    if (l < 0 || l > 3) return 0;
    return weights[static_cast<std::size_t>(l)];
}

Guests eligible(const GuestRoster& roster, const GuestLevels& levels) {
    Guests out;
    for (const GuestDescriptor& g : roster)
        if (weight(levels, g) > 0) out.push_back(&g);
    return out;
}

Guests candidates(const Guests& eligible, std::optional<std::string_view> lastId) {
    Guests out;
    for (const GuestDescriptor* g : eligible)
        if (eligible.size() < 2 || !lastId || g->id != *lastId) out.push_back(g);
    return out;
}

const GuestDescriptor* pickAt(const Guests& candidates, const GuestLevels& levels, double position) {
    if (candidates.empty()) return nullptr;
    for (const GuestDescriptor* g : candidates) {
        // With weights 1, 2 and 4, position 3 leaves 2, then 0, and picks the second guest; 3.5
        // reaches the third.
        position -= weight(levels, *g);
        if (position <= 0) return g;
    }
    return candidates.front();
}

int dosCommandsFor(int mixLevel, double factor) {
    const int n = mixCommands[static_cast<std::size_t>(std::clamp(mixLevel, 0, 4))];
    // Mix level 2 with factor 1.25 gives 6.25, so 6; level 4 with factor 0.5 gives 1, raised to 2.
    return std::max(2, static_cast<int>(std::lround(n * factor)));
}
} // namespace AutoGuests
