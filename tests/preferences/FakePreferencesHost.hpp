// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application as the settings window sees it, in memory: every save is kept as a snapshot.
#include <string>
#include <vector>

#include "PreferencesHost.hpp"

// Plays the application's part in memory, so a test can choose what the settings window reads and
// afterwards look at what the window asked for. Plain fields hold the present state, while lists
// and counters record calls such as volume pushes, idle times and opened addresses. Changing
// either update switch runs the registered observers through notify; a test that writes those
// fields directly has to call notify itself.
class FakePreferencesHost : public PreferencesHost {
  public:
    MachineSettings settingsValue;
    std::vector<MachineSettings> saved;
    // Set to false to make saveSettings report saveFailure; settingsValue keeps the change either
    // way.
    bool saveWorks = true;
    std::string saveFailure = "/home/someone/.config/Pelmora: Permission denied";
    std::vector<int> volumesPushed;
    int previews = 0;
    int idle = 300;
    std::vector<int> idleUpdates;
    bool atLogin = false;
    bool atLoginWorks = true;
    std::string log = "/nonexistent/pelm.log";
    std::string home = "/home/someone";
    std::string defaultsFile = "/home/someone/.config/Pelmora/Pelmora.conf";
    bool show = false;
    int closedOutsideShow = 0;
    bool updater = true;
    bool autoCheck = true, autoDownload = false, autoInstallAllowed = false;
    std::vector<std::function<void()>> updateObservers;
    int checks = 0;
    std::vector<std::string> opened;
    std::string version = "1.0.0";

    MachineSettings& settings() override { return settingsValue; }
    // The snapshot is taken before saveWorks is looked at, so saved counts attempts, failed ones
    // included. The reason is written only on failure.
    bool saveSettings(std::string& why) override {
        saved.push_back(settingsValue);
        if (!saveWorks) why = saveFailure;
        return saveWorks;
    }
    void soundVolumeChanged(int volume) override { volumesPushed.push_back(volume); }
    void playVolumePreview() override { ++previews; }
    int idleTimeout() override { return idle; }
    void updateIdleTimeout(int seconds) override {
        idle = seconds;
        idleUpdates.push_back(seconds);
    }
    bool startsAtLogin() override { return atLogin; }
    bool setStartsAtLogin(bool on) override {
        // A refused change leaves the old state in place, so startsAtLogin goes on telling what
        // really holds.
        if (atLoginWorks) atLogin = on;
        return atLoginWorks;
    }
    std::string logPath() override { return log; }
    std::string userDefaultsPath() override { return defaultsFile; }
    std::string homeFolder() override { return home; }
    bool showRunning() override { return show; }
    void settingsWindowClosed() override { ++closedOutsideShow; }
    bool hasUpdater() override { return updater; }
    bool updateAutoCheck() override { return autoCheck; }
    void setUpdateAutoCheck(bool on) override {
        autoCheck = on;
        notify();
    }
    bool updateAutoDownload() override { return autoDownload; }
    void setUpdateAutoDownload(bool on) override {
        // Like ours: nothing fetched is ever installed, so the updater keeps it off.
        autoDownload = on && autoInstallAllowed;
        notify();
    }
    bool updateAutoInstallAllowed() override { return autoInstallAllowed; }
    std::uint64_t observeUpdateSettings(std::function<void()> changed) override {
        // The token is the list's size after the push, one more than the index: the first observer
        // gets 1, and 0 is never handed out.
        updateObservers.push_back(std::move(changed));
        return updateObservers.size();
    }
    void stopObservingUpdateSettings(std::uint64_t token) override {
        // The slot is emptied rather than erased, because erasing would shift the later observers
        // away from their tokens. Token 0 and tokens past the end are ignored.
        if (token >= 1 && token <= updateObservers.size()) updateObservers[token - 1] = nullptr;
    }
    void checkForUpdates() override { ++checks; }
    std::string appVersion() override { return version; }
    void openInBrowser(const std::string& url) override { opened.push_back(url); }
    std::optional<std::string> pane;
    std::optional<std::string> storedPane() override { return pane; }
    void storePane(const std::string& raw) override { pane = raw; }

    void notify() {
        // Emptied slots are skipped. An observer must not register another one from in here, since
        // the push could move the vector being walked.
        for (auto& o : updateObservers)
            if (o) o();
    }
};
