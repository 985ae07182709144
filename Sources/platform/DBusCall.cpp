// SPDX-License-Identifier: GPL-2.0-or-later
#include "DBusCall.hpp"

QDBusMessage dbusCall(QDBusConnection bus, const QString& service, const QString& path,
                      const QString& interface, const QString& method, const QList<QVariant>& args,
                      int timeoutMs, bool autoStart) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    m.setAutoStartService(autoStart);
    return bus.call(m, QDBus::Block, timeoutMs);
}

bool dbusAnswered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}
