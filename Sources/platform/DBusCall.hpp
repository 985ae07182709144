// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// D-Bus method calls that never wait: the answer (or the error Qt makes of a missing service or a
// time-out) arrives later on the thread of `context`, so a hung service never holds up the host.
#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Calls without introspection; `done` runs with the reply unless `context` is gone by then.
// `autoStart` off asks a service only if it already runs.
void dbusCallAsync(QDBusConnection bus, QObject* context, const QString& service, const QString& path,
                   const QString& interface, const QString& method, const QList<QVariant>& args,
                   int timeoutMs, std::function<void(const QDBusMessage&)> done, bool autoStart = true);

// An answer with at least one value in it.
bool dbusAnswered(const QDBusMessage& reply);
