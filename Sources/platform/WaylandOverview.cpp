// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandOverview.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "DebugLog.hpp"

namespace {
// Follows one boolean property of GNOME Shell and can ask for it to be turned off. The constructor
// subscribes to property changes and then reads the current value; both ways end in set(), which
// filters repeats and runs the callback. leave() only sends a request, and the state here changes
// when the shell reports it.
const QString kService = QStringLiteral("org.gnome.Shell");
const QString kPath = QStringLiteral("/org/gnome/Shell");
const QString kInterface = QStringLiteral("org.gnome.Shell");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kProperty = QStringLiteral("OverviewActive");
constexpr int kDeadlineMs = 2000;
} // namespace

WaylandOverview::WaylandOverview() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before asking, so a change made while the first question is out is not missed.
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    ask();
}

void WaylandOverview::ask() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    call << kInterface << kProperty;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kDeadlineMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) return; // not GNOME Shell
        set(reply.value().variant().toBool());
    });
}

void WaylandOverview::set(bool active) {
    const bool first = !known_;
    known_ = true;
    // The first report passes even if it equals the initial false: a first "false" runs the
    // callback, a second one stops here.
    if (!first && active == active_) return;
    active_ = active;
    if (first) debugLog(std::string("GNOME Shell's overview followed; open now: ") + (active ? "yes" : "no"));
    if (changed_) changed_(active);
}

void WaylandOverview::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                        const QStringList&) {
    // The signal covers every interface at this path, and a change of other properties comes
    // without ours.
    if (interface != kInterface) return;
    auto it = changed.find(kProperty);
    if (it != changed.end()) set(it->toBool());
}

void WaylandOverview::leave() {
    // Nothing is sent until the shell is known to be there with the overview open.
    if (!known_ || !active_) return;
    debugLog("Closing GNOME Shell's overview for the show");
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant, so the bool needs the QDBusVariant wrapper; a bare
    // one would go out as a plain boolean.
    call << kInterface << kProperty << QVariant::fromValue(QDBusVariant(false));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kDeadlineMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            debugLog("GNOME Shell did not close its overview: " + w->error().message().toStdString());
    });
}
