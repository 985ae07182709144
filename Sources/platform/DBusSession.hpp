// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The session's D-Bus services around the show: our own screen-saver hold
// (org.freedesktop.ScreenSaver), the idle inhibitors of other programs (logind on the system bus,
// the GNOME session manager on the session bus) and the sleep, wake and lock signals. A service
// that is missing is logged once and answers nothing.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QObject>
#include <QProcess>
#include <QString>

#include "HostPorts.hpp"

class X11Desktop;

// The hold goes to every source the session has: each screen saver on the session bus that
// takes one (org.freedesktop's, MATE's, Xfce's...), also one that starts after the hold (at
// login the desktop's screen saver comes up beside us), the X server's own screen saver, and
// xscreensaver, which takes no hold, through its own command. Where the session has no
// screen-saver service (many Wayland desktops), the desktop portal's idle inhibitor stands in.
// The services answer later; a refusal is logged.
class DBusScreenSaverInhibitor final : public ScreenSaverInhibitor {
  public:
    // `x` suspends the X server's screen saver; it may be missing.
    explicit DBusScreenSaverInhibitor(X11Desktop* x);
    ~DBusScreenSaverInhibitor() override;
    std::optional<std::uint32_t> inhibit(const std::string& application, const std::string& reason) override;
    void uninhibit(std::uint32_t cookie) override;

    // The session-bus screen savers a hold goes to, with their object paths.
    static const std::vector<std::pair<QString, QString>>& saverServices();

  private:
    struct Hold;
    void inhibitAt(const std::shared_ptr<Hold>& hold, const QString& service, const QString& path);
    void saverStarted(const QString& service);
    void saverGone(const QString& service);
    void inhibitThroughPortal(const std::shared_ptr<Hold>& hold, const QString& reason);
    void refused(const QString& who, const QString& error);

    X11Desktop* x_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<class QDBusServiceWatcher> saverWatch_;
    std::unique_ptr<class XscreensaverHeartbeat> heartbeat_;
    std::map<std::uint32_t, std::shared_ptr<Hold>> holds_;
    std::uint32_t nextCookie_ = 1;
    std::set<QString> refusalsLogged_; // each said once
};

// Desktop notifications (org.freedesktop.Notifications).
class DBusNotifier final : public Notifier {
  public:
    void notify(const std::string& summary) override;
};

// The list is read in the background: every call goes out at once and the reading ends when
// all have answered or its deadline has passed, whichever comes first. The checks take the last
// finished reading; a reading still under way is not started again.
class DBusSessionInhibitors final : public SessionInhibitorList {
  public:
    // The idle check and the screen-saver check ask within moments of each other.
    static constexpr double kReuseSeconds = 1.0;
    // The whole reading, however many inhibitors the services list.
    static constexpr int kReadingDeadlineMilliseconds = 1500;
    // How long a session manager that left calls unanswered is not asked again.
    static constexpr double kHungPauseSeconds = 60.0;

    DBusSessionInhibitors();
    ~DBusSessionInhibitors() override;
    SessionInhibitors sessionInhibitors() override;

  private:
    struct Reading;
    void startReading();
    void readLogind(const std::shared_ptr<Reading>& reading);
    void readGnome(const std::shared_ptr<Reading>& reading);
    void settle(const std::shared_ptr<Reading>& reading, bool deadlinePassed);

    std::unique_ptr<QObject> context_;
    std::shared_ptr<Reading> reading_; // under way
    std::optional<bool> logindAnswered_, gnomeAnswered_;
    std::optional<double> readAt_;
    std::optional<double> gnomeQuietUntil_;
    SessionInhibitors last_;
};

class DBusSessionWatcher final : public QObject, public SessionWatcher {
    Q_OBJECT
  public:
    static constexpr int kXscreensaverRetryMilliseconds = 60000;
    // `display` reports the display's own sleep; it may be missing.
    explicit DBusSessionWatcher(X11Desktop* display);
    ~DBusSessionWatcher() override;
    void watch(std::function<void(SessionEvent)> handler) override;

  private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&);

  private:
    X11Desktop* display_;
    std::function<void(SessionEvent)> handler_;
    // The screen counts as locked while any locker says so: the screen savers on the session
    // bus, logind's LockedHint, xscreensaver.
    enum Source { saverSource, logindSource, xscreensaverSource, sourceCount };
    void setLocked(Source source, bool locked);
    void watchXscreensaver();
    bool lockedBy_[sourceCount] = {};
    bool locked_ = false;
    std::unique_ptr<QProcess> xscreensaverWatch_;
};
