// SPDX-License-Identifier: GPL-2.0-or-later
#include "AutoGuests.hpp"

#include <algorithm>
#include <cmath>

#include "Text.hpp"

namespace AutoGuests {
namespace {
constexpr const char* kRaw[5] = {"linux", "win95", "c64", "atari", "ql"};
constexpr const char* kConfigKeys[5] = {"AutoLinux", "AutoWin95", "AutoC64", "AutoAtari", "AutoQL"};
constexpr const char* kSubtitles[5] = {
    "Debian 12 server, 4 shell commands, then back to DOS",
    "Picked in the boot menu, the ghost mouse clicks around",
    "READY. prompt, a tiny BASIC program",
    "GEM desktop demo, ends with the row of bombs",
    "SuperBASIC demo, Easel or Abacus, then CALL 0",
};
} // namespace

std::string_view rawValue(AutoGuest g) {
    return kRaw[static_cast<int>(g)];
}
std::optional<AutoGuest> fromRawValue(std::string_view raw) {
    for (auto g : allCases)
        if (rawValue(g) == raw) return g;
    return std::nullopt;
}
std::map<AutoGuest, int> defaultLevels() {
    std::map<AutoGuest, int> m;
    for (auto g : allCases)
        m[g] = 2;
    return m;
}

std::string_view subtitle(AutoGuest g) {
    return kSubtitles[static_cast<int>(g)];
}
std::string_view configKey(AutoGuest g) {
    return kConfigKeys[static_cast<int>(g)];
}

std::optional<AutoGuest> fromConfigKey(std::string_view key) {
    static const Text::UpperNames keys(allCases, [](const AutoGuest& c) { return configKey(c); });
    return keys.find(key);
}

std::optional<int> levelFrom(std::string_view text) {
    const std::string t = Text::asciiUpper(text);
    for (std::size_t i = 0; i < levelNames.size(); ++i)
        if (Text::asciiUpper(levelNames[i]) == t) return static_cast<int>(i);
    if (const auto n = Text::parseDecimal(text); n && *n >= 0 && *n <= 3) return static_cast<int>(*n);
    return std::nullopt;
}

int weight(const std::map<AutoGuest, int>& levels, AutoGuest g) {
    const auto it = levels.find(g);
    if (it == levels.end() || it->second < 0 || it->second > 3) return 0;
    return weights[static_cast<std::size_t>(it->second)];
}

std::vector<AutoGuest> eligible(const std::map<AutoGuest, int>& levels) {
    std::vector<AutoGuest> out;
    for (AutoGuest g : allCases)
        if (weight(levels, g) > 0) out.push_back(g);
    return out;
}

std::vector<AutoGuest> candidates(const std::vector<AutoGuest>& eligible, std::optional<AutoGuest> last) {
    std::vector<AutoGuest> out;
    for (AutoGuest g : eligible)
        if (eligible.size() < 2 || g != last) out.push_back(g);
    return out;
}

std::optional<AutoGuest> pickAt(const std::vector<AutoGuest>& candidates,
                                const std::map<AutoGuest, int>& levels, double position) {
    if (candidates.empty()) return std::nullopt;
    for (AutoGuest g : candidates) {
        position -= weight(levels, g);
        if (position <= 0) return g;
    }
    return candidates.front();
}

int dosCommandsFor(int mixLevel, double factor) {
    const int n = mixCommands[static_cast<std::size_t>(std::clamp(mixLevel, 0, 4))];
    return std::max(2, static_cast<int>(std::lround(n * factor)));
}
} // namespace AutoGuests
