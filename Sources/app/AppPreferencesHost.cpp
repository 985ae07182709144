// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppPreferencesHost.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "DebugLog.hpp"
#include "LoginItem.hpp"
#include "PreferencesWindowController.hpp"

#ifndef PELMORA_VERSION
#define PELMORA_VERSION ""
#endif

AppPreferencesHost::AppPreferencesHost(DOSLogic& logic, AppDelegate& app) : logic_(logic), app_(app) {}

MachineSettings& AppPreferencesHost::settings() {
    return logic_.settings(); // the main thread's copy; a running show keeps its own
}

bool AppPreferencesHost::saveSettings(std::string& why) {
    const bool saved = logic_.config().save(logic_.settings(), &why);
    if (!saved) {
        debugLog("Settings could not be saved to the configuration file (" + why + ")");
        return false;
    }
    // The page's other settings (the idle time among them) live in the user defaults.
    if (auto problem = app_.ports().defaults.cannotSave()) {
        why = *problem;
        return false;
    }
    return true;
}

void AppPreferencesHost::soundVolumeChanged(int volume) {
    logic_.setSoundVolume(volume);
}

void AppPreferencesHost::playVolumePreview() {
    logic_.sound().previewVolume();
}

int AppPreferencesHost::idleTimeout() {
    return app_.idleTimeout;
}

void AppPreferencesHost::updateIdleTimeout(int seconds) {
    app_.updateIdleTimeout(seconds);
}

bool AppPreferencesHost::startsAtLogin() {
    return LoginItem::enabled(LoginItem::entryPath());
}

bool AppPreferencesHost::setStartsAtLogin(bool on) {
    const std::filesystem::path entry = LoginItem::entryPath();
    std::string why;
    const bool done =
        on ? LoginItem::enable(entry, LoginItem::runningProgram(), &why) : LoginItem::disable(entry, &why);
    if (done)
        debugLog(on ? "Start at login: wrote " + entry.string()
                    : "Start at login: removed " + entry.string());
    else
        debugLog("Start at login not changed: " + why);
    return done;
}

std::string AppPreferencesHost::logPath() {
    return logic_.logPath();
}

std::string AppPreferencesHost::userDefaultsPath() {
    // Beside the configuration file, in the folder $XDG_CONFIG_HOME (or ~/.config) decides.
    return (logic_.config().folder() / "Pelmora.conf").string();
}

std::string AppPreferencesHost::homeFolder() {
    return QDir::homePath().toStdString();
}

bool AppPreferencesHost::showRunning() {
    return app_.isInFullscreen;
}

void AppPreferencesHost::settingsWindowClosed() {
    if (!app_.isInFullscreen) app_.ports().presentation.setActivationPolicy(ActivationPolicy::accessory);
}

bool AppPreferencesHost::hasUpdater() {
    return app_.updaterController != nullptr;
}

bool AppPreferencesHost::updateAutoCheck() {
    return app_.updaterController && app_.updaterController->automaticallyChecksForUpdates();
}

void AppPreferencesHost::setUpdateAutoCheck(bool on) {
    if (app_.updaterController) app_.updaterController->setAutomaticallyChecksForUpdates(on);
}

bool AppPreferencesHost::updateAutoDownload() {
    return app_.updaterController && app_.updaterController->automaticallyDownloadsUpdates();
}

void AppPreferencesHost::setUpdateAutoDownload(bool on) {
    if (app_.updaterController) app_.updaterController->setAutomaticallyDownloadsUpdates(on);
}

bool AppPreferencesHost::updateAutoInstallAllowed() {
    return app_.updaterController && app_.updaterController->allowsAutomaticUpdates();
}

std::uint64_t AppPreferencesHost::observeUpdateSettings(std::function<void()> changed) {
    return app_.updaterController ? app_.updaterController->observeSettings(std::move(changed)) : 0;
}

void AppPreferencesHost::stopObservingUpdateSettings(std::uint64_t token) {
    if (app_.updaterController) app_.updaterController->stopObserving(token);
}

void AppPreferencesHost::checkForUpdates() {
    app_.checkForUpdates();
}

std::string AppPreferencesHost::appVersion() {
    return PELMORA_VERSION;
}

void AppPreferencesHost::openInBrowser(const std::string& url) {
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        debugLog("The browser could not be started for a link of the settings window");
}

std::optional<std::string> AppPreferencesHost::storedPane() {
    return app_.ports().defaults.text(PreferencesWindowController::kPaneKey);
}

void AppPreferencesHost::storePane(const std::string& raw) {
    app_.ports().defaults.setText(PreferencesWindowController::kPaneKey, raw);
}

QtPreferencesWindow::QtPreferencesWindow(DOSLogic& logic, AppDelegate& app)
    : host_(std::make_unique<AppPreferencesHost>(logic, app)),
      controller_(std::make_unique<PreferencesWindowController>(*host_)) {}

QtPreferencesWindow::~QtPreferencesWindow() = default;

void QtPreferencesWindow::close() {
    controller_->closeWindow();
}

void QtPreferencesWindow::showWindow() {
    controller_->showWindow();
}

PreferencesFactory qtPreferencesFactory() {
    return [](DOSLogic& logic, AppDelegate& app) -> std::unique_ptr<PreferencesWindow> {
        return std::make_unique<QtPreferencesWindow>(logic, app);
    };
}
