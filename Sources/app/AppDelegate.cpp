// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppDelegate.hpp"

#include <limits>

#include "DebugLog.hpp"
#include "EntryTable.hpp"

#ifndef PELMORA_VERSION
// Used when the build defines no version. The welcome panel's stored mark is compared with this
// text too, so all such builds count as the same version.
#define PELMORA_VERSION "0"
#endif

const char* const AppDelegate::kVersion = PELMORA_VERSION;

// Only takes the ports. The handlers need weak_from_this(), which is still empty inside a
// constructor, so the wiring waits for applicationDidFinishLaunching().
AppDelegate::AppDelegate(HostPorts ports) : ports_(std::move(ports)) {}

AppDelegate::~AppDelegate() {
    // The settings window watches the updater and edits the shell: it goes before both.
    preferencesController.reset();
    // The view's timer and the window's pointer grab go before the devices they point at.
    if (dosView) dosView->stopRendering();
}

// Builds from the inside out: the devices come first, then the window and view that refer to them,
// then the shell over them all. Menus, the updater, the welcome timer and the idle watch follow
// once the stored settings have been read.
void AppDelegate::applicationDidFinishLaunching() {
    debugLog("applicationDidFinishLaunching called");
    ports_.presentation.setActivationPolicy(ActivationPolicy::accessory);

    dosScreen = std::make_unique<DOSScreen>();
    {
        // A bell written by the worker sounds on the main thread.
        MainQueue& queue = ports_.mainQueue;
        Beeper& beeper = ports_.beeper;
        // Captures the queue and the beeper themselves rather than the delegate, so the worker
        // never touches the delegate to ring a bell.
        dosScreen->setBellHandler([&queue, &beeper] { queue.post([&beeper] { beeper.beep(); }); });
    }
    dosFont = std::make_unique<DOSFont>();
    dosKeyboard = std::make_unique<DOSKeyboard>(ports_.machineClock);
    dosMouse = std::make_unique<DOSMouse>(ports_.mainQueue);
    dosWindow = std::make_unique<DOSWindow>(*dosKeyboard, *dosMouse, ports_.pointer, ports_.machineClock);
    dosView = std::make_unique<DOSView>(*dosScreen, *dosFont, ports_.timers);
    dosWindow->setContentView(dosView.get());
    {
        // The worker's first change since the view last looked wakes the main thread once.
        MainQueue& queue = ports_.mainQueue;
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        dosScreen->setChangeHandler([&queue, weak] {
            // The worker only copies the weak pointer; it is locked on the main thread. Locking it
            // on the worker could leave the worker holding the last reference and running the
            // destructor there.
            queue.post([weak] {
                if (auto self = weak.lock(); self && self->dosView) self->dosView->screenChanged();
            });
        });
    }
    ports_.presentation.createShowWindow(*dosWindow, *dosView);
    ports_.presentation.orderWindowOut();

    // These pointers lead to objects the host owns, so the host must keep them alive as long as
    // dosLogic.
    MachineServices services;
    services.clock = &ports_.machineClock;
    services.mainQueue = &ports_.mainQueue;
    services.supportDir = ports_.supportDir;
    services.entries = entryTable();
    dosLogic = std::make_unique<DOSLogic>(*dosScreen, *dosKeyboard, *dosMouse, services);
    if (ports_.audioOutput) dosLogic->sound().setOutput(ports_.audioOutput);

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The delegate owns dosLogic, so a strong pointer in this handler would make a cycle and
    // neither would ever be freed.
    dosLogic->setOnExit([weak] {
        if (auto self = weak.lock()) self->leaveDOS();
    });
    // The snake saver brings the show to the front again.
    dosLogic->setOnActivateRequest([weak] {
        auto self = weak.lock();
        if (!self || !self->isInFullscreen) return; // a late request after the show changes nothing
        self->ports_.presentation.activateIgnoringOtherApps();
        self->ports_.presentation.orderWindowFront();
    });
    dosMouse->setOnEnabledChanged([weak] {
        if (auto self = weak.lock()) self->dosWindow->syncMouseCapture();
    });
    dosLogic->loadSettings();

    if (auto stored = ports_.defaults.integer(kIdleTimeoutKey)) {
        // A number outside int leaves idleTimeout as it was. Cast unchecked, a stored 4294967306
        // would typically wrap round to 10 and start shows after ten seconds.
        if (*stored >= std::numeric_limits<int>::min() && *stored <= std::numeric_limits<int>::max())
            idleTimeout = static_cast<int>(*stored);
    }

    MenuEntry app;
    app.hasSubmenu = true;
    const MenuEntry settings = MenuEntry::withShortcut("Settings\u2026", MenuAction::showPreferences, ",");
    const MenuEntry quit = MenuEntry::withShortcut("Quit Pelmora", MenuAction::quit, "q");
    app.submenu = {settings, MenuEntry::separatorEntry(), quit};
    mainMenu.entries = {app};
    ports_.menus.installMainMenu(mainMenu);

    setupMenuBar();
    noteUnexpectedShowEnd();
    startUpdater();

    const bool relaunched = ports_.defaults.boolean(kRelaunchedKey);
    // Removed as soon as it is read, so the mark silences the welcome panel for one launch only.
    ports_.defaults.remove(kRelaunchedKey);
    // With nothing stored the optional is empty and equals no version, so a first launch counts as
    // not seen, as does a launch after the version changed.
    const bool seen = ports_.defaults.text(kWelcomeVersionKey) == std::optional<std::string>(kVersion);
    if (!relaunched && !seen) {
        ports_.timers.postAfter(kWelcomeDelaySeconds, [weak] {
            if (auto self = weak.lock()) self->showWelcomePanel();
        });
    }

    watchScreenSleep();
    startIdleMonitoring();
    debugLog("App ready, idle timeout = " + std::to_string(idleTimeout) + "s");
}

// The other requests act the same for a first and a later launch; `again` matters only for a plain
// one. A first plain launch needs nothing here, since applicationDidFinishLaunching() has its own
// welcome timer.
void AppDelegate::handleLaunchRequest(LaunchRequest request, bool again) {
    switch (request) {
    case LaunchRequest::none:
        if (!again) return;
        debugLog("Launched again: pointing at the running instance");
        // The stored version is not consulted on this path, so the panel comes even when it was
        // seen before, unless a show runs or it is already open.
        showWelcomePanel();
        return;
    case LaunchRequest::start:
        debugLog("Start from the command line");
        enterDOS();
        return;
    case LaunchRequest::settings:
        menuShowPreferences();
        return;
    case LaunchRequest::quit:
        debugLog("Quit from the command line");
        menuQuit();
        return;
    }
}

// Looks only at whether a show runs. A refusal neither ends the show nor is remembered, so
// quitting has to be asked for again afterwards.
TerminateReply AppDelegate::applicationShouldTerminate() {
    if (isInFullscreen) {
        debugLog("Termination refused: a show is running");
        return TerminateReply::cancel;
    }
    return TerminateReply::now;
}

void AppDelegate::applicationWillTerminate() {
    // Whatever state the show window left, the pointer belongs to the desktop again.
    ports_.pointer.release();
}
