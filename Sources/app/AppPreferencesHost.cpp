// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppPreferencesHost.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "LoginItem.hpp"
#include "PreferencesWindowController.hpp"

#ifndef PELMORA_VERSION
#define PELMORA_VERSION ""
#endif

// Copies the struct, but its members are references: the caller's struct may go after this call,
// the objects behind it may not.
AppPreferencesHost::AppPreferencesHost(const PreferencesLinks& links) : links_(links) {}

// Hands out a reference, so an edit changes the shell's copy at once. saveSettings() writes that
// same object, and a failed save does not take the edit back.
MachineSettings& AppPreferencesHost::settings() {
    return links_.logic.settings(); // the main thread's copy; a running show keeps its own
}

// Two stores have to succeed, and `why` tells which problem came first. If the configuration file
// fails, the user defaults are not asked. If only they fail, the result is false although the file
// has already been written.
bool AppPreferencesHost::saveSettings(std::string& why) {
    const bool saved = links_.logic.config().save(links_.logic.settings(), &why);
    if (!saved) {
        debugLog("Settings could not be saved to the configuration file (" + why + ")");
        return false;
    }
    // The page's other settings (the idle time among them) live in the user defaults.
    if (auto problem = links_.defaults.cannotSave()) {
        why = *problem;
        return false;
    }
    return true;
}

void AppPreferencesHost::soundVolumeChanged(int volume) {
    links_.logic.setSoundVolume(volume);
}

void AppPreferencesHost::playVolumePreview() {
    links_.logic.sound().previewVolume();
}

int AppPreferencesHost::idleTimeout() {
    return links_.idle.idleTimeout();
}

void AppPreferencesHost::updateIdleTimeout(int seconds) {
    links_.idle.updateIdleTimeout(seconds);
}

// Asks about the same entry path that setStartsAtLogin() changes and keeps no flag of its own.
bool AppPreferencesHost::startsAtLogin() {
    return LoginItem::enabled(LoginItem::entryPath());
}

// The caller learns only whether it worked; the reason for a failure goes to the log.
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
    return links_.logic.logPath();
}

// Only puts the path together and opens nothing: a folder of /tmp/cfg gives /tmp/cfg/Pelmora.conf.
std::string AppPreferencesHost::userDefaultsPath() {
    // Beside the configuration file, in the folder $XDG_CONFIG_HOME (or ~/.config) decides.
    return (links_.logic.config().folder() / "Pelmora.conf").string();
}

std::string AppPreferencesHost::homeFolder() {
    return QDir::homePath().toStdString();
}

bool AppPreferencesHost::showRunning() {
    return links_.show.isInFullscreen();
}

void AppPreferencesHost::settingsWindowClosed() {
    // Returns to the policy set at launch. During a show it is left alone, so closing the settings
    // does not change the application's standing under the running show.
    if (!links_.show.isInFullscreen()) links_.presentation.setActivationPolicy(ActivationPolicy::accessory);
}

bool AppPreferencesHost::hasUpdater() {
    return links_.updates.updaterController() != nullptr;
}

bool AppPreferencesHost::updateAutoCheck() {
    // Looked up on each call instead of being kept, because there may be none yet. Without an
    // updater the switch reads as off.
    UpdateController* updater = links_.updates.updaterController();
    return updater && updater->automaticallyChecksForUpdates();
}

// Without an updater the change is dropped silently, and updateAutoCheck() goes on answering
// false.
void AppPreferencesHost::setUpdateAutoCheck(bool on) {
    if (UpdateController* updater = links_.updates.updaterController())
        updater->setAutomaticallyChecksForUpdates(on);
}

bool AppPreferencesHost::updateAutoDownload() {
    UpdateController* updater = links_.updates.updaterController();
    return updater && updater->automaticallyDownloadsUpdates();
}

void AppPreferencesHost::setUpdateAutoDownload(bool on) {
    if (UpdateController* updater = links_.updates.updaterController())
        updater->setAutomaticallyDownloadsUpdates(on);
}

bool AppPreferencesHost::updateAutoInstallAllowed() {
    UpdateController* updater = links_.updates.updaterController();
    return updater && updater->allowsAutomaticUpdates();
}

// Without an updater the callback is discarded uncalled and the token is 0. Otherwise the token is
// what stopObservingUpdateSettings() needs to end the observation.
std::uint64_t AppPreferencesHost::observeUpdateSettings(std::function<void()> changed) {
    UpdateController* updater = links_.updates.updaterController();
    return updater ? updater->observeSettings(std::move(changed)) : 0;
}

void AppPreferencesHost::stopObservingUpdateSettings(std::uint64_t token) {
    if (UpdateController* updater = links_.updates.updaterController()) updater->stopObserving(token);
}

void AppPreferencesHost::checkForUpdates() {
    links_.updates.checkForUpdates();
}

std::string AppPreferencesHost::appVersion() {
    return PELMORA_VERSION;
}

void AppPreferencesHost::openInBrowser(const std::string& url) {
    // A false result means the link could not be handed over; it is logged without the address,
    // and the caller is not told.
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        debugLog("The browser could not be started for a link of the settings window");
}

// Empty when no pane was ever stored. The text comes back unchecked, so the caller has to cope
// with a name it does not know.
std::optional<std::string> AppPreferencesHost::storedPane() {
    return links_.defaults.text(PreferencesWindowController::kPaneKey);
}

void AppPreferencesHost::storePane(const std::string& raw) {
    links_.defaults.setText(PreferencesWindowController::kPaneKey, raw);
}

QtPreferencesWindow::QtPreferencesWindow(const PreferencesLinks& links)
    : host_(std::make_unique<AppPreferencesHost>(links)),
      controller_(std::make_unique<PreferencesWindowController>(*host_)) {}

// Defined here because the header only declares PreferencesWindowController, and unique_ptr needs
// the complete type to delete it.
QtPreferencesWindow::~QtPreferencesWindow() = default;

// Closes the window but keeps the controller, so showWindow() can be called on the same object
// again.
void QtPreferencesWindow::close() {
    controller_->closeWindow();
}

void QtPreferencesWindow::showWindow() {
    controller_->showWindow();
}

// The lambda captures nothing, so it can be copied and kept freely. Each call makes a new window
// that belongs to the caller.
PreferencesFactory qtPreferencesFactory() {
    return [](const PreferencesLinks& links) -> std::unique_ptr<PreferencesWindow> {
        return std::make_unique<QtPreferencesWindow>(links);
    };
}
