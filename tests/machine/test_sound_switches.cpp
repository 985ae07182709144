// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"
#include "SoundEffects.hpp"

namespace {

// The whole key has to match apart from case: a bare prefix, a trailing space, a missing "Sfx" or
// a system key gives no effect. The empty key is a plain mismatch too, not an error.
TEST(SoundSwitches, EffectKeysMatchWithoutRegardToCase) {
    const struct {
        const char* key;
        std::optional<SoundEffect> want;
    } cases[] = {
        {"SfxDosModem", SoundEffect::dosModem},
        {"SFXDOSMODEM", SoundEffect::dosModem},
        {"sfxdosmodem", SoundEffect::dosModem},
        {"sfxdosridevore", SoundEffect::dosRidevore},
        {"SfxWin95Floppy", SoundEffect::win95Floppy},
        {"SfxQlBeep", SoundEffect::qlBeep},
        {"SfxDos", std::nullopt},
        {"Sfx", std::nullopt},
        {"", std::nullopt},
        {"SfxDosModem ", std::nullopt},
        {"dosModem", std::nullopt},
        {"SoundDOS", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundEffects::fromConfigKey(c.key), c.want) << c.key;
}

// The prefix "Sound" is required and the rest must name a known system, so "Sound" alone,
// "SoundC64" and the bare "dos" all give nothing.
TEST(SoundSwitches, SystemKeysMatchWithoutRegardToCase) {
    const struct {
        const char* key;
        std::optional<SoundSystem> want;
    } cases[] = {
        {"SoundDOS", SoundSystem::dos},
        {"sounddos", SoundSystem::dos},
        {"SOUNDWIN95", SoundSystem::win95},
        {"SoundAtari", SoundSystem::atari},
        {"soundQl", SoundSystem::ql},
        {"Sound", std::nullopt},
        {"SoundLinux", std::nullopt},
        {"SoundC64", std::nullopt},
        {"dos", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundSystems::fromConfigKey(c.key), c.want) << c.key;
}

// Walks all effects and systems and checks that the lookups invert each other. A newly added
// effect therefore needs a matching name, a title, a subtitle and a new count below.
TEST(SoundSwitches, EveryEffectBelongsToTheSystemItsNameBeginsWith) {
    std::map<SoundSystem, int> perSystem;
    for (SoundEffect e : SoundEffects::allCases) {
        const std::string raw(SoundEffects::rawValue(e));
        const SoundSystem s = SoundEffects::system(e);
        // rfind with start position 0 can match only at the very beginning, so a result of 0 means
        // "starts with": "dosModem" passes for "dos".
        EXPECT_EQ(raw.rfind(std::string(SoundSystems::rawValue(s)), 0), 0u) << raw;
        ++perSystem[s];
        EXPECT_EQ(SoundEffects::fromConfigKey(SoundEffects::configKey(e)), e) << raw;
        EXPECT_EQ(SoundEffects::fromRawValue(raw), e);
        EXPECT_FALSE(SoundEffects::title(e).empty());
        EXPECT_FALSE(SoundEffects::subtitle(e).empty());
    }
    // Comparing whole maps also fails when an effect moves from one system to another, which the
    // total of 16 alone would not show.
    EXPECT_EQ(
        perSystem,
        (std::map<SoundSystem, int>{
            {SoundSystem::dos, 9}, {SoundSystem::win95, 2}, {SoundSystem::atari, 3}, {SoundSystem::ql, 2}}));
    for (SoundSystem s : SoundSystems::allCases) {
        EXPECT_EQ(SoundSystems::fromConfigKey(SoundSystems::configKey(s)), s);
        EXPECT_EQ(SoundSystems::fromRawValue(SoundSystems::rawValue(s)), s);
    }
    EXPECT_EQ(SoundEffects::fromRawValue("DosModem"), std::nullopt); // raw values are exact
    EXPECT_EQ(SoundSystems::fromRawValue("DOS"), std::nullopt);
}

// Pins texts and keys literally. The keys are what a configuration is matched against, so a
// renamed effect shows up here even though its round trip would still succeed.
TEST(SoundSwitches, TextsKeysAndDefaults) {
    EXPECT_EQ(SoundEffects::configKey(SoundEffect::dosRazuDevaders), "SfxDosRazuDevaders");
    EXPECT_EQ(SoundEffects::configKey(SoundEffect::qlMicrodrive), "SfxQlMicrodrive");
    EXPECT_EQ(SoundEffects::title(SoundEffect::dosRazuDevaders), "Vorn Invaders");
    EXPECT_EQ(SoundEffects::subtitle(SoundEffect::dosModem), "Dialling and handshake in ZURAZEDE");
    // The two escaped bytes are the UTF-8 form of the one-half sign. The space after them ends the
    // hex escape; a hex digit there would be read as part of it.
    EXPECT_EQ(SoundEffects::subtitle(SoundEffect::win95Floppy),
              "Opening 3\xC2\xBD Floppy (A:)"); // one character
    EXPECT_EQ(SoundSystems::configKey(SoundSystem::win95), "SoundWin95");
    const auto effects = SoundEffects::defaults();
    const auto systems = SoundSystems::defaults();
    // The same 16 as the per-system counts added up: 9 + 2 + 3 + 2. Each effect has an explicit
    // entry in the defaults.
    EXPECT_EQ(effects.size(), 16u);
    EXPECT_EQ(systems.size(), 4u);
    for (const auto& [e, on] : effects)
        EXPECT_TRUE(on);
    for (const auto& [s, on] : systems)
        EXPECT_TRUE(on);
}

// The switch of the running system mutes the device; the effect switches are the caller's test.
TEST(SoundSwitches, TheRunningSystemsSwitchSilencesItsSounds) {
    // The machine's parts are declared before the logic built from them; locals are destroyed in
    // reverse order, so the logic goes first.
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("pelmora-switches-" + std::to_string(::getpid()));
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 1, &queue, dir, entryTable()}};
    // Removes the folder on every way out of the test; remove_all accepts a folder that was never
    // created.
    struct Cleanup {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup{dir};
    auto out = std::make_shared<CapturingAudioOutput>();
    logic.sound().setOutput(out);
    // Starts a click and looks at the first of the 64 samples pulled. A click therefore has to be
    // non-zero from its very first sample to count as heard.
    auto heard = [&] {
        logic.sound().click();
        const auto pcm = out->pull(64);
        return pcm[0] != 0.0f;
    };

    // The switch is set before the system is selected, and each later step keeps that order:
    // change the settings, call useSoundOf, then listen.
    logic.runSettings().systemSound[SoundSystem::win95] = false;
    logic.useSoundOf(SoundSystem::win95);
    // The effect stays playable while the device is mute, because playable does not take the
    // system switch into account.
    EXPECT_TRUE(logic.playable(SoundEffect::win95Disk));
    EXPECT_FALSE(heard());
    // Only the Windows 95 switch is off, so selecting another system has to lift the mute again.
    logic.useSoundOf(SoundSystem::dos); // back at the prompt
    EXPECT_TRUE(logic.playable(SoundEffect::dosMemoryTest));
    EXPECT_TRUE(heard());
    logic.useSoundOf(SoundSystem::atari);
    EXPECT_TRUE(heard());
    // Clearing the map also drops the false stored for Windows 95, so the system that was mute
    // above is heard after it is selected again.
    logic.runSettings().systemSound.clear(); // a missing entry counts as on
    logic.useSoundOf(SoundSystem::win95);
    EXPECT_TRUE(heard());
}

} // namespace
