// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtSingleInstance.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "DebugLog.hpp"

namespace {
// A running instance answers at once (the work runs after its answer); one that takes longer is
// busy or frozen.
constexpr int kForwardTimeoutMs = 3000;
constexpr int kNotifyTimeoutMs = 5000;
} // namespace

// Answers the one method; the work itself runs later on the main thread, so the caller has its
// answer at once and a --quit cannot cut its own reply short.
class QtSingleInstance::Receiver final : public QDBusVirtualObject {
  public:
    explicit Receiver(std::function<void(const QStringList&)> received) : received_(std::move(received)) {}

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\">"
                              "<arg name=\"arguments\" type=\"as\" direction=\"in\"/></method></interface>")
            .arg(QLatin1String(kInterface), QLatin1String(kMethod));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(kInterface) || message.member() != QLatin1String(kMethod))
            return false;
        if (message.signature() != QLatin1String("as")) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                     QStringLiteral("CommandLine takes a list of texts")));
            return true;
        }
        const QStringList arguments = message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [received = received_, arguments] { received(arguments); },
            Qt::QueuedConnection);
        return true;
    }

  private:
    std::function<void(const QStringList&)> received_;
};

QtSingleInstance::QtSingleInstance(std::function<void(const QStringList&)> received)
    : bus_(QDBusConnection::sessionBus()), receiver_(std::make_unique<Receiver>(std::move(received))) {}

QtSingleInstance::~QtSingleInstance() {
    if (registered_) {
        bus_.unregisterObject(QLatin1String(kPath));
        bus_.interface()->unregisterService(QLatin1String(kService));
    }
}

QtSingleInstance::Role QtSingleInstance::claim() {
    if (!bus_.isConnected() || !bus_.interface()) {
        debugLog("No session bus: this instance does not look for another one");
        return Role::alone;
    }
    // The object first, so a launch that finds the name also finds someone to answer.
    if (!bus_.registerVirtualObject(QLatin1String(kPath), receiver_.get())) {
        debugLog("Could not offer the command-line object on the session bus");
        return Role::alone;
    }
    registered_ = true;
    const auto reply =
        bus_.interface()->registerService(QLatin1String(kService), QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return Role::first;
    bus_.unregisterObject(QLatin1String(kPath));
    registered_ = false;
    if (otherRunning()) return Role::second;
    debugLog("The session bus refused the name " + std::string(kService) + ": running on our own");
    return Role::alone;
}

bool QtSingleInstance::otherRunning() {
    if (!bus_.isConnected() || !bus_.interface()) return false;
    const auto reply = bus_.interface()->isServiceRegistered(QLatin1String(kService));
    return reply.isValid() && reply.value();
}

QtSingleInstance::Forwarded QtSingleInstance::forward(const QStringList& arguments, QString* why) {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), QLatin1String(kMethod));
    call << arguments;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kForwardTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return Forwarded::taken;
    // The bus delivered the call and the owner is still there: it answers when it is free.
    if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply") && otherRunning()) {
        debugLog("The running Pelmora has not answered a later launch within " +
                 std::to_string(kForwardTimeoutMs) + " ms: it takes the request when it is free");
        return Forwarded::unconfirmed;
    }
    if (why) *why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return Forwarded::refused;
}

void QtSingleInstance::tellUser(const std::string& summary, const std::string& body) {
    debugLog(summary + ": " + body);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    m.setArguments({QStringLiteral("Pelmora"), QVariant::fromValue(0u), QStringLiteral("pelmora"),
                    QString::fromStdString(summary), QString::fromStdString(body), QStringList(),
                    QVariantMap(), QVariant::fromValue(-1)});
    // This launch ends next: the notification has to be on the bus before it does.
    const QDBusMessage reply = bus.call(m, QDBus::Block, kNotifyTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        debugLog("Notification not shown (" + summary + "): " + reply.errorMessage().toStdString());
}
