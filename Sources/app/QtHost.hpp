// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application on a Qt desktop: the backends of every port, the application delegate, the show
// window and the status item. Owns them in that order, so the widgets go first and the ports last.
#include <memory>

#include <QObject>

#include "AppDelegate.hpp"
#include "DBusSession.hpp"
#include "QtBeeper.hpp"
#include "QtHostTimers.hpp"
#include "QtMainQueue.hpp"
#include "QtQuitGuard.hpp"
#include "QtScreenCovers.hpp"
#include "QtShowGuard.hpp"
#include "QtUpdateFeed.hpp"
#include "QtUpdateWindow.hpp"
#include "QtUserDefaults.hpp"
#include "QtWelcomePanel.hpp"
#include "SessionScreenLocker.hpp"
#include "WaylandIdle.hpp"
#include "WaylandOverview.hpp"
#include "WaylandShortcutsInhibit.hpp"
#include "X11Desktop.hpp"

class QtDOSWindow;
class QtStatusItem;

class QtHost final : public QObject, public Presentation, public ApplicationControl, public PointerGrab {
  public:
    QtHost();
    ~QtHost() override;

    void launch();
    AppDelegate& delegate() { return *delegate_; }

    // Presentation
    void createShowWindow(DOSWindow& window, DOSView& view) override;
    void setActivationPolicy(ActivationPolicy policy) override;
    void activateIgnoringOtherApps() override;
    void orderWindowFront() override;
    void orderWindowOut() override;
    void setShowPresentation(bool on) override;
    bool keyboardHeld() override;
    void setWindowBlank(bool blank) override;
    bool showCoveredByOthers() override;
    void setCursorHidden(bool hidden) override;
    // ApplicationControl
    void terminate() override;
    // PointerGrab, through the show window once it exists
    void capture() override;
    void release() override;

  private:
    QtMainQueue queue_;
    QtHostTimers timers_;
    QtUserDefaults defaults_;
    SessionScreenLocker locker_;
    QtBeeper beeper_;
    // Around the show; made before the delegate, so they outlive it.
    X11Desktop desktop_;
    // On a Wayland desktop, in place of the X server's idle time.
    std::unique_ptr<WaylandIdle> waylandIdle_;
    // Where no window can grab the keyboard: the shortcuts inhibit and GNOME Shell's overview.
    std::unique_ptr<WaylandShortcutsInhibit> shortcuts_;
    std::unique_ptr<WaylandOverview> overview_;
    DBusScreenSaverInhibitor inhibitor_{&desktop_};
    DBusNotifier notifier_;
    DBusSessionInhibitors inhibitors_;
    DBusSessionWatcher sessionWatcher_{&desktop_};
    QtShowGuard showGuard_;
    QtUpdateFeed updateFeed_;
    QtUpdateWindow updateWindow_;
    std::unique_ptr<QtWelcomePanel> welcome_;
    std::shared_ptr<AppDelegate> delegate_;
    std::unique_ptr<QtStatusItem> status_;
    std::unique_ptr<QtDOSWindow> window_;
    QtScreenCovers covers_; // the other screens, black while the show window stands
    std::unique_ptr<QtQuitGuard> quitGuard_;
    bool cursorHidden_ = false;
    bool terminating_ = false;
};
