// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings window's changes, without a window: each action writes the main thread's
// settings, clamps what needs clamping and saves the whole configuration file; the dimming,
// the tiles, the mix caption and the forecast follow from the settings.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "AutorunForecast.hpp"
#include "PreferencesHost.hpp"
#include "SettingsOutline.hpp"

struct NumberRange {
    int minimum = 0, maximum = 0;
};

// What became of a typed EXIT password.
enum class PasswordChange {
    unchanged, // the field still showed the mask of a set password
    set,       // hashed and stored
    removed,   // the field was emptied
    refused,   // a character the DOS keyboard cannot type; nothing changed
};

class PreferencesModel {
  public:
    explicit PreferencesModel(PreferencesHost& host);

    // Stands for a set password in the field; no one types eight of these by chance.
    static constexpr const char* kPasswordMask = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                                                 "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
    static constexpr const char* kPasswordRefusedNote =
        "Not set: the EXIT prompt takes only letters, digits, punctuation and Latin-1 accents.";

    const MachineSettings& settings() const { return host_.settings(); }

    // Switches. False for a key that is no switch: nothing written, nothing saved.
    bool flag(SettingKey key) const;
    bool setFlag(SettingKey key, bool on);

    // Numbers: the range of a field, stepper or slider; none for other keys.
    static std::optional<NumberRange> range(SettingKey key);
    int number(SettingKey key) const;
    // A number field's text when editing ends: clamped to the range; text that is no whole number
    // keeps the current value. Answers the value the field and its stepper show now.
    int commitNumberText(SettingKey key, std::string_view text);
    // A stepper's value, as it is (clamped only for safety).
    int stepTo(SettingKey key, int value);
    // A slider's position: its whole value (halves away from zero) within the range.
    int slideTo(SettingKey key, double position);
    static int wholeValue(double position);

    // The guests of the Autorun page, in its order; a guest's tag is its index here.
    const GuestRoster& guests() const { return guests_; }
    // The level control of the guest at `tag`; `segment` -1 (none selected) counts as Off.
    bool setGuestLevel(int tag, int segment);
    int guestLevel(int tag) const; // a guest without an entry shows at its default level

    bool hasExitPassword() const { return !settings().exitPassword.empty(); }
    // The field's text when editing ends (UTF-8). `untouchedMask`: the field still holds the mask.
    PasswordChange commitPassword(std::string_view typed, bool untouchedMask);

    // The pop-up item for the application's idle time, and a choice of one.
    int idleChoice() const;
    void chooseIdle(int index);

    // Factory values for every setting (the idle time too), then one save.
    void resetToDefaults();
    // After the volume slider is let go.
    void previewVolume();

    // What is dimmed.
    bool soundDependentsActive() const { return settings().soundEnabled; }
    bool effectRowsActive(SoundSystem s) const { return settings().systemSoundOn(s); }
    bool autorunDependentsActive() const { return settings().autorunEnabled; }
    bool guestTileOff(const GuestDescriptor& g) const {
        return AutoGuests::weight(settings().autoGuestLevels, g) == 0;
    }
    std::string mixCaption() const;
    AutorunForecast forecast() const { return AutorunForecast(settings(), guests_); }

    // How many saves were asked for (the window's status and tests).
    int saves() const { return saves_; }
    bool lastSaveFailed() const { return saveFailure_.has_value(); }
    // The line the window shows under the page from a failed save until one succeeds.
    std::optional<std::string> saveFailureNote() const;
    // Runs after every save, failed or not.
    std::function<void()> onSaved;

    // The Latin-1 bytes the DOS keyboard gives for `utf8`, one per character; none when a
    // character lies outside U+0020 to U+00FF or the text is not UTF-8.
    static std::optional<std::string> keyboardBytes(std::string_view utf8);
    // A whole number with an optional sign and blanks around it; huge values saturate.
    static std::optional<long long> parseWhole(std::string_view text);

  private:
    MachineSettings& s() { return host_.settings(); }
    void save();

    PreferencesHost& host_;
    const GuestRoster guests_;
    int saves_ = 0;
    std::optional<std::string> saveFailure_;
};
