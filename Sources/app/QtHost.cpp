// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtHost.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include "AppPreferencesHost.hpp"
#include "DebugLog.hpp"
#include "DesktopAudioOutput.hpp"
#include "QtDOSWindow.hpp"
#include "QtStatusItem.hpp"
#include "X11Windows.hpp"
#include "XkbLayout.hpp"

// Wires the desktop backends, the application delegate and the Qt widgets together, and passes
// calls between them in both directions. The constructor makes the status item and the welcome
// panel, `launch()` fills the ports and makes the delegate, and `createShowWindow()` adds the show
// window when it is asked for. Until then `delegate_` and `window_` are null, so the callbacks
// look them up at call time and most of them do nothing without them. On a desktop without
// keyboard grabs, the compositor's answers and focus changes also pass through here to the show
// window.
QtHost::QtHost() {
    // The status item draws its title with the delegate's font, which exists once launch begins.
    status_ = std::make_unique<QtStatusItem>(
        [this]() -> const DOSFont* { return delegate_ ? delegate_->devices().dosFont() : nullptr; },
        [this](MenuAction action, int tag) {
            if (delegate_) delegate_->perform(action, tag);
        });
    // The panel reads the status item through callbacks: without one it gets no button geometry
    // and a settling time of 0.
    welcome_ = std::make_unique<QtWelcomePanel>(
        [this] { return status_ ? status_->buttonGeometry() : std::nullopt; },
        [this] { return desktop_.compositorRunning(); },
        [this]() -> const DOSFont* { return delegate_ ? delegate_->devices().dosFont() : nullptr; },
        [this] { return status_ ? status_->settlesIn() : 0.0; });
}

QtHost::~QtHost() {
    // The order is set by hand because member order alone would destroy `welcome_` after the
    // status item and the delegate its callbacks ask. The quit guard goes first, since its
    // callback uses `delegate_` without a null check.
    quitGuard_.reset();
    welcome_.reset();
    status_.reset();
    window_.reset();
    delegate_.reset();
}

void QtHost::launch() {
    KeyboardNeighbors::setDetectedLayout(XkbLayout::detect());
    HostPorts ports{timers_,
                    *this,
                    *this,
                    locker_,
                    defaults_,
                    beeper_,
                    *this,
                    *status_,
                    queue_,
                    Clock::system(),
                    std::nullopt,
                    qtPreferencesFactory(),
                    std::make_shared<DesktopAudioOutput>()};
    // The default idle source; it stays in use below when `WaylandIdle` is not available.
    ports.idleSource = &desktop_;
    // Through XWayland too: the X server there sees only the input of X clients.
    if (QtDOSWindow::desktopWithoutGrabs()) {
        waylandIdle_ = std::make_unique<WaylandIdle>();
        if (waylandIdle_->available()) ports.idleSource = waylandIdle_.get();
        shortcuts_ = std::make_unique<WaylandShortcutsInhibit>();
        shortcuts_->setOnAnswer([this](QWindow* window, WaylandShortcutsInhibit::Answer answer) {
            // These callbacks are set before any show window exists, so each one tests `window_`
            // first.
            if (!window_) return;
            window_->inhibitAnswered(window);
            // The covers ask for the shortcuts only after the show window's own request became
            // active, and only while they are up.
            if (answer == WaylandShortcutsInhibit::Answer::active && window == window_->windowHandle() &&
                covers_.shown())
                covers_.askShortcuts();
        });
        shortcuts_->setOnKeyboardFocus([this](QWindow* window, bool has) {
            if (window_) window_->keyboardFocus(window, has);
        });
        shortcuts_->setOnSuperKey([this](QWindow* window) {
            if (window_) window_->superKey(window);
        });
        shortcuts_->setOnSeatKeyboard([this](bool has) {
            if (window_) window_->seatKeyboard(has);
        });
        covers_.setShortcutsInhibit(shortcuts_.get());
        overview_ = std::make_unique<WaylandOverview>();
        overview_->setOnChanged([this](bool active) {
            // Outside a full-screen show the overview is of no interest. During one, opening it
            // counts as losing the show, and closing it brings a window that is still visible
            // forward again.
            if (!delegate_ || !delegate_->isInFullscreen() || !window_) return;
            if (active)
                delegate_->showLost("GNOME Shell's overview opened over the show");
            else if (window_->isVisible())
                window_->orderFront(); // now it can come to the front
        });
    }
    ports.clickMonitor = &desktop_;
    ports.displayPower = &desktop_;
    ports.screenSaverInhibitor = &inhibitor_;
    ports.sessionInhibitors = &inhibitors_;
    ports.sessionWatcher = &sessionWatcher_;
    ports.notifier = &notifier_;
    ports.updateFeed = &updateFeed_;
    ports.updateInterface = &updateWindow_;
    ports.welcome = welcome_.get();
    ports.showGuard = &showGuard_;
    // The ports are moved from here on, so every optional one has to be set above.
    delegate_ = std::make_shared<AppDelegate>(std::move(ports));

    // Every way out of the event loop asks the delegate first; during a show the answer is no.
    quitGuard_ = std::make_unique<QtQuitGuard>([this] {
        // Once a quit was granted the answer stays yes, and a second Quit event does not ask the
        // delegate again.
        if (terminating_) return true;
        if (delegate_->applicationShouldTerminate() == TerminateReply::cancel) return false;
        terminating_ = true;
        // The window refuses to close until told otherwise, so this has to happen before the quit
        // goes on.
        if (window_) window_->allowClose();
        return true;
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // The session can be held back only where the session manager allows interaction.
        // `terminating_` stays unset here, so a Quit event that follows asks the delegate again.
        if (delegate_->applicationShouldTerminate() == TerminateReply::cancel && manager.allowsInteraction())
            manager.cancel();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this,
                     [this] { delegate_->applicationWillTerminate(); });

    // Comes last: whatever the delegate starts from here finds the ports, the guard and the quit
    // handlers in place.
    delegate_->applicationDidFinishLaunching();
}

void QtHost::createShowWindow(DOSWindow& window, DOSView& view) {
    window_ = std::make_unique<QtDOSWindow>(window, view);
    covers_.setShowWindow(window_.get());
    window_->setOnKeyboardGrabbed([this] {
        if (delegate_) delegate_->keyboardGrabbed();
    });
    // Null where the desktop grants keyboard grabs, because `launch()` makes the inhibitor only
    // for desktops without them.
    window_->setShortcutsInhibit(shortcuts_.get());
    window_->setOnShowLost([this](const std::string& why) {
        if (delegate_) delegate_->showLost(why);
    });
}

void QtHost::setActivationPolicy(ActivationPolicy policy) {
    // The desktop has no dock to join or leave; the show window alone carries the show.
    debugLog(policy == ActivationPolicy::regular ? "Activation policy: regular"
                                                 : "Activation policy: accessory");
}

void QtHost::activateIgnoringOtherApps() {}

void QtHost::orderWindowFront() {
    // A window mapped under GNOME Shell's open overview stays a thumbnail in it.
    if (overview_ && overview_->active()) overview_->leave();
    // The covers come up and are raised first, so that the show window is ordered in front of
    // them. `orderWindowOut()` goes the other way round, and the covers hide the other screens
    // until the show window is gone.
    covers_.show();
    if (window_) window_->orderFront();
}

void QtHost::orderWindowOut() {
    if (window_) window_->orderOut();
    covers_.hide();
}

void QtHost::setShowPresentation(bool on) {
    if (window_) window_->holdKeyboard(on);
}

bool QtHost::keyboardHeld() {
    // Tells whether the keyboard is really held, not whether the show asked for it: false while a
    // refused grab is being retried.
    return window_ && window_->keyboardGrabbed();
}

void QtHost::setWindowBlank(bool blank) {
    if (window_) window_->setBlank(blank);
}

bool QtHost::showCoveredByOthers() {
    // Without X11 the stacking order cannot be read, and the answer is then that the show is
    // covered.
    if (!X11Windows::available()) return true;
    std::vector<std::uintptr_t> windows;
    // Only a visible show window is looked up; the backdrop is passed apart from our own windows.
    if (window_ && window_->isVisible()) windows.push_back(static_cast<std::uintptr_t>(window_->winId()));
    for (QWidget* cover : covers_.widgets())
        windows.push_back(static_cast<std::uintptr_t>(cover->winId()));
    return X11Windows::coveredByOthers(windows, {covers_.backdrop()});
}

void QtHost::setCursorHidden(bool hidden) {
    // Qt keeps override cursors on a stack. Hiding twice would push two and a single restore would
    // leave the pointer blank, so only a change gets through.
    if (hidden == cursorHidden_) return;
    cursorHidden_ = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void QtHost::terminate() {
    // Only a request: it reaches the quit guard as a Quit event, and the delegate can still refuse
    // it.
    QCoreApplication::quit();
}

void QtHost::capture() {
    if (window_) window_->capture();
}

void QtHost::release() {
    if (window_) window_->release();
}
