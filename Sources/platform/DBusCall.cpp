// SPDX-License-Identifier: GPL-2.0-or-later
#include "DBusCall.hpp"

#include <QDBusPendingCallWatcher>

// Sends a call and returns at once; a watcher owned by `context` passes the reply or error to
// `done`. If `context` is destroyed first, watcher and connection go with it and `done` does not
// run. dbusAnswered then tells a reply with a value from an error or an empty one.
void dbusCallAsync(QDBusConnection bus, QObject* context, const QString& service, const QString& path,
                   const QString& interface, const QString& method, const QList<QVariant>& args,
                   int timeoutMs, std::function<void(const QDBusMessage&)> done, bool autoStart) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    m.setAutoStartService(autoStart);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         // Deletion is deferred to the event loop, so w is still valid for reply()
                         // below.
                         w->deleteLater();
                         if (done) done(w->reply());
                     });
}

bool dbusAnswered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}
