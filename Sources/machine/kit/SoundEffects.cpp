// SPDX-License-Identifier: GPL-2.0-or-later
#include "SoundEffects.hpp"
#include "Text.hpp"

#include <cctype>

namespace {

// Keeps one table row per sound effect and derives the lists, names, configuration keys and
// default switches from it. Lookups by effect or system use the enum value as an array index, so
// the tables must stay in the order of the enums. The reverse lookups search by text instead: raw
// values must match exactly, configuration keys in any letter case. An unknown text gives none.
struct EffectInfo {
    SoundEffect effect;
    const char* raw;
    const char* title;
    const char* subtitle;
    SoundSystem system;
};

using S = SoundSystem;
using E = SoundEffect;
// Row n must describe the effect whose enum value is n. A row out of place would hand its texts
// and system to another effect without any error, and a new effect also needs the size 16 raised
// here and in allCases.
const EffectInfo kEffects[16] = {
    {E::dosMemoryTest, "dosMemoryTest", "Memory test", "Clicks while the BIOS counts the memory", S::dos},
    {E::dosPostBeep, "dosPostBeep", "BIOS beep", "The beep at the end of the self test", S::dos},
    {E::dosFloppyBoot, "dosFloppyBoot", "Floppy seek at boot",
     "The BIOS calibrates drive A: after the self test", S::dos},
    {E::dosDriveA, "dosDriveA", "Drive A:", "The empty drive grinds when someone types A:", S::dos},
    {E::dosModem, "dosModem", "Modem", "Dialling and handshake in ZURAZEDE", S::dos},
    {E::dosLandmark, "dosLandmark", "DIVUVOVU", "The beeps of the speed test", S::dos},
    {E::dosTurboPascal, "dosTurboPascal", "Turbo Pascal", "Loading, compiling and running", S::dos},
    {E::dosRidevore, "dosRidevore", "Ridevore", "Cleared lines, next level and game over", S::dos},
    {E::dosRazuDevaders, "dosRazuDevaders", "Vorn Invaders", "Shots, hits, the UFO and losing a ship",
     S::dos},
    {E::win95Disk, "win95Disk", "Hard disk clicks", "Starting, loading and shutting down", S::win95},
    {E::win95Floppy, "win95Floppy", "Floppy drive A:", "Opening 3\xC2\xBD Floppy (A:)", S::win95},
    {E::atariFloppy, "atariFloppy", "Floppy drive", "Power on and every disk access", S::atari},
    {E::atariKeyClick, "atariKeyClick", "Key click", "When Key Click is on in the Control Panel", S::atari},
    {E::atariBell, "atariBell", "Bell", "When Bell is on in the Control Panel", S::atari},
    {E::qlMicrodrive, "qlMicrodrive", "Microdrive", "Motor and tape on every cartridge access", S::ql},
    {E::qlBeep, "qlBeep", "BEEP", "The SuperBASIC BEEP command", S::ql},
};

// Both arrays are indexed by SoundSystem, so their entries follow the order dos, win95, atari, ql.
const char* const kSystemRaw[4] = {"dos", "win95", "atari", "ql"};
const char* const kSystemKey[4] = {"SoundDOS", "SoundWin95", "SoundAtari", "SoundQL"};

} // namespace

namespace SoundSystems {
std::string_view rawValue(SoundSystem s) {
    return kSystemRaw[static_cast<int>(s)];
}
std::string_view configKey(SoundSystem s) {
    return kSystemKey[static_cast<int>(s)];
}
std::optional<SoundSystem> fromRawValue(std::string_view raw) {
    for (auto s : allCases)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}
std::optional<SoundSystem> fromConfigKey(std::string_view key) {
    // Built on the first call and reused, so the capital forms are made once; "sounddos" and
    // "SOUNDDOS" both find SoundSystem::dos.
    static const Text::UpperNames keys(allCases, [](const SoundSystem& c) { return configKey(c); });
    return keys.find(key);
}
std::map<SoundSystem, bool> defaults() {
    std::map<SoundSystem, bool> m;
    for (auto s : allCases)
        m[s] = true;
    return m;
}
} // namespace SoundSystems

namespace SoundEffects {
// Copied from the table, so going through allCases yields the effects in table order.
const std::array<SoundEffect, 16> allCases = [] {
    std::array<SoundEffect, 16> a{};
    for (int i = 0; i < 16; ++i)
        a[i] = kEffects[i].effect;
    return a;
}();
std::string_view rawValue(SoundEffect e) {
    return kEffects[static_cast<int>(e)].raw;
}
std::string_view title(SoundEffect e) {
    return kEffects[static_cast<int>(e)].title;
}
std::string_view subtitle(SoundEffect e) {
    return kEffects[static_cast<int>(e)].subtitle;
}
SoundSystem system(SoundEffect e) {
    return kEffects[static_cast<int>(e)].system;
}
// Capitalises the first letter and adds the prefix: dosModem becomes SfxDosModem. Renaming a raw
// value therefore changes the key as well, and settings saved under the old key would no longer
// match.
std::string configKey(SoundEffect e) {
    std::string raw(rawValue(e));
    raw[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(raw[0])));
    return "Sfx" + raw;
}
std::optional<SoundEffect> fromRawValue(std::string_view raw) {
    for (auto e : allCases)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}
std::optional<SoundEffect> fromConfigKey(std::string_view key) {
    static const Text::UpperNames keys(allCases, [](const SoundEffect& c) { return configKey(c); });
    return keys.find(key);
}
// Every effect gets an entry, switched on, so a lookup for any listed effect finds a value.
std::map<SoundEffect, bool> defaults() {
    std::map<SoundEffect, bool> m;
    for (auto e : allCases)
        m[e] = true;
    return m;
}
} // namespace SoundEffects
