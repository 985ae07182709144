// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One blocking D-Bus method call, for the few answers the host waits for on the main thread
// (the session's services, the desktop portal's settings).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

// Calls without introspection and waits at most `timeoutMs`; the reply, or the error Qt made
// of a missing service or a time-out. `autoStart` off asks a service only if it already runs.
QDBusMessage dbusCall(QDBusConnection bus, const QString& service, const QString& path,
                      const QString& interface, const QString& method, const QList<QVariant>& args,
                      int timeoutMs, bool autoStart = true);

// An answer with at least one value in it.
bool dbusAnswered(const QDBusMessage& reply);
