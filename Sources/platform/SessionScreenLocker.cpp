#include "SessionScreenLocker.hpp"

#include <functional>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include "DebugLog.hpp"

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// A method call without introspection; short time-out, the main thread waits for it.
QDBusMessage call(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 1000);
}

bool failed(const QDBusMessage& reply, const std::string& what) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    debugLog(what + ": " + reply.errorName().toStdString() + " " + reply.errorMessage().toStdString());
    return true;
}

// Asks `locked` every 50 ms until it says yes or the time is up.
bool confirmed(const std::function<bool()>& locked) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (locked()) return true;
        if (timer.elapsed() >= SessionScreenLocker::kConfirmMilliseconds) return false;
        QThread::msleep(50);
    }
}

QString ourSessionPath(QDBusConnection& bus) {
    const QDBusMessage reply =
        call(bus, kLogin1, QStringLiteral("/org/freedesktop/login1"),
             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
             {QVariant::fromValue(static_cast<uint>(::getpid()))});
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return reply.arguments().first().value<QDBusObjectPath>().path();
    // Started outside a session (an autostart service): logind's choice for this user.
    return QStringLiteral("/org/freedesktop/login1/session/auto");
}

bool firstArgumentTrue(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    QVariant v = reply.arguments().first();
    if (v.canConvert<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v.toBool();
}

} // namespace

bool SessionScreenLocker::lockSession() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        debugLog("Session lock: the system bus is not reachable");
        return false;
    }
    const QString path = ourSessionPath(bus);
    if (failed(call(bus, kLogin1, path, kSessionInterface, QStringLiteral("Lock")), "Session lock refused"))
        return false;
    const bool locked = confirmed([&] {
        return firstArgumentTrue(call(bus, kLogin1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                      QStringLiteral("Get"),
                                      {kSessionInterface, QStringLiteral("LockedHint")}));
    });
    debugLog(locked ? "Session locked"
                    : "Session lock asked for, but the session never reported itself locked");
    return locked;
}

bool SessionScreenLocker::lockScreenSaver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        debugLog("Screen saver lock: the session bus is not reachable");
        return false;
    }
    if (failed(call(bus, kSaver, kSaverPath, kSaver, QStringLiteral("Lock")), "Screen saver lock refused"))
        return false;
    const bool locked = confirmed([&] {
        return firstArgumentTrue(call(bus, kSaver, kSaverPath, kSaver, QStringLiteral("GetActive")));
    });
    debugLog(locked ? "Screen saver locked the screen"
                    : "Screen saver lock asked for, but the screen saver never reported itself active");
    return locked;
}
