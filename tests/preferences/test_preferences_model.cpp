// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "FakePreferencesHost.hpp"
#include "PasswordHash.hpp"
#include "PreferencesModel.hpp"

namespace {

// The tests drive a PreferencesModel against a fake host that logs what it is asked to do. A
// change enters through a model method, lands in the host's live settingsValue and, if it belongs
// in the configuration file, adds one snapshot to saved. The tests therefore compare three things:
// the returned value, the live settings and the log of saves. Start-at-login and the idle time
// bypass the file and are checked on the host alone.
struct Fixture {
    // The host has to stay declared before the model: members are built in declaration order, and
    // the model is constructed from the host.
    FakePreferencesHost host;
    PreferencesModel model{host};
};

} // namespace

TEST(PreferencesModel, NumberFieldsClampAndSaveEachCommit) {
    struct Case {
        Setting setting;
        const char* typed;
        int shown;
    };
    // The cases pin both ends of each range: autoTypeStart 5 to 300, autoDelay 0 to 30, saverStart
    // 10 to 3600. A number too long for an integer still clamps by its sign, so the 26 nines give
    // 3600 and their negative gives 0.
    const Case cases[] = {
        {Setting::autoTypeStart, "3", 5},
        {Setting::autoTypeStart, "400", 300},
        {Setting::autoTypeStart, " 42 ", 42},
        {Setting::autoDelay, "-4", 0},
        {Setting::autoDelay, "31", 30},
        {Setting::saverStart, "9", 10},
        {Setting::saverStart, "5000", 3600},
        {Setting::saverStart, "+600", 600},
        {Setting::saverStart, "99999999999999999999999999", 3600},
        {Setting::autoDelay, "-99999999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps the save log empty, so the count of one below belongs to
        // this commit.
        Fixture f;
        EXPECT_EQ(f.model.commitNumberText({c.setting}, c.typed), c.shown) << c.typed;
        EXPECT_EQ(f.model.number({c.setting}), c.shown);
        ASSERT_EQ(f.host.saved.size(), 1u) << "one save per commit";
        // A second host holding only the saved snapshot proves that the clamped number was stored,
        // not merely shown by the first model.
        FakePreferencesHost written;
        written.settingsValue = f.host.saved[0];
        EXPECT_EQ(PreferencesModel(written).number({c.setting}), c.shown) << "the file holds it";
    }
}

// The entire trimmed text has to be one integer with at most one sign. A decimal point, a group
// separator, trailing letters or a lone sign reject it all, so "12a" does not become 12.
TEST(PreferencesModel, TextThatIsNoNumberKeepsTheValue) {
    for (const char* typed : {"", "   ", "abc", "12a", "1.5", "1,000", "--3", "+"}) {
        Fixture f;
        // Setting the field directly on the host bypasses the model and leaves the save log empty.
        f.host.settingsValue.saverStart = 77;
        EXPECT_EQ(f.model.commitNumberText({Setting::saverStart}, typed), 77) << '"' << typed << '"';
        EXPECT_EQ(f.host.settingsValue.saverStart, 77);
        EXPECT_TRUE(f.host.saved.empty()) << "nothing changed, nothing written";
    }
}

TEST(PreferencesModel, SlidersTakeTheWholeValue) {
    Fixture f;
    // Halves round away from zero, so 57.5 becomes 58 before it is stored.
    EXPECT_EQ(f.model.slideTo({Setting::soundVolume}, 57.5), 58);
    EXPECT_EQ(f.host.settingsValue.soundVolume, 58);
    EXPECT_EQ(f.host.volumesPushed, std::vector<int>{58}) << "the device hears it at once";
    EXPECT_EQ(f.host.saved.back().soundVolume, 58);
    EXPECT_EQ(f.model.slideTo({Setting::warpFactor}, 3.5), 4);
    EXPECT_EQ(f.model.slideTo({Setting::autoMixLevel}, -2.5), 0) << "-3, held to the range";
    // wholeValue only rounds and knows no range: it gives -3 here, while slideTo above turns the
    // same -2.5 into 0.
    EXPECT_EQ(PreferencesModel::wholeValue(-2.5), -3);
    EXPECT_EQ(PreferencesModel::wholeValue(2.4999), 2);
    // Three slides make three saves; the one that was clamped is saved like the others.
    EXPECT_EQ(f.host.saved.size(), 3u);
    EXPECT_EQ(f.model.stepTo({Setting::autoDelay}, 7), 7);
    EXPECT_EQ(f.host.saved.back().autoDelay, 7);
}

TEST(PreferencesModel, SwitchesWriteTheirSettingAndSave) {
    Fixture f;
    EXPECT_TRUE(f.model.setFlag({Setting::soundEnabled}, false));
    EXPECT_TRUE(f.model.setFlag(SettingKey::of(SoundSystem::atari), false));
    EXPECT_TRUE(f.model.setFlag(SettingKey::of(SoundEffect::qlBeep), false));
    EXPECT_TRUE(f.model.setFlag({Setting::loggingEnabled}, true));
    // setFlag returns false for a key that is not a switch, and for a system index beyond the
    // known ones. Neither attempt may reach the file.
    EXPECT_FALSE(f.model.setFlag({Setting::warpFactor}, true)) << "no switch: nothing written";
    EXPECT_FALSE(f.model.setFlag({Setting::systemSound, 9}, true));
    // Only the four accepted calls are counted. Each snapshot holds the complete settings, so the
    // last one shows all four changes together.
    ASSERT_EQ(f.host.saved.size(), 4u);
    const MachineSettings& last = f.host.saved.back();
    EXPECT_FALSE(last.soundEnabled);
    EXPECT_FALSE(last.systemSoundOn(SoundSystem::atari));
    EXPECT_FALSE(last.soundEffects.at(SoundEffect::qlBeep));
    EXPECT_TRUE(last.loggingEnabled);
    // The map may lack an entry, so a reader has to supply the default instead of assuming that
    // the key exists.
    f.host.settingsValue.soundEffects.erase(SoundEffect::dosModem);
    EXPECT_TRUE(f.model.flag(SettingKey::of(SoundEffect::dosModem))) << "a missing effect counts as on";
}

// The live setting changes even when the write fails. The failure is remembered separately and
// turned into a note for the user.
TEST(PreferencesModel, AFailedSaveKeepsTheChange) {
    Fixture f;
    f.host.saveWorks = false;
    f.model.setFlag({Setting::breakEnabled}, false);
    EXPECT_FALSE(f.host.settingsValue.breakEnabled);
    EXPECT_TRUE(f.model.lastSaveFailed());
    EXPECT_EQ(f.model.saveFailureNote(),
              "Could not save the settings: /home/someone/.config/Pelmora: Permission denied");
    // The next successful save clears the remembered failure, so the note goes back to nullopt
    // instead of an empty string.
    f.host.saveWorks = true;
    f.model.setFlag({Setting::breakEnabled}, true);
    EXPECT_EQ(f.model.saveFailureNote(), std::nullopt) << "until a save succeeds";
}

// A tag is a position in the guest roster, here 0 to 4: tag 0 is "linux", 3 is "atari" and 4 is
// "ql". The levels themselves are stored under the guest's id. A tag outside the roster is refused
// without a save.
TEST(PreferencesModel, GuestLevels) {
    Fixture f;
    EXPECT_FALSE(f.model.setGuestLevel(5, 1));
    EXPECT_FALSE(f.model.setGuestLevel(-1, 1));
    EXPECT_TRUE(f.host.saved.empty());
    EXPECT_TRUE(f.model.setGuestLevel(3, 3));
    EXPECT_EQ(f.host.settingsValue.autoGuestLevels["atari"], 3);
    // A level of -1 is accepted and stored as 0, so the negative number never reaches the
    // settings.
    EXPECT_TRUE(f.model.setGuestLevel(0, -1)) << "no segment selected is Off";
    EXPECT_EQ(f.host.settingsValue.autoGuestLevels["linux"], 0);
    const GuestRoster& guests = f.model.guests();
    EXPECT_TRUE(f.model.guestTileOff(guests[0]));
    EXPECT_FALSE(f.model.guestTileOff(guests[3]));
    // With no stored level the guest's default of 2 applies to both the level control and the
    // tile, which keeps the two in agreement.
    f.host.settingsValue.autoGuestLevels.erase("ql");
    EXPECT_EQ(f.model.guestLevel(4), 2) << "shown at its default, Normal";
    EXPECT_FALSE(f.model.guestTileOff(guests[4])) << "and weighed so";
}

TEST(PreferencesModel, MixCaption) {
    // The untouched settings give about 5 commands between guests, and the lowest mix level
    // stretches that to about 20.
    Fixture f;
    EXPECT_EQ(f.model.mixCaption(), "A guest system after about 5 DOS commands");
    f.model.slideTo({Setting::autoMixLevel}, 0);
    EXPECT_EQ(f.model.mixCaption(), "A guest system after about 20 DOS commands");
    // With each guest at level 0 there is nothing to pick, so the caption drops the frequency
    // whatever the mix level is.
    for (int tag = 0; tag < 5; ++tag)
        f.model.setGuestLevel(tag, 0);
    EXPECT_EQ(f.model.mixCaption(), "All systems are off, autorun stays in DOS");
}

TEST(PreferencesModel, Dimming) {
    Fixture f;
    EXPECT_TRUE(f.model.soundDependentsActive());
    f.model.setFlag({Setting::soundEnabled}, false);
    EXPECT_FALSE(f.model.soundDependentsActive());
    f.model.setFlag(SettingKey::of(SoundSystem::atari), false);
    EXPECT_FALSE(f.model.effectRowsActive(SoundSystem::atari));
    // The ql rows stay active although sound as a whole is off: effectRowsActive looks at the
    // system's own switch, and the master switch is reported by soundDependentsActive.
    EXPECT_TRUE(f.model.effectRowsActive(SoundSystem::ql));
    f.model.setFlag({Setting::autorunEnabled}, false);
    EXPECT_FALSE(f.model.autorunDependentsActive());
}

TEST(PreferencesModel, PasswordIsHashedFromTheKeyboardsBytes) {
    Fixture f;
    // The typed UTF-8 is turned into one byte per character before hashing, so C3 A9 becomes E9.
    // Hashing the UTF-8 directly would lock out a user whose password has an accent.
    EXPECT_EQ(f.model.commitPassword("s\xC3\xA9same", false), PasswordChange::set); // "sésame"
    const std::string stored = f.host.settingsValue.exitPassword;
    EXPECT_TRUE(PasswordHash::isHashed(stored));
    EXPECT_EQ(stored.find("s\xC3\xA9same"), std::string::npos);
    // The EXIT prompt hands over one byte per key: é is 0xE9 there.
    EXPECT_TRUE(PasswordHash::verify("s\xE9same", stored));
    EXPECT_FALSE(PasswordHash::verify("s\xC3\xA9same", stored));
    EXPECT_EQ(f.host.saved.back().exitPassword, stored);
    EXPECT_TRUE(f.model.hasExitPassword());

    // The mask together with true stands for a field left as it was. Hashing it would replace the
    // real password with the dots.
    EXPECT_EQ(f.model.commitPassword(PreferencesModel::kPasswordMask, true), PasswordChange::unchanged);
    EXPECT_EQ(f.host.settingsValue.exitPassword, stored);
    EXPECT_EQ(f.model.commitPassword(" x ", false), PasswordChange::set) << "kept exactly as typed";
    EXPECT_TRUE(PasswordHash::verify(" x ", f.host.settingsValue.exitPassword));
    // An empty text removes the password instead of storing the hash of an empty one.
    EXPECT_EQ(f.model.commitPassword("", false), PasswordChange::removed);
    EXPECT_FALSE(f.model.hasExitPassword());
    // Four commits give four saves: the unchanged one is written too, although the stored hash
    // stays the same.
    EXPECT_EQ(f.host.saved.size(), 4u);
}

TEST(PreferencesModel, PasswordsTheKeyboardCannotTypeAreRefused) {
    const char* refused[] = {
        ("\xE2\x82\xAC"
         "uro"),                    // U+20AC
        "tab\there",                // U+0009
        "\xF0\x9F\x91\xBB",         // U+1F47B
        "\xC2\x85",                 // U+0085 (a C1 control is still in range: see below)
        "broken\xC3",               // not UTF-8
        "\xE2\x80\xA2\xE2\x80\xA2", // the mask's own dots, typed
    };
    for (const char* typed : refused) {
        Fixture f;
        // An existing hash shows that a refusal leaves the old password in force and does not
        // clear it.
        f.host.settingsValue.exitPassword = PasswordHash::hash("old");
        const std::string before = f.host.settingsValue.exitPassword;
        const auto change = f.model.commitPassword(typed, false);
        // This entry is the exception in the list: U+0085 fits in one byte and lies within the
        // accepted range, so it is set, and the refusal checks are skipped.
        if (std::string(typed) == "\xC2\x85") {
            EXPECT_EQ(change, PasswordChange::set) << "U+0085 lies inside U+0020 to U+00FF";
            continue;
        }
        EXPECT_EQ(change, PasswordChange::refused) << typed;
        EXPECT_EQ(f.host.settingsValue.exitPassword, before);
        EXPECT_TRUE(f.host.saved.empty());
    }
    // Both ends of the range convert: the space stays 0x20, and U+00FF, two bytes in UTF-8,
    // becomes the single byte 0xFF.
    EXPECT_EQ(PreferencesModel::keyboardBytes(" ~\xC3\xBF"), std::string(" ~\xFF"));
}

TEST(PreferencesModel, ResetRestoresTheFactoryValuesAndSavesOnce) {
    Fixture f;
    // The reference stays bound to the host's settings, so the comparison after the reset sees the
    // restored values.
    MachineSettings& s = f.host.settingsValue;
    s.warpFactor = 7;
    s.autoTypeStart = 99;
    s.autorunEnabled = false;
    s.breakEnabled = false;
    s.soundEnabled = false;
    s.soundVolume = 3;
    s.saverEnabled = true;
    s.hddEnabled = true;
    s.autoDelay = 0;
    s.saverStart = 900;
    s.loggingEnabled = true;
    s.lockOnExit = false;
    s.exitPassword = PasswordHash::hash("x");
    s.autoMixLevel = 4;
    // This replaces the entire map with one entry. The reset has to bring back the missing guests
    // as well as the changed level.
    s.autoGuestLevels = {{"c64", 3}};
    s.systemSound[SoundSystem::dos] = false;
    s.soundEffects[SoundEffect::atariBell] = false;
    f.host.idle = 60;
    f.model.resetToDefaults();
    // A default-constructed MachineSettings is the measure for the factory values, so a new field
    // with a default is covered by this comparison.
    MachineSettings factory;
    EXPECT_EQ(s, factory);
    EXPECT_EQ(f.host.idle, 300);
    // The volume goes to the device once, at its final value, besides the single save.
    EXPECT_EQ(f.host.volumesPushed, std::vector<int>{100});
    ASSERT_EQ(f.host.saved.size(), 1u);
    EXPECT_EQ(f.host.saved[0], factory);
}

TEST(PreferencesModel, IdleChoices) {
    Fixture f;
    // 90 seconds matches none of the choices, so the control falls back to index 2. Merely reading
    // the choice must not write that fallback to the host.
    f.host.idle = 90;
    EXPECT_EQ(f.model.idleChoice(), 2) << "5 minutes";
    EXPECT_EQ(f.host.idle, 90) << "the application keeps its own time";
    f.host.idle = 0;
    EXPECT_EQ(f.model.idleChoice(), 5);
    // Index 0 stands for 60 seconds. The valid indexes end at 5, so the 6 below is ignored and
    // adds no update.
    f.model.chooseIdle(0);
    EXPECT_EQ(f.host.idleUpdates, std::vector<int>{60});
    EXPECT_TRUE(f.host.saved.empty()) << "the idle time is not in the configuration file";
    f.model.chooseIdle(6);
    EXPECT_EQ(f.host.idleUpdates.size(), 1u);
}

TEST(PreferencesModel, VolumePreviewOnlyWithSoundAndVolume) {
    Fixture f;
    f.model.previewVolume();
    EXPECT_EQ(f.host.previews, 1);
    // Each condition is broken alone: first volume 0 with sound on, then volume 50 with sound off.
    // The count stays at 1 both times.
    f.host.settingsValue.soundVolume = 0;
    f.model.previewVolume();
    f.host.settingsValue.soundVolume = 50;
    f.host.settingsValue.soundEnabled = false;
    f.model.previewVolume();
    EXPECT_EQ(f.host.previews, 1);
}

TEST(PreferencesModel, StartAtLoginIsTheDesktopsNotTheConfigurationFiles) {
    Fixture f;
    const SettingKey key{Setting::startAtLogin};
    EXPECT_FALSE(f.model.flag(key));
    EXPECT_TRUE(f.model.setFlag(key, true));
    EXPECT_TRUE(f.host.atLogin);
    EXPECT_TRUE(f.model.flag(key));
    EXPECT_TRUE(f.host.saved.empty()); // nothing of it goes into the configuration file
    // A folder that cannot be written: the switch shows what the desktop really has.
    f.host.atLoginWorks = false;
    // The return value reports the failed change, and flag asks the host again, so the switch does
    // not show a state that was never reached.
    EXPECT_FALSE(f.model.setFlag(key, false));
    EXPECT_TRUE(f.model.flag(key));
    // The factory settings leave the desktop's autostart entry alone.
    f.model.resetToDefaults();
    EXPECT_TRUE(f.host.atLogin);
}
