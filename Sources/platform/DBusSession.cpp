#include "DBusSession.hpp"

#include <chrono>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "DBusCall.hpp"
#include "DebugLog.hpp"
#include "X11Desktop.hpp"

namespace {

const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kGnomeSession = QStringLiteral("org.gnome.SessionManager");
const QString kGnomeSessionPath = QStringLiteral("/org/gnome/SessionManager");
const QString kGnomeInhibitor = QStringLiteral("org.gnome.SessionManager.Inhibitor");

// The main thread waits for these answers, so a hung service costs at most this long.
constexpr int kTimeoutMilliseconds = 500;

QDBusMessage call(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& args = {}, bool autoStart = true) {
    return dbusCall(bus, service, path, interface, method, args, kTimeoutMilliseconds, autoStart);
}

bool answered(const QDBusMessage& reply) {
    return dbusAnswered(reply);
}

QString describe(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() + QStringLiteral(" ") + reply.errorMessage();
    return QStringLiteral("an answer of the wrong shape");
}

std::string text(const QString& s) {
    return s.toStdString();
}

// Says once that a service came or went.
void noteAvailability(std::optional<bool>& known, bool now, const std::string& what, const QString& detail) {
    if (known == now) return;
    known = now;
    debugLog(now ? what + ": reachable" : what + ": not reachable (" + text(detail) + ")");
}

QString stringReply(const QDBusMessage& reply) {
    return answered(reply) ? reply.arguments().first().toString() : QString();
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::optional<std::uint32_t> DBusScreenSaverInhibitor::inhibit(const std::string& application,
                                                               const std::string& reason) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage reply;
    bool ok = false;
    std::uint32_t cookie = 0;
    if (bus.isConnected()) {
        reply = call(bus, kSaver, kSaverPath, kSaver, QStringLiteral("Inhibit"),
                     {QString::fromStdString(application), QString::fromStdString(reason)});
        if (answered(reply)) cookie = reply.arguments().first().toUInt(&ok);
    }
    if (ok) {
        lastError_.clear();
        return cookie;
    }
    if (bus.isConnected())
        if (const auto portal = inhibitThroughPortal(reason)) {
            lastError_.clear();
            return portal;
        }
    const QString error = bus.isConnected() ? describe(reply) : QStringLiteral("no session bus");
    if (error != lastError_) debugLog("Screen saver hold refused: " + text(error));
    lastError_ = error;
    return std::nullopt;
}

std::optional<std::uint32_t> DBusScreenSaverInhibitor::inhibitThroughPortal(const std::string& reason) {
    // Flag 8: inhibit idleness (the screen saver and the display going dark).
    QVariantMap options;
    options.insert(QStringLiteral("reason"), QString::fromStdString(reason));
    const QDBusMessage reply = call(
        QDBusConnection::sessionBus(), kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"), {QString(), QVariant::fromValue(8u), options}, false);
    if (!answered(reply)) return std::nullopt;
    const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
    if (handle.isEmpty()) return std::nullopt;
    const std::uint32_t cookie = nextPortalCookie_++;
    portalRequests_[cookie] = handle;
    debugLog("Screen saver held away through the desktop portal");
    return cookie;
}

void DBusScreenSaverInhibitor::uninhibit(std::uint32_t cookie) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (const auto it = portalRequests_.find(cookie); it != portalRequests_.end()) {
        const QDBusMessage reply =
            call(bus, kPortal, it->second, QStringLiteral("org.freedesktop.portal.Request"),
                 QStringLiteral("Close"), {}, false);
        portalRequests_.erase(it);
        if (reply.type() == QDBusMessage::ErrorMessage)
            debugLog("Screen saver hold could not be given back: " + text(describe(reply)));
        return;
    }
    const QDBusMessage reply =
        call(bus, kSaver, kSaverPath, kSaver, QStringLiteral("UnInhibit"), {QVariant::fromValue(cookie)});
    if (reply.type() == QDBusMessage::ErrorMessage)
        debugLog("Screen saver hold could not be given back: " + text(describe(reply)));
}

bool DBusSessionInhibitors::readLogind(SessionInhibitors& into) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        noteAvailability(logindAnswered_, false, "logind inhibitor list", QStringLiteral("no system bus"));
        return false;
    }
    const QDBusMessage reply =
        call(bus, kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("ListInhibitors"), {}, false);
    const bool ok = answered(reply) && reply.arguments().first().canConvert<QDBusArgument>();
    noteAvailability(logindAnswered_, ok, "logind inhibitor list", describe(reply));
    if (!ok) return false;
    // a(ssssuu): what, who, why, mode, user, process
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType) return false;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint user = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> user >> pid;
        list.endStructure();
        SessionInhibitor e;
        e.source = SessionInhibitor::Source::logind;
        e.what = text(what);
        e.who = text(who);
        e.why = text(why);
        e.mode = text(mode);
        e.pid = pid;
        into.entries.push_back(std::move(e));
    }
    list.endArray();
    return true;
}

bool DBusSessionInhibitors::readGnome(SessionInhibitors& into) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusMessage reply = call(bus, kGnomeSession, kGnomeSessionPath, kGnomeSession,
                                    QStringLiteral("GetInhibitors"), {}, false);
    const bool ok = answered(reply);
    noteAvailability(gnomeAnswered_, ok, "GNOME session inhibitor list", describe(reply));
    if (!ok) return false;

    QList<QDBusObjectPath> paths;
    const QVariant value = reply.arguments().first();
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument list = value.value<QDBusArgument>();
        list >> paths;
    } else {
        paths = value.value<QList<QDBusObjectPath>>();
    }
    for (const QDBusObjectPath& path : paths) {
        const QString p = path.path();
        SessionInhibitor e;
        e.source = SessionInhibitor::Source::gnomeSession;
        e.who = text(
            stringReply(call(bus, kGnomeSession, p, kGnomeInhibitor, QStringLiteral("GetAppId"), {}, false)));
        e.why = text(stringReply(
            call(bus, kGnomeSession, p, kGnomeInhibitor, QStringLiteral("GetReason"), {}, false)));
        const QDBusMessage flags =
            call(bus, kGnomeSession, p, kGnomeInhibitor, QStringLiteral("GetFlags"), {}, false);
        if (!answered(flags)) continue; // gone meanwhile
        e.flags = flags.arguments().first().toUInt();
        into.entries.push_back(std::move(e));
    }
    const QDBusMessage owner =
        call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
             {kGnomeSession});
    if (answered(owner)) into.sessionManagerPid = owner.arguments().first().toUInt();
    return true;
}

SessionInhibitors DBusSessionInhibitors::sessionInhibitors() {
    const double now = steadySeconds();
    if (readAt_ && now - *readAt_ < kReuseSeconds) return last_;
    SessionInhibitors found;
    readLogind(found);
    readGnome(found);
    readAt_ = now;
    last_ = found;
    return found;
}

DBusSessionWatcher::DBusSessionWatcher(X11Desktop* display) : display_(display) {}

void DBusSessionWatcher::watch(std::function<void(SessionEvent)> handler) {
    handler_ = std::move(handler);
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected() ||
        !system.connect(kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool))))
        debugLog("logind not reachable: system sleep and wake are not followed");

    QDBusConnection session = QDBusConnection::sessionBus();
    bool saver = false;
    if (session.isConnected()) {
        // Any path: desktops publish the screen saver under more than one.
        saver = session.connect(QString(), QString(), kSaver, QStringLiteral("ActiveChanged"), this,
                                SLOT(screenSaverActiveChanged(bool)));
        session.connect(QString(), QString(), QStringLiteral("org.gnome.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
    }
    if (!saver) debugLog("No session bus: the screen lock is not followed");

    if (display_)
        display_->watchDisplayPower([this](bool asleep) {
            if (handler_) handler_(asleep ? SessionEvent::screensDidSleep : SessionEvent::screensDidWake);
        });
}

void DBusSessionWatcher::prepareForSleep(bool start) {
    if (handler_) handler_(start ? SessionEvent::willSleep : SessionEvent::didWake);
}

void DBusSessionWatcher::screenSaverActiveChanged(bool active) {
    // Several interfaces may say the same; only a change is news.
    if (active == locked_) return;
    locked_ = active;
    if (handler_) handler_(active ? SessionEvent::screenLocked : SessionEvent::screenUnlocked);
}
