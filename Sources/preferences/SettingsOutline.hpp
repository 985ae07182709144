// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings pages as data: every section and row with its texts, its control and the setting
// it edits, and which other setting dims it. The Qt pages are built from this and nothing else.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "AutoGuests.hpp"
#include "SettingsPane.hpp"
#include "SoundEffects.hpp"

// A setting a control shows and writes; `index` picks the system, effect or guest.
enum class Setting {
    none,
    idleTimeout,
    startAtLogin,
    warpFactor,
    saverEnabled,
    saverStart,
    exitPassword,
    lockOnExit,
    breakEnabled,
    soundEnabled,
    soundVolume,
    systemSound,
    soundEffect,
    autorunEnabled,
    autoTypeStart,
    autoDelay,
    autoMixLevel,
    guestLevel,
    loggingEnabled,
    updateAutoCheck,
    updateAutoDownload,
};

struct SettingKey {
    Setting setting = Setting::none;
    int index = 0;
    bool operator==(const SettingKey&) const = default;
    auto operator<=>(const SettingKey&) const = default;
    static SettingKey of(SoundSystem s) { return {Setting::systemSound, static_cast<int>(s)}; }
    static SettingKey of(SoundEffect e) { return {Setting::soundEffect, static_cast<int>(e)}; }
    // The guest at `tag` of the Autorun page.
    static SettingKey ofGuest(int tag) { return {Setting::guestLevel, tag}; }
};

// The push buttons' commands.
enum class Command { none, resetToDefaults, checkForUpdates, clearLog, refreshLog };

enum class RowKind {
    setting,  // title, subtitle, a control at the right (and a tile at the left)
    slider,   // title, caption, slider with ticks and end labels, maybe a value at the right
    volume,   // "Volume" with its value, the slider between two speakers
    forecast, // the example hour of autorun
    logView,  // the log text with Clear and Refresh under it
};

enum class ControlKind { none, toggle, idlePopup, stepper, password, button, levels, slider };

// What dims a row or a section: nothing, the autorun switch, the master sound switch, or one
// system's sound switch.
enum class Dependency { none, autorun, sound, systemSound };

struct OutlineRow {
    RowKind kind = RowKind::setting;
    std::string title;
    std::string subtitle;
    ControlKind control = ControlKind::none;
    SettingKey key;
    Command command = Command::none;
    std::string buttonTitle;
    std::string unit; // steppers
    int minimum = 0, maximum = 0;
    std::optional<int> guestTile; // the tag of the guest
    std::optional<SoundSystem> soundTile;
    bool spacerTile = false; // an empty 34-point tile, so titles line up under a system's
    bool strongTitle = false;
    int subtitleWidth = 360;
    bool monospacedSubtitle = false; // the log path
    // Slider rows.
    int ticks = 0;
    std::vector<std::string> ends;
    std::string caption; // fixed caption text (the mix caption is computed instead)
    bool computedCaption = false;
    bool valueLabel = false;
    Dependency dependsOn = Dependency::none;
    std::optional<SoundSystem> system; // for Dependency::systemSound
};

struct OutlineSection {
    std::optional<std::string> title;
    std::vector<OutlineRow> rows;
    std::optional<std::string> footnote;
    Dependency dependsOn = Dependency::none;
};

struct PageOutline {
    SettingsPane pane = SettingsPane::general;
    std::vector<OutlineSection> sections;
};

// What the pages show that is not theirs to know.
struct OutlineContext {
    std::string appVersion;
    std::string logPathShown;      // with ~ for the home folder
    std::string defaultsPathShown; // the same
    GuestRoster guests;            // the Autorun page's rows
};

// Every page but About, which is a monitor and texts rather than settings.
PageOutline pageOutline(SettingsPane pane, const OutlineContext& context);

// The idle-time pop-up: titles and the seconds handed to the application.
struct IdleChoice {
    const char* title;
    int seconds;
};
inline constexpr std::array<IdleChoice, 6> kIdleChoices = {{{"1 minute", 60},
                                                            {"2 minutes", 120},
                                                            {"5 minutes", 300},
                                                            {"10 minutes", 600},
                                                            {"30 minutes", 1800},
                                                            {"Off (manual only)", 0}}};
// The item showing `seconds`; a time not among them shows "5 minutes".
int idleChoiceIndex(int seconds);

// System rows of the Sound page.
const char* soundSystemTitle(SoundSystem s);
const char* soundSystemSubtitle(SoundSystem s);

// The About page's texts, ours to write.
namespace AboutTexts {
inline constexpr const char* kTitle = "Pelmora for Linux";
inline constexpr const char* kSlogan = "Your idle computer, back in 1993.";
inline constexpr const char* kStatement =
    "Pelmora turns an idle desktop into a PC of the early 1990s that runs a show by itself.\n"
    "Every file it shows is made up: it never touches your own files.";
inline constexpr const char* kHistory =
    "It began as a screen saver that typed DIR at a fake prompt, and grew one guest system at a time "
    "into a whole simulated PC.";
inline constexpr const char* kVersion = "Version 1.0 \xE2\x80\x9CTurbo\xE2\x80\x9D";
inline constexpr const char* kTagLine = "Now with 640 KB, which ought to be enough for anybody.";
inline constexpr const char* kHistoryLink = "Read the full history";
inline constexpr const char* kHistoryLinkLabel = "Show the history on the monitor";
inline constexpr const char* kChatLink = "Join us on Discord";
inline constexpr const char* kCopyright = "\xC2\xA9 2019\xE2\x80\x93"
                                          "2025 Tovan Mirel";
inline constexpr const char* kMotto = "Press any key to continue.";
} // namespace AboutTexts
