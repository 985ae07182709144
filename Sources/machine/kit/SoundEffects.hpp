// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The switchable systems and sound effects, with their settings texts and configuration keys.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Names the sound systems and their effects, and declares the conversions between these values and
// their texts. Each effect belongs to one system, and both levels have their own on/off defaults
// and configuration keys. The numeric values serve as indexes into the tables behind these
// functions, so the order of the enumerators matters.
enum class SoundSystem { dos, win95, atari, ql };

// Values run from 0 to 15 without gaps; a new effect must go in at the same place in the effect
// table.
enum class SoundEffect {
    dosMemoryTest,
    dosPostBeep,
    dosFloppyBoot,
    dosDriveA,
    dosModem,
    dosLandmark,
    dosTurboPascal,
    dosRidevore,
    dosRazuDevaders,
    win95Disk,
    win95Floppy,
    atariFloppy,
    atariKeyClick,
    atariBell,
    qlMicrodrive,
    qlBeep,
};

namespace SoundSystems {
inline constexpr std::array<SoundSystem, 4> allCases = {SoundSystem::dos, SoundSystem::win95,
                                                        SoundSystem::atari, SoundSystem::ql};
std::string_view rawValue(SoundSystem s);
std::string_view configKey(SoundSystem s);
std::optional<SoundSystem> fromRawValue(std::string_view raw);
std::optional<SoundSystem> fromConfigKey(std::string_view key);
std::map<SoundSystem, bool> defaults();
} // namespace SoundSystems

namespace SoundEffects {
extern const std::array<SoundEffect, 16> allCases;
std::string_view rawValue(SoundEffect e);
// UTF-8 texts for the settings window.
std::string_view title(SoundEffect e);
std::string_view subtitle(SoundEffect e);
// Returns a string of its own because the key is put together on each call, unlike the views of
// fixed text.
std::string configKey(SoundEffect e);
SoundSystem system(SoundEffect e);
std::optional<SoundEffect> fromRawValue(std::string_view raw);
std::optional<SoundEffect> fromConfigKey(std::string_view key);
std::map<SoundEffect, bool> defaults();
} // namespace SoundEffects
