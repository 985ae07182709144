// SPDX-License-Identifier: GPL-2.0-or-later
#include "PreferencesModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <openssl/crypto.h>

#include "PasswordHash.hpp"

namespace {

// Applies changes made in the settings window to the host's MachineSettings and has them saved.
// The setters find the member for a SettingKey through flagField and numberField, bring the value
// into range, store it and finish in save(), which counts the attempt, keeps the failure text and
// then runs onSaved. Start at login and the idle time go to the host instead, without that save. A
// key the lookups don't know gives null, which the callers turn into false, 0 or no write. Typed
// text passes through parseWhole or keyboardBytes before anything is stored.
bool* flagField(MachineSettings& s, Setting setting) {
    switch (setting) {
    case Setting::saverEnabled:
        return &s.saverEnabled;
    case Setting::lockOnExit:
        return &s.lockOnExit;
    case Setting::breakEnabled:
        return &s.breakEnabled;
    case Setting::soundEnabled:
        return &s.soundEnabled;
    case Setting::autorunEnabled:
        return &s.autorunEnabled;
    case Setting::loggingEnabled:
        return &s.loggingEnabled;
    default:
        return nullptr;
    }
}

// Lists the same keys as range(). The setters need both a field and a range, so a number added to
// only one of the two is answered with 0 and never stored.
int* numberField(MachineSettings& s, Setting setting) {
    switch (setting) {
    case Setting::warpFactor:
        return &s.warpFactor;
    case Setting::saverStart:
        return &s.saverStart;
    case Setting::soundVolume:
        return &s.soundVolume;
    case Setting::autoTypeStart:
        return &s.autoTypeStart;
    case Setting::autoDelay:
        return &s.autoDelay;
    case Setting::autoMixLevel:
        return &s.autoMixLevel;
    default:
        return nullptr;
    }
}

// Has to pass before key.index is cast to an enum: with five items, 0 to 4 pass, while -1 and 5 do
// not.
bool validIndex(SettingKey key, std::size_t count) {
    return key.index >= 0 && static_cast<std::size_t>(key.index) < count;
}

} // namespace

PreferencesModel::PreferencesModel(PreferencesHost& host) : host_(host), guests_(host.guests()) {}

void PreferencesModel::save() {
    ++saves_;
    std::string why;
    // The settings stay changed either way.
    if (host_.saveSettings(why))
        saveFailure_.reset();
    else
        saveFailure_ = why.empty() ? std::string("unknown error") : why;
    // Comes after saveFailure_ is settled, so a callback that asks for the failure note gets the
    // result of this save.
    if (onSaved) onSaved();
}

std::optional<std::string> PreferencesModel::saveFailureNote() const {
    if (!saveFailure_) return std::nullopt;
    return "Could not save the settings: " + *saveFailure_;
}

bool PreferencesModel::flag(SettingKey key) const {
    if (key.setting == Setting::startAtLogin) return host_.startsAtLogin();
    MachineSettings& m = host_.settings();
    if (bool* f = flagField(m, key.setting)) return *f;
    if (key.setting == Setting::systemSound && validIndex(key, SoundSystems::allCases.size()))
        return m.systemSoundOn(static_cast<SoundSystem>(key.index));
    if (key.setting == Setting::soundEffect && validIndex(key, SoundEffects::allCases.size())) {
        const auto it = m.soundEffects.find(static_cast<SoundEffect>(key.index));
        // An effect without an entry counts as on; only a stored false turns it off.
        return it == m.soundEffects.end() || it->second;
    }
    return false;
}

bool PreferencesModel::setFlag(SettingKey key, bool on) {
    // The desktop's autostart folder holds this one, not the configuration file.
    if (key.setting == Setting::startAtLogin) return host_.setStartsAtLogin(on);
    if (bool* f = flagField(s(), key.setting)) {
        *f = on;
    } else if (key.setting == Setting::systemSound && validIndex(key, SoundSystems::allCases.size())) {
        s().systemSound[static_cast<SoundSystem>(key.index)] = on;
    } else if (key.setting == Setting::soundEffect && validIndex(key, SoundEffects::allCases.size())) {
        s().soundEffects[static_cast<SoundEffect>(key.index)] = on;
    } else {
        return false;
    }
    save();
    return true;
}

std::optional<NumberRange> PreferencesModel::range(SettingKey key) {
    switch (key.setting) {
    case Setting::warpFactor:
        return NumberRange{1, 9};
    case Setting::saverStart:
        return NumberRange{10, 3600};
    case Setting::soundVolume:
        return NumberRange{0, 100};
    case Setting::autoTypeStart:
        return NumberRange{5, 300};
    case Setting::autoDelay:
        return NumberRange{0, 30};
    case Setting::autoMixLevel:
        return NumberRange{0, 4};
    default:
        return std::nullopt;
    }
}

int PreferencesModel::number(SettingKey key) const {
    if (int* f = numberField(host_.settings(), key.setting)) return *f;
    return 0;
}

std::optional<long long> PreferencesModel::parseWhole(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // An empty text, blanks alone or a lone sign end here; the loop below would otherwise be
    // skipped and they would read as 0.
    if (text.empty()) return std::nullopt;
    // value is at most kMax before each step, so the largest intermediate, kMax * 10 + 9, still
    // fits a long long. Further digits leave it at kMax, and the clamp in commitNumberText brings
    // it down to the field's range.
    constexpr long long kMax = std::numeric_limits<long long>::max() / 10 - 9;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(kMax, value * 10 + (c - '0'));
    }
    return negative ? -value : value;
}

// For saverStart, with its range of 10 to 3600, "5" stores 10 and "9999" stores 3600, while "1.5"
// stores and saves nothing because the point is no digit. The clamp runs on long long before the
// cast to int, so a huge number ends at the maximum instead of wrapping.
int PreferencesModel::commitNumberText(SettingKey key, std::string_view text) {
    int* field = numberField(s(), key.setting);
    const auto r = range(key);
    if (!field || !r) return 0;
    const auto typed = parseWhole(text);
    if (!typed) return *field; // the field shows the value it had
    *field = static_cast<int>(std::clamp<long long>(*typed, r->minimum, r->maximum));
    if (key.setting == Setting::soundVolume) host_.soundVolumeChanged(*field);
    save();
    return *field;
}

int PreferencesModel::stepTo(SettingKey key, int value) {
    int* field = numberField(s(), key.setting);
    const auto r = range(key);
    if (!field || !r) return 0;
    *field = std::clamp(value, r->minimum, r->maximum);
    if (key.setting == Setting::soundVolume) host_.soundVolumeChanged(*field);
    save();
    return *field;
}

int PreferencesModel::wholeValue(double position) {
    // std::lround has no usable result for NaN or infinity, so they become 0, which stepTo then
    // lifts to the minimum where that is higher. The clamp to 1e9 keeps the result inside an int.
    if (!std::isfinite(position)) return 0;
    return static_cast<int>(std::lround(std::clamp(position, -1e9, 1e9)));
}

int PreferencesModel::slideTo(SettingKey key, double position) {
    return stepTo(key, wholeValue(position));
}

bool PreferencesModel::setGuestLevel(int tag, int segment) {
    if (tag < 0 || tag >= static_cast<int>(guests_.size())) return false;
    const int level = segment >= 0 && segment <= 3 ? segment : 0;
    // Keyed by the guest's id, not by its tag, so a stored level does not depend on the order of
    // the roster.
    s().autoGuestLevels[guests_[static_cast<std::size_t>(tag)].id] = level;
    save();
    return true;
}

int PreferencesModel::guestLevel(int tag) const {
    if (tag < 0 || tag >= static_cast<int>(guests_.size())) return 0;
    return AutoGuests::level(settings().autoGuestLevels, guests_[static_cast<std::size_t>(tag)]);
}

std::optional<std::string> PreferencesModel::keyboardBytes(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The lead byte gives five bits and the next one six: C3 A9 becomes (3 << 6) | 0x29 =
            // 0xE9, a single Latin-1 byte. Lead bytes C0 and C1 are left out above because they
            // could only spell ASCII in an overlong way.
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            i += 2;
        } else {
            // Three- and four-byte characters all lie above U+00FF; broken text is refused too.
            OPENSSL_cleanse(out.data(), out.size());
            return std::nullopt;
        }
        // Two-byte forms reach up to 0x7FF, so the upper limit has to be tested here as well.
        if (cp < 0x20 || cp > 0xFF) {
            OPENSSL_cleanse(out.data(), out.size());
            return std::nullopt;
        }
        out += static_cast<char>(cp);
    }
    return out;
}

PasswordChange PreferencesModel::commitPassword(std::string_view typed, bool untouchedMask) {
    PasswordChange change;
    if (untouchedMask) {
        change = PasswordChange::unchanged;
    } else if (typed.empty()) {
        s().exitPassword.clear();
        change = PasswordChange::removed;
    } else {
        std::optional<std::string> bytes = keyboardBytes(typed);
        // Leaves before save(), so a refused text keeps the earlier password and onSaved does not
        // run.
        if (!bytes) return PasswordChange::refused;
        // The shell compares the bytes its keyboard gives, so those are what gets hashed.
        s().exitPassword = PasswordHash::hash(*bytes);
        OPENSSL_cleanse(bytes->data(), bytes->size());
        change = PasswordChange::set;
    }
    save();
    return change;
}

int PreferencesModel::idleChoice() const {
    return idleChoiceIndex(host_.idleTimeout());
}

void PreferencesModel::chooseIdle(int index) {
    if (index < 0 || index >= static_cast<int>(kIdleChoices.size())) return;
    host_.updateIdleTimeout(kIdleChoices[static_cast<std::size_t>(index)].seconds);
}

void PreferencesModel::resetToDefaults() {
    MachineSettings factory;
    factory.autoPickWindows = s().autoPickWindows; // the ghost's boot-menu pick, not a setting
    s() = factory;
    // The assignment above changed the volume without going through stepTo, so the host has to be
    // told here.
    host_.soundVolumeChanged(factory.soundVolume);
    // In seconds, as in kIdleChoices: five minutes. The host holds the idle time apart from
    // MachineSettings, so replacing the settings does not reset it.
    host_.updateIdleTimeout(300);
    save();
}

void PreferencesModel::previewVolume() {
    if (settings().soundEnabled && settings().soundVolume > 0) host_.playVolumePreview();
}

std::string PreferencesModel::mixCaption() const {
    const AutorunForecast f = forecast();
    if (f.guests.empty()) return "All systems are off, autorun stays in DOS";
    return "A guest system after about " + std::to_string(f.dosCommands) + " DOS commands";
}
