// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings window in the application: the host over the shell and the application's parts,
// and the window as the delegate opens and closes it.
#include <memory>

#include "AppPorts.hpp"
#include "PreferencesHost.hpp"

class PreferencesWindowController;

class AppPreferencesHost final : public PreferencesHost {
  public:
    // The delegate owns the shell, its parts and the window's controller, so all outlive the window.
    explicit AppPreferencesHost(const PreferencesLinks& links);

    MachineSettings& settings() override;
    bool saveSettings(std::string& why) override;
    void soundVolumeChanged(int volume) override;
    void playVolumePreview() override;
    int idleTimeout() override;
    void updateIdleTimeout(int seconds) override;
    bool startsAtLogin() override;
    bool setStartsAtLogin(bool on) override;
    std::string logPath() override;
    std::string userDefaultsPath() override;
    std::string homeFolder() override;
    bool showRunning() override;
    void settingsWindowClosed() override;
    bool hasUpdater() override;
    bool updateAutoCheck() override;
    void setUpdateAutoCheck(bool on) override;
    bool updateAutoDownload() override;
    void setUpdateAutoDownload(bool on) override;
    bool updateAutoInstallAllowed() override;
    std::uint64_t observeUpdateSettings(std::function<void()> changed) override;
    void stopObservingUpdateSettings(std::uint64_t token) override;
    void checkForUpdates() override;
    std::string appVersion() override;
    void openInBrowser(const std::string& url) override;
    std::optional<std::string> storedPane() override;
    void storePane(const std::string& raw) override;

  private:
    PreferencesLinks links_;
};

// What AppDelegate keeps as its settings window.
class QtPreferencesWindow final : public PreferencesWindow {
  public:
    explicit QtPreferencesWindow(const PreferencesLinks& links);
    ~QtPreferencesWindow() override;
    void close() override;
    void showWindow() override;
    PreferencesWindowController& controller() { return *controller_; }

  private:
    std::unique_ptr<AppPreferencesHost> host_;
    std::unique_ptr<PreferencesWindowController> controller_;
};

// The factory the host application hands the delegate in its ports.
PreferencesFactory qtPreferencesFactory();
