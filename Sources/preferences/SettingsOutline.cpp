// SPDX-License-Identifier: GPL-2.0-or-later
#include "SettingsOutline.hpp"

namespace {

// Builds each settings page as plain data. pageOutline picks the builder for a page; the builder
// makes its rows with the small helpers, sets the few fields they leave out, groups the rows into
// sections and returns the page by value, so no state is kept between calls. A row holds the key
// of a setting, not its value, and dimming is only named here, on a row or on a whole section.
// What depends on the installation, such as paths and the guests, comes in through OutlineContext.
OutlineRow settingRow(std::string title, std::string subtitle, ControlKind control, SettingKey key) {
    OutlineRow r;
    r.title = std::move(title);
    r.subtitle = std::move(subtitle);
    r.control = control;
    r.key = key;
    return r;
}

// The key's index stays 0, which fits settings that exist once. Settings per system, effect or
// guest need SettingKey::of or ofGuest and so go through settingRow.
OutlineRow toggleRow(std::string title, std::string subtitle, Setting setting) {
    return settingRow(std::move(title), std::move(subtitle), ControlKind::toggle, {setting});
}

OutlineRow stepperRow(std::string title, std::string subtitle, Setting setting, int lo, int hi,
                      std::string unit) {
    OutlineRow r = settingRow(std::move(title), std::move(subtitle), ControlKind::stepper, {setting});
    r.minimum = lo;
    r.maximum = hi;
    r.unit = std::move(unit);
    return r;
}

// The empty key means Setting::none: the row carries a command and edits no setting.
OutlineRow buttonRow(std::string title, std::string subtitle, std::string button, Command command) {
    OutlineRow r = settingRow(std::move(title), std::move(subtitle), ControlKind::button, {});
    r.buttonTitle = std::move(button);
    r.command = command;
    return r;
}

// Both limits are stops, so there is one tick more than the distance between them: 1 to 9 gives 9
// ticks, 0 to 4 gives 5. There may be fewer end texts than ticks, like the three of the warp
// slider.
OutlineRow sliderRow(std::string title, Setting setting, int lo, int hi, std::vector<std::string> ends) {
    OutlineRow r;
    r.kind = RowKind::slider;
    r.title = std::move(title);
    r.control = ControlKind::slider;
    r.key = {setting};
    r.minimum = lo;
    r.maximum = hi;
    r.ticks = hi - lo + 1;
    r.ends = std::move(ends);
    return r;
}

PageOutline general() {
    OutlineRow idle = settingRow("Launch Pelmora after idle", "Takes over the computer when nobody uses it.",
                                 ControlKind::idlePopup, {Setting::idleTimeout});
    OutlineRow warp = sliderRow("Warp factor", Setting::warpFactor, 1, 9,
                                {"1 = slowest", "8 = fast", "9 = skip all delays"});
    // The escapes are the UTF-8 bytes of a typographic apostrophe. A hex escape swallows every hex
    // digit that follows, so a text going on with 0-9 or a-f right after one has to be split into
    // two literals; the "s" here ends it by itself.
    warp.caption =
        "Speeds up everything Pelmora simulates, in every system: boot screens, progress bars, program "
        "output and the ghost\xE2\x80\x99s typing.";
    warp.valueLabel = true;
    // The rows are copied into the page, so idle and warp must be complete by now; a field set on
    // them later would not reach it.
    return {SettingsPane::general,
            {
                {"Starting Pelmora",
                 {idle, toggleRow("Start Pelmora when I log in",
                                  "Adds Pelmora to the programs the desktop starts at login.",
                                  Setting::startAtLogin)},
                 std::nullopt},
                {"Speed", {warp}, std::nullopt},
                {"DOS Snake",
                 {toggleRow(
                      "Enable DOS Snake Screensaver",
                      "Eats the screen when nobody types at the DOS prompt. Only with Autorun off, otherwise "
                      "the ghost takes over.",
                      Setting::saverEnabled),
                  stepperRow("Starts after", "", Setting::saverStart, 10, 3600, "seconds")},
                 std::nullopt},
                {std::nullopt,
                 {buttonRow("Reset all settings", "Restores the factory defaults on every page.",
                            "Reset to Defaults\xE2\x80\xA6", Command::resetToDefaults)},
                 std::nullopt},
            }};
}

PageOutline security() {
    return {
        SettingsPane::security,
        {
            {"Leaving Pelmora",
             {settingRow("EXIT password", "If set, the EXIT command asks for it.", ControlKind::password,
                         {Setting::exitPassword}),
              toggleRow("Lock screen on EXIT",
                        "When Pelmora ends, the desktop goes to the lock screen and asks for your password, "
                        "just like a normal screensaver.",
                        Setting::lockOnExit)},
             std::nullopt},
            {"Behavior",
             {toggleRow("Allow Ctrl+C (Break)",
                        "Ctrl+C stops a running command. Esc works either way: it quits programs and long "
                        "listings and clears the prompt.",
                        Setting::breakEnabled)},
             std::nullopt},
        }};
}

PageOutline sound() {
    // Filled by hand because sliderRow would mark it as RowKind::slider and give it 101 ticks.
    OutlineRow volume;
    volume.kind = RowKind::volume;
    volume.title = "Volume";
    volume.control = ControlKind::slider;
    volume.key = {Setting::soundVolume};
    volume.minimum = 0;
    volume.maximum = 100;
    volume.dependsOn = Dependency::sound;
    // Only the volume row depends on the master switch. The section itself must not, or the switch
    // would be dimmed by its own off position.
    PageOutline page{
        SettingsPane::sound,
        {{std::nullopt,
          {toggleRow("Sound effects", "All sounds of Pelmora. Switch a system or a single sound off below.",
                     Setting::soundEnabled),
           volume},
          std::nullopt}}};
    for (SoundSystem s : SoundSystems::allCases) {
        OutlineSection section;
        OutlineRow head =
            settingRow(soundSystemTitle(s), soundSystemSubtitle(s), ControlKind::toggle, SettingKey::of(s));
        head.soundTile = s;
        head.strongTitle = true;
        section.rows.push_back(head);
        for (SoundEffect e : SoundEffects::allCases) {
            // An effect belongs to one system, so its row lands in that system's section alone.
            if (SoundEffects::system(e) != s) continue;
            OutlineRow row =
                settingRow(std::string(SoundEffects::title(e)), std::string(SoundEffects::subtitle(e)),
                           ControlKind::toggle, SettingKey::of(e));
            row.spacerTile = true;
            // Dimming has two levels here: the section follows the master switch, the effect rows
            // also follow their system's switch, which `system` names. The head row gets no
            // dependency of its own, so it can still switch its system back on.
            row.dependsOn = Dependency::systemSound;
            row.system = s;
            section.rows.push_back(row);
        }
        // This heading and the footnote below speak for all the system sections together, so they
        // read right only while dos comes first and ql last in SoundSystems::allCases.
        if (s == SoundSystem::dos) section.title = "Per system and sound";
        if (s == SoundSystem::ql)
            section.footnote = "Linux and the Commodore 64 run silent, so they need no switch.";
        section.dependsOn = Dependency::sound;
        page.sections.push_back(section);
    }
    return page;
}

PageOutline autorun(const OutlineContext& context) {
    OutlineRow start = stepperRow("Starts after", "", Setting::autoTypeStart, 5, 300, "seconds of idle");
    start.dependsOn = Dependency::autorun;
    OutlineRow pause = stepperRow("Pause between commands",
                                  "The ghost \xE2\x80\x9Cthinks\xE2\x80\x9D at the prompt before it types.",
                                  Setting::autoDelay, 0, 30, "seconds");
    pause.dependsOn = Dependency::autorun;
    OutlineRow mix =
        sliderRow("Leave DOS", Setting::autoMixLevel, 0, 4, {"Mostly DOS", "Balanced", "Lots of variety"});
    mix.computedCaption = true;
    // The whole section follows the autorun switch, so its rows need no dependency of their own.
    // The two steppers above share a section with that switch and therefore carry it row by row.
    OutlineSection others{
        "Other systems",
        {mix},
        "Off only affects autorun. BOOT LINUX, ATA.EXE, QL.EXE, BOOT C64 and the Windows 95 boot "
        "menu always work by hand.",
        Dependency::autorun};
    // The tag is the guest's place in the roster, used for both the key and the tile: the third
    // guest gets 2 in each. Whoever reads the tags must use the roster in the same order.
    for (std::size_t tag = 0; tag < context.guests.size(); ++tag) {
        const GuestDescriptor& g = context.guests[tag];
        OutlineRow row = settingRow(g.title, g.ghost.subtitle, ControlKind::levels,
                                    SettingKey::ofGuest(static_cast<int>(tag)));
        row.guestTile = static_cast<int>(tag);
        row.strongTitle = true;
        row.subtitleWidth = 236;
        others.rows.push_back(row);
    }
    OutlineRow forecast;
    forecast.kind = RowKind::forecast;
    forecast.title = "One hour of autorun, roughly";
    forecast.subtitle = "Example run, durations estimated";
    others.rows.push_back(forecast);
    return {
        SettingsPane::autorun,
        {{std::nullopt,
          {toggleRow("Autorun", "Start the ghost writer when Pelmora sits idle.", Setting::autorunEnabled),
           start, pause},
          std::nullopt},
         others}};
}

PageOutline update(const OutlineContext& context) {
    OutlineRow check =
        buttonRow("Pelmora " + context.appVersion,
                  "Reads the update feed now and says whether a newer version is out. The feed "
                  "address is set in " +
                      context.defaultsPathShown + "; without one there is nothing to check.",
                  "Check for Updates\xE2\x80\xA6", Command::checkForUpdates);
    return {
        SettingsPane::update,
        {{"This computer", {check}, std::nullopt},
         {"Automatic updates",
          {toggleRow(
               "Check for updates automatically",
               "Once a day while a feed address is set, also during a show. A new version adds an entry "
               "to the menu and opens its window, after the show if one is running.",
               Setting::updateAutoCheck),
           toggleRow("Download and install automatically",
                     "Pelmora never downloads or installs anything by itself: a new version only opens its "
                     "release page in the browser, so this stays off.",
                     Setting::updateAutoDownload)},
          std::nullopt}}};
}

PageOutline log(const OutlineContext& context) {
    // The log's path stands in the subtitle, hence the fixed-width font and more room than the
    // default 360.
    OutlineRow logging = toggleRow("Write command log", context.logPathShown, Setting::loggingEnabled);
    logging.subtitleWidth = 440;
    logging.monospacedSubtitle = true;
    OutlineRow view;
    view.kind = RowKind::logView;
    view.title = "Recent entries";
    return {SettingsPane::log,
            {{std::nullopt, {logging}, std::nullopt}, {"Recent entries", {view}, std::nullopt}}};
}

} // namespace

PageOutline pageOutline(SettingsPane pane, const OutlineContext& context) {
    // There is no default case, so a compiler that checks switches over enums can point out a page
    // added later.
    switch (pane) {
    case SettingsPane::general:
        return general();
    case SettingsPane::autorun:
        return autorun(context);
    case SettingsPane::sound:
        return sound();
    case SettingsPane::security:
        return security();
    case SettingsPane::update:
        return update(context);
    case SettingsPane::log:
        return log(context);
    case SettingsPane::about:
        break;
    }
    // About arrives here and gets its own pane with no sections, which callers must accept as a
    // valid page.
    return {pane, {}};
}

int idleChoiceIndex(int seconds) {
    for (std::size_t i = 0; i < kIdleChoices.size(); ++i)
        if (kIdleChoices[i].seconds == seconds) return static_cast<int>(i);
    // The number is a position in kIdleChoices and must follow when that list changes. 600 is
    // found at 3 and 0, the "Off" item, at 5, while an unlisted 45 ends here; the stored time
    // itself is not changed.
    return 2; // "5 minutes"
}

const char* soundSystemTitle(SoundSystem s) {
    // Indexed by the enum's value, so the texts must stay in the order of SoundSystem and grow
    // with it; the same goes for the subtitles.
    static constexpr const char* kTitles[4] = {"MS-DOS", "Windows 95", "Atari ST", "Sinclair QL"};
    return kTitles[static_cast<int>(s)];
}

const char* soundSystemSubtitle(SoundSystem s) {
    static constexpr const char* kSubtitles[4] = {"Every sound of the PC and its DOS programs",
                                                  "Every sound of Windows 95", "Every sound of the Atari ST",
                                                  "Every sound of the Sinclair QL"};
    return kSubtitles[static_cast<int>(s)];
}
