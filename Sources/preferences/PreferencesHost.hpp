// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the settings window needs from the application around it, declared here so the
// preferences know nothing of the application: the app implements it (AppPreferencesHost in
// Sources/app); tests provide fakes. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "EntryTable.hpp"
#include "MachineSettings.hpp"

class PreferencesHost {
  public:
    virtual ~PreferencesHost() = default;

    // The settings the window edits: the main thread's copy, which the configuration file loads
    // and every show copies at its start.
    virtual MachineSettings& settings() = 0;
    // The guests whose levels the Autorun page sets: the entry table's.
    virtual GuestRoster guests() { return guestRoster(); }
    // Writes the whole configuration file through its atomic writer; false when it failed, and
    // `why` says why.
    virtual bool saveSettings(std::string& why) = 0;
    // The volume reaches the sound device at once, not only at the next show.
    virtual void soundVolumeChanged(int volume) = 0;
    // One floppy head step at the current volume, whatever the sound switches say.
    virtual void playVolumePreview() = 0;

    // Idle time before the show starts by itself (the user defaults, not the configuration file).
    virtual int idleTimeout() = 0;
    virtual void updateIdleTimeout(int seconds) = 0;
    // Starting at login: the desktop's autostart entry. Setting it answers false when the entry
    // could not be written or removed.
    virtual bool startsAtLogin() = 0;
    virtual bool setStartsAtLogin(bool on) = 0;

    // Where the shell appends the command log.
    virtual std::string logPath() = 0;
    // The file of the application's own settings (the user defaults, the update feed address).
    virtual std::string userDefaultsPath() = 0;
    virtual std::string homeFolder() = 0;

    // A show runs.
    virtual bool showRunning() = 0;
    // The window closed outside a show: the application goes back to the tray alone.
    virtual void settingsWindowClosed() = 0;

    // The updater's switches; `hasUpdater` false means every switch stays off and does nothing.
    virtual bool hasUpdater() = 0;
    virtual bool updateAutoCheck() = 0;
    virtual void setUpdateAutoCheck(bool on) = 0;
    virtual bool updateAutoDownload() = 0;
    virtual void setUpdateAutoDownload(bool on) = 0;
    virtual bool updateAutoInstallAllowed() = 0;
    // `changed` runs after a switch changed anywhere; the answer ends the observation.
    virtual std::uint64_t observeUpdateSettings(std::function<void()> changed) = 0;
    virtual void stopObservingUpdateSettings(std::uint64_t token) = 0;
    virtual void checkForUpdates() = 0;
    virtual std::string appVersion() = 0;

    virtual void openInBrowser(const std::string& url) = 0;

    // The raw value of the page shown last ("Pelmora_SettingsPane" in the user defaults).
    virtual std::optional<std::string> storedPane() = 0;
    virtual void storePane(const std::string& raw) = 0;
};
