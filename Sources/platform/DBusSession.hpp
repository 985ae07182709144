#pragma once
#include <map>
// The session's D-Bus services around the show: our own screen-saver hold
// (org.freedesktop.ScreenSaver), the idle inhibitors of other programs (logind on the system bus,
// the GNOME session manager on the session bus) and the sleep, wake and lock signals. A service
// that is missing is logged once and answers nothing.
#include <QObject>
#include <QString>

#include "HostPorts.hpp"

class X11Desktop;

class DBusScreenSaverInhibitor final : public ScreenSaverInhibitor {
  public:
    std::optional<std::uint32_t> inhibit(const std::string& application, const std::string& reason) override;
    void uninhibit(std::uint32_t cookie) override;

  private:
    // Where the session has no screen-saver service (many Wayland desktops), the desktop
    // portal's idle inhibitor; its requests are handed out under cookies of our own.
    std::optional<std::uint32_t> inhibitThroughPortal(const std::string& reason);
    QString lastError_; // said once until it changes
    std::map<std::uint32_t, QString> portalRequests_;
    std::uint32_t nextPortalCookie_ = 0x80000000u;
};

class DBusSessionInhibitors final : public SessionInhibitorList {
  public:
    // The idle check and the screen-saver check ask within moments of each other.
    static constexpr double kReuseSeconds = 1.0;

    SessionInhibitors sessionInhibitors() override;

  private:
    bool readLogind(SessionInhibitors& into);
    bool readGnome(SessionInhibitors& into);

    std::optional<bool> logindAnswered_, gnomeAnswered_;
    std::optional<double> readAt_;
    SessionInhibitors last_;
};

class DBusSessionWatcher final : public QObject, public SessionWatcher {
    Q_OBJECT
  public:
    // `display` reports the display's own sleep; it may be missing.
    explicit DBusSessionWatcher(X11Desktop* display);
    void watch(std::function<void(SessionEvent)> handler) override;

  private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);

  private:
    X11Desktop* display_;
    std::function<void(SessionEvent)> handler_;
    bool locked_ = false;
};
