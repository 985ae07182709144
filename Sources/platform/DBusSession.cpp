// SPDX-License-Identifier: GPL-2.0-or-later
#include "DBusSession.hpp"

#include <algorithm>
#include <chrono>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>

#include "DBusCall.hpp"
#include "DebugLog.hpp"
#include "X11Desktop.hpp"
#include "XscreensaverHeartbeat.hpp"

namespace {

// Connects the program to the desktop session over D-Bus, with X11 and xscreensaver beside it:
// holding the screen saver off, showing notifications, listing who inhibits the session, and
// reporting sleep, lock and display changes. Calls to services go out without waiting, and each
// answer arrives later in a lambda. For holds and readings that lambda shares a Hold or Reading,
// which thus outlives the function that began it; the flags `released` and `finished` tell a late
// answer that its request is over. The inhibitor classes tie their callbacks to context_, so these
// stop when that object is destroyed.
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

// The longest any one call may take; a reading of the inhibitors has its own deadline.
constexpr int kTimeoutMilliseconds = 500;

bool answered(const QDBusMessage& reply) {
    return dbusAnswered(reply);
}

// Also gets replies that are in order, since callers build the text before they know whether it is
// needed. The second wording covers a reply that is no error but lacks the expected value.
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
    // An empty `known` equals neither true nor false, so the first finding is logged either way
    // and after that only a change.
    if (known == now) return;
    known = now;
    debugLog(now ? what + ": reachable" : what + ": not reachable (" + text(detail) + ")");
}

QString stringReply(const QDBusMessage& reply) {
    return answered(reply) ? reply.arguments().first().toString() : QString();
}

// The steady clock does not jump when the wall clock is set. Its value has no meaning by itself;
// only differences count.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The state of one inhibit call, shared by holds_ and the callbacks still waiting. `granted` and
// `portalRequest` are what has to be given back; `released` turns a grant that comes too late into
// an immediate return.
struct DBusScreenSaverInhibitor::Hold {
    // A cookie means something only to the service that issued it, so the two are kept together
    // with the path to call.
    struct Grant {
        QString service, path;
        std::uint32_t cookie;
    };
    QString application, reason;
    std::vector<Grant> granted;
    std::set<QString> asked; // the services asked, answered or not
    QString portalRequest;
    bool suspendedX = false;
    bool released = false;
    int pending = 0;
};

// The interface of each service bears the service's own name, which is why inhibitAt passes
// `service` for both. DBusSessionWatcher::watch goes through the same list, so an entry added here
// is asked for holds and listened to for locks.
const std::vector<std::pair<QString, QString>>& DBusScreenSaverInhibitor::saverServices() {
    static const std::vector<std::pair<QString, QString>> services = {
        {kSaver, kSaverPath},
        {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
        {QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("/org/mate/ScreenSaver")},
        {QStringLiteral("org.xfce.ScreenSaver"), QStringLiteral("/org/xfce/ScreenSaver")},
        {QStringLiteral("org.cinnamon.ScreenSaver"), QStringLiteral("/org/cinnamon/ScreenSaver")},
    };
    return services;
}

DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(X11Desktop* x)
    : x_(x), context_(std::make_unique<QObject>()), heartbeat_(std::make_unique<XscreensaverHeartbeat>()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus saverWatch_ stays null, which inhibit reads as no service being able
    // to turn up later.
    if (!bus.isConnected()) return;
    QStringList names;
    for (const auto& [service, path] : saverServices())
        names << service;
    saverWatch_ = std::make_unique<QDBusServiceWatcher>();
    saverWatch_->setConnection(bus);
    saverWatch_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    saverWatch_->setWatchedServices(names);
    QObject::connect(saverWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
                     [this](const QString& service, const QString& oldOwner, const QString& newOwner) {
                         // A start has no old owner, an end has no new one, and a takeover has
                         // both. The loss is handled first, as otherwise saverStarted would find
                         // the service in `asked` and skip it.
                         if (!oldOwner.isEmpty()) saverGone(service);
                         if (!newOwner.isEmpty()) saverStarted(service);
                     });
}

DBusScreenSaverInhibitor::~DBusScreenSaverInhibitor() = default;

void DBusScreenSaverInhibitor::refused(const QString& who, const QString& error) {
    const QString line = who + QStringLiteral(": ") + error;
    // insert tells whether the line is new, so the same error from the same service is logged
    // once.
    if (!refusalsLogged_.insert(line).second) return;
    debugLog("Screen saver hold refused by " + text(line));
}

namespace {
// Sends a call without waiting for it; `done` gets the reply.
void sendAsync(QObject* context, const QDBusMessage& m, std::function<void(const QDBusMessage&)> done) {
    // `context` owns the watcher: when it goes, the watcher goes too and `done` is not run.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(m, kTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         done(w->reply());
                     });
}

QDBusMessage methodCall(const QString& service, const QString& path, const QString& interface,
                        const QString& method, const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    // Otherwise the bus would launch an absent service just to answer the call.
    m.setAutoStartService(false);
    return m;
}

// Asks the bus daemon and waits for its answer, unlike the calls to the services. Without a
// connection there is no interface object, and the service counts as not registered.
bool registered(const QString& service) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}
} // namespace

void DBusScreenSaverInhibitor::inhibitAt(const std::shared_ptr<Hold>& hold, const QString& service,
                                         const QString& path) {
    // Noted when the call goes out, not when it is answered, so that saverStarted does not ask the
    // same service again meanwhile.
    hold->asked.insert(service);
    ++hold->pending;
    sendAsync(
        context_.get(),
        methodCall(service, path, service, QStringLiteral("Inhibit"), {hold->application, hold->reason}),
        [this, hold, service, path](const QDBusMessage& reply) {
            --hold->pending;
            bool ok = false;
            // Success is judged by `ok`, not by the number: an error, an empty reply or a value
            // that is no number leaves it false, while a cookie of 0 would be accepted.
            const std::uint32_t cookie = answered(reply) ? reply.arguments().first().toUInt(&ok) : 0;
            if (!ok) {
                // A screen saver without holds of its own (GNOME's) is no refusal.
                if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
                    refused(service, describe(reply));
                return;
            }
            // The hold can have lapsed in two ways while the call was out: uninhibit ran, or
            // saverGone removed the service. uninhibit could not return a cookie it had not seen,
            // so it is returned here.
            if (hold->released || !hold->asked.count(service)) {
                sendAsync(context_.get(),
                          methodCall(service, path, service, QStringLiteral("UnInhibit"),
                                     {QVariant::fromValue(cookie)}),
                          [](const QDBusMessage&) {});
                return;
            }
            hold->granted.push_back({service, path, cookie});
            debugLog("Screen saver held by " + text(service) + " (cookie " + std::to_string(cookie) + ")");
        });
}

void DBusScreenSaverInhibitor::saverStarted(const QString& service) {
    for (const auto& [known, path] : saverServices()) {
        if (known != service) continue;
        for (auto& [cookie, hold] : holds_)
            if (!hold->released && !hold->asked.count(service)) {
                debugLog("Screen saver " + text(service) + " started: it gets the hold too");
                inhibitAt(hold, service, path);
            }
    }
}

void DBusScreenSaverInhibitor::saverGone(const QString& service) {
    // Its holds went with it; a new one of that name is asked afresh.
    for (auto& [cookie, hold] : holds_) {
        hold->asked.erase(service);
        // No UnInhibit is sent for these: the owner that issued the cookies is gone, and a
        // successor would not know them.
        std::erase_if(hold->granted, [&service](const Hold::Grant& g) { return g.service == service; });
    }
}

// Uses the X suspension, the xscreensaver heartbeat and every registered screen saver service side
// by side; the portal is asked only if none of those services is registered. `tried` means that a
// way was open, not that a hold was granted, since the D-Bus answers come in after the cookie has
// been returned. A refusal there is logged and does not reach the caller.
std::optional<std::uint32_t> DBusScreenSaverInhibitor::inhibit(const std::string& application,
                                                               const std::string& reason) {
    auto hold = std::make_shared<Hold>();
    hold->application = QString::fromStdString(application);
    hold->reason = QString::fromStdString(reason);
    if (x_ && x_->suspendScreenSaver(true)) hold->suspendedX = true;
    const bool heartbeat = heartbeat_->hold(true);
    bool tried = hold->suspendedX || heartbeat;
    bool anySaver = false;
    if (QDBusConnection::sessionBus().isConnected()) {
        for (const auto& [service, path] : saverServices()) {
            if (!registered(service)) continue;
            anySaver = tried = true;
            inhibitAt(hold, service, path);
        }
        if (!anySaver && registered(kPortal)) {
            tried = true;
            inhibitThroughPortal(hold, hold->reason);
        }
    }
    // Without a screen saver yet, one that starts later still gets the hold.
    if (saverWatch_) tried = true;
    if (!tried) {
        heartbeat_->hold(false);
        refused(QStringLiteral("the session"),
                QStringLiteral("no screen saver service and no X screen saver"));
        return std::nullopt;
    }
    if (hold->suspendedX) debugLog("X screen saver suspended");
    // This cookie is the class's own and stands for the whole bundle; the cookies of the services
    // stay inside the Hold.
    const std::uint32_t cookie = nextCookie_++;
    holds_[cookie] = hold;
    return cookie;
}

// The portal hands back the path of a request object instead of a number, and the hold lasts until
// Close is called on that object.
void DBusScreenSaverInhibitor::inhibitThroughPortal(const std::shared_ptr<Hold>& hold,
                                                    const QString& reason) {
    // Flag 8: inhibit idleness (the screen saver and the display going dark).
    QVariantMap options;
    options.insert(QStringLiteral("reason"), reason);
    sendAsync(context_.get(),
              methodCall(kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
                         QStringLiteral("Inhibit"), {QString(), QVariant::fromValue(8u), options}),
              [this, hold](const QDBusMessage& reply) {
                  const QString handle =
                      answered(reply) ? reply.arguments().first().value<QDBusObjectPath>().path() : QString();
                  // An error, an empty reply and a value that is no object path all end as an
                  // empty handle, so one test covers them.
                  if (handle.isEmpty()) {
                      refused(kPortal, describe(reply));
                      return;
                  }
                  // uninhibit ran before the handle was known and had nothing to close, so the
                  // request is closed here.
                  if (hold->released) {
                      sendAsync(context_.get(),
                                methodCall(kPortal, handle, QStringLiteral("org.freedesktop.portal.Request"),
                                           QStringLiteral("Close")),
                                [](const QDBusMessage&) {});
                      return;
                  }
                  hold->portalRequest = handle;
                  debugLog("Screen saver held away through the desktop portal");
              });
}

void DBusScreenSaverInhibitor::uninhibit(std::uint32_t cookie) {
    const auto it = holds_.find(cookie);
    // An unknown cookie, or one that was already given back, does nothing.
    if (it == holds_.end()) return;
    // A copy of the pointer, because the erase below destroys the one in the map.
    const std::shared_ptr<Hold> hold = it->second;
    // Has to come before otherSuspends and holds_.empty() are worked out below, or this hold would
    // count itself and the X screen saver would stay suspended.
    holds_.erase(it);
    // Answers still on their way are given back as they arrive.
    hold->released = true;
    // Makes a reply handler that only logs an error. The hold counts as released whatever the
    // service answers.
    const auto given = [](const QString& who) {
        return [who](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ErrorMessage)
                debugLog("Screen saver hold could not be given back to " + text(who) + ": " +
                         text(describe(reply)));
        };
    };
    for (const Hold::Grant& grant : hold->granted)
        sendAsync(context_.get(),
                  methodCall(grant.service, grant.path, grant.service, QStringLiteral("UnInhibit"),
                             {QVariant::fromValue(grant.cookie)}),
                  given(grant.service));
    if (!hold->portalRequest.isEmpty())
        sendAsync(context_.get(),
                  methodCall(kPortal, hold->portalRequest, QStringLiteral("org.freedesktop.portal.Request"),
                             QStringLiteral("Close")),
                  given(kPortal));
    const bool otherSuspends =
        std::any_of(holds_.begin(), holds_.end(), [](auto& h) { return h.second->suspendedX; });
    // The X suspension and the heartbeat are shared by all holds. If two holds suspended X,
    // releasing the first leaves it suspended and releasing the second resumes it.
    if (hold->suspendedX && !otherSuspends && x_) x_->suspendScreenSaver(false);
    if (holds_.empty()) heartbeat_->hold(false);
}

void DBusNotifier::notify(const std::string& summary) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        debugLog("No session bus: notification not shown (" + summary + ")");
        return;
    }
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The explicit fromValue calls fix the D-Bus types, as Notify expects an unsigned id and a
    // signed time-out. Id 0 replaces no earlier notification, and -1 leaves the expiry to the
    // notification server.
    m.setArguments({QStringLiteral("Pelmora"), QVariant::fromValue(0u), QStringLiteral("pelmora"),
                    QString::fromStdString(summary), QString(), QStringList(), QVariantMap(),
                    QVariant::fromValue(-1)});
    // This watcher has no parent, so the deleteLater in its handler is what frees it. The handler
    // keeps its own copy of the summary, as notify has returned by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, kTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [summary](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ErrorMessage)
            debugLog("Notification not shown (" + summary + "): " + text(describe(reply)));
    });
}

// One round of questions about inhibitors, shared by its callbacks. `pending` counts the calls
// sent and not yet answered; the round ends when it falls to 0 or the deadline passes, and after
// that `finished` makes late answers fall away.
struct DBusSessionInhibitors::Reading {
    // settle passes on only the entries whose flags were answered; a missing name or reason merely
    // stays empty.
    struct Listed {
        SessionInhibitor entry;
        bool flagsAnswered = false;
    };
    std::vector<SessionInhibitor> logind;
    std::vector<Listed> gnome; // in the order the session manager lists them
    std::optional<std::uint32_t> sessionManagerPid;
    bool logindSettled = false, gnomeSettled = false; // each list's own answer is in
    bool gnomeHung = false;                           // a call to the session manager went unanswered
    int pending = 0;
    bool finished = false;
};

DBusSessionInhibitors::DBusSessionInhibitors() : context_(std::make_unique<QObject>()) {}

DBusSessionInhibitors::~DBusSessionInhibitors() = default;

void DBusSessionInhibitors::readLogind(const std::shared_ptr<Reading>& reading) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Nothing will arrive for this list, so it is marked as settled and the deadline does not
        // report it once more.
        reading->logindSettled = true;
        noteAvailability(logindAnswered_, false, "logind inhibitor list", QStringLiteral("no system bus"));
        return;
    }
    ++reading->pending;
    dbusCallAsync(
        bus, context_.get(), kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("ListInhibitors"), {},
        kTimeoutMilliseconds,
        [this, reading](const QDBusMessage& reply) {
            --reading->pending;
            // By now settle has moved the entries out and published the result, so a late answer
            // has nowhere to go.
            if (reading->finished) return;
            reading->logindSettled = true;
            // A compound value that Qt has no ready type for arrives packed in a QDBusArgument. A
            // reply of some other shape is noted as not reachable instead of being unpacked.
            const bool ok = answered(reply) && reply.arguments().first().canConvert<QDBusArgument>();
            noteAvailability(logindAnswered_, ok, "logind inhibitor list", describe(reply));
            if (ok) {
                // a(ssssuu): what, who, why, mode, user, process
                const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
                if (list.currentType() == QDBusArgument::ArrayType) {
                    list.beginArray();
                    while (!list.atEnd()) {
                        QString what, who, why, mode;
                        uint user = 0, pid = 0;
                        list.beginStructure();
                        // QDBusArgument is read as a stream, so the order and types here have to
                        // follow the signature above.
                        list >> what >> who >> why >> mode >> user >> pid;
                        list.endStructure();
                        SessionInhibitor e;
                        e.source = SessionInhibitor::Source::logind;
                        e.what = text(what);
                        e.who = text(who);
                        e.why = text(why);
                        e.mode = text(mode);
                        e.pid = pid;
                        reading->logind.push_back(std::move(e));
                    }
                    list.endArray();
                }
            }
            // `pending` also counts the GNOME calls, so whichever list finishes last ends the
            // round.
            if (reading->pending == 0) settle(reading, false);
        },
        false);
}

void DBusSessionInhibitors::readGnome(const std::shared_ptr<Reading>& reading) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reading->gnomeSettled = true;
        return;
    }
    // One call's answer, counted; the reading settles once the last of them is in.
    const auto ask = [this, bus, reading](const QString& service, const QString& path,
                                          const QString& interface, const QString& method,
                                          std::function<void(const QDBusMessage&)> take) {
        ++reading->pending;
        dbusCallAsync(
            bus, context_.get(), service, path, interface, method, {}, kTimeoutMilliseconds,
            [this, reading, take = std::move(take)](const QDBusMessage& reply) {
                --reading->pending;
                if (reading->finished) return;
                // This error is what a time-out looks like. Others, such as a service that is not
                // there, come back promptly and do not mark the manager as hung.
                if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply"))
                    reading->gnomeHung = true;
                // Has to run before the test below: the handler for GetInhibitors sends further
                // calls and so raises `pending`. Tested first, the count would already be 0 and
                // the round could end with no inhibitor read.
                take(reply);
                if (reading->pending == 0) settle(reading, false);
            },
            false);
    };
    // The handler captures `ask` by copy, since it runs after readGnome has returned and the local
    // one is gone.
    ask(kGnomeSession, kGnomeSessionPath, kGnomeSession, QStringLiteral("GetInhibitors"),
        [this, bus, reading, ask](const QDBusMessage& reply) {
            reading->gnomeSettled = true;
            const bool ok = answered(reply);
            noteAvailability(gnomeAnswered_, ok, "GNOME session inhibitor list", describe(reply));
            if (!ok) return;
            QList<QDBusObjectPath> paths;
            const QVariant value = reply.arguments().first();
            // The list may arrive still packed or already converted by Qt; both ways lead to the
            // same paths.
            if (value.canConvert<QDBusArgument>()) {
                const QDBusArgument list = value.value<QDBusArgument>();
                list >> paths;
            } else {
                paths = value.value<QList<QDBusObjectPath>>();
            }
            // Every inhibitor's three getters go out together: one that never answers costs
            // the reading its deadline, not a wait per call.
            reading->gnome.resize(static_cast<std::size_t>(paths.size()));
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const QString p = paths[i].path();
                const auto at = static_cast<std::size_t>(i);
                reading->gnome[at].entry.source = SessionInhibitor::Source::gnomeSession;
                ask(kGnomeSession, p, kGnomeInhibitor, QStringLiteral("GetAppId"),
                    [reading, at](const QDBusMessage& r) {
                        reading->gnome[at].entry.who = text(stringReply(r));
                    });
                ask(kGnomeSession, p, kGnomeInhibitor, QStringLiteral("GetReason"),
                    [reading, at](const QDBusMessage& r) {
                        reading->gnome[at].entry.why = text(stringReply(r));
                    });
                ask(kGnomeSession, p, kGnomeInhibitor, QStringLiteral("GetFlags"),
                    [reading, at](const QDBusMessage& r) {
                        if (!answered(r)) return; // gone meanwhile
                        reading->gnome[at].entry.flags = r.arguments().first().toUInt();
                        reading->gnome[at].flagsAnswered = true;
                    });
            }
            // This question goes to the bus daemon, not to the session manager, and carries an
            // argument. `ask` sends none and would blame a time-out on the session manager, so the
            // counting is done by hand here.
            ++reading->pending;
            dbusCallAsync(bus, context_.get(), QStringLiteral("org.freedesktop.DBus"),
                          QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                          QStringLiteral("GetConnectionUnixProcessID"), {kGnomeSession}, kTimeoutMilliseconds,
                          [this, reading](const QDBusMessage& owner) {
                              --reading->pending;
                              if (reading->finished) return;
                              if (answered(owner))
                                  reading->sessionManagerPid = owner.arguments().first().toUInt();
                              if (reading->pending == 0) settle(reading, false);
                          });
        });
}

// Ends a round and publishes what has come in. Both the last answer and the deadline timer lead
// here; the first one does the work and the other returns at the `finished` test.
void DBusSessionInhibitors::settle(const std::shared_ptr<Reading>& reading, bool deadlinePassed) {
    if (reading->finished) return;
    reading->finished = true;
    // With reading_ cleared, sessionInhibitors may start the next round.
    if (reading_ == reading) reading_.reset();
    if (deadlinePassed) {
        const QString late = QStringLiteral("no answer within ") +
                             QString::number(kReadingDeadlineMilliseconds) + QStringLiteral(" ms");
        // Only a list whose own answer is still out is reported. If the list came and only details
        // of its entries are late, its service counts as reachable.
        if (!reading->logindSettled) noteAvailability(logindAnswered_, false, "logind inhibitor list", late);
        if (!reading->gnomeSettled)
            noteAvailability(gnomeAnswered_, false, "GNOME session inhibitor list", late);
    }
    // A session manager that leaves calls unanswered is left alone for a while: each call it
    // never answers stays pending on the bus for minutes.
    if (reading->gnomeHung || (deadlinePassed && reading->pending > 0)) {
        if (!gnomeQuietUntil_)
            debugLog("GNOME session inhibitor list: calls went unanswered; asked again every " +
                     std::to_string(static_cast<int>(kHungPauseSeconds)) + " s");
        gnomeQuietUntil_ = steadySeconds() + kHungPauseSeconds;
    } else if (reading->gnomeSettled) {
        gnomeQuietUntil_.reset();
    }
    SessionInhibitors found;
    found.entries = std::move(reading->logind);
    for (Reading::Listed& listed : reading->gnome)
        if (listed.flagsAnswered) found.entries.push_back(std::move(listed.entry));
    found.sessionManagerPid = reading->sessionManagerPid;
    // The result is replaced as a whole, so callers see either the previous round or this one, not
    // a mixture.
    last_ = std::move(found);
    // Taken at the end of the round, so the time of reuse runs from when the result is there, not
    // from when it was asked for.
    readAt_ = steadySeconds();
}

void DBusSessionInhibitors::startReading() {
    auto reading = std::make_shared<Reading>();
    reading_ = reading;
    // Replies are delivered from the event loop, not from inside these calls. `pending` therefore
    // cannot fall to 0 between the two readers and end the round before GNOME is asked.
    readLogind(reading);
    if (!gnomeQuietUntil_ || steadySeconds() >= *gnomeQuietUntil_)
        readGnome(reading);
    else
        reading->gnomeSettled = true;
    // No call went out, for instance without either bus, so no answer would ever end this round;
    // it is settled on the spot.
    if (reading->pending == 0) {
        settle(reading, false);
        return;
    }
    // The timer is not cancelled when the answers come in sooner. It keeps the Reading alive until
    // it fires, and settle then returns at once.
    QTimer::singleShot(kReadingDeadlineMilliseconds, context_.get(),
                       [this, reading] { settle(reading, true); });
}

// Returns the result of the last finished round without waiting and at most sets a new one going,
// whose findings a later call sees. The first call therefore returns the list still unfilled.
// While a round is running no second one is started.
SessionInhibitors DBusSessionInhibitors::sessionInhibitors() {
    if (!reading_ && (!readAt_ || steadySeconds() - *readAt_ >= kReuseSeconds)) startReading();
    return last_;
}

DBusSessionWatcher::DBusSessionWatcher(X11Desktop* display) : display_(display) {}

DBusSessionWatcher::~DBusSessionWatcher() {
    if (!xscreensaverWatch_) return;
    // Has to come before the kill: the `finished` signal would otherwise reach the handler that
    // marks the source unlocked and schedules a restart.
    xscreensaverWatch_->disconnect();
    xscreensaverWatch_->kill();
    // Gives the killed process up to a second to end before the QProcess object is destroyed.
    xscreensaverWatch_->waitForFinished(1000);
}

void DBusSessionWatcher::watch(std::function<void(SessionEvent)> handler) {
    // Stored before anything is subscribed, so that no event finds the handler unset.
    handler_ = std::move(handler);
    QDBusConnection system = QDBusConnection::systemBus();
    // The slots are named by text in these connections. A changed name or signature of
    // prepareForSleep, screenSaverActiveChanged or sessionPropertiesChanged would still compile
    // and show up only as a connection that fails at run time.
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
        // kSaver is skipped because the subscription above already covers its interface from any
        // sender; the others are added under their own interface names.
        for (const auto& [service, path] : DBusScreenSaverInhibitor::saverServices())
            if (service != kSaver)
                session.connect(QString(), QString(), service, QStringLiteral("ActiveChanged"), this,
                                SLOT(screenSaverActiveChanged(bool)));
    }
    if (!saver) debugLog("No session bus: the screen lock is not followed");

    // logind's hint, set by the lockers that answer its lock.
    if (system.isConnected()) {
        // The session's object path is not known beforehand, so logind is asked which session this
        // process belongs to, and the property signal is subscribed to once the answer is in.
        dbusCallAsync(
            system, this, kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("GetSessionByPID"),
            {QVariant::fromValue(static_cast<uint>(::getpid()))}, kTimeoutMilliseconds,
            [this, system](const QDBusMessage& reply) mutable {
                // If logind knows no session for this process, its hint is simply not followed;
                // the screen saver signals and xscreensaver still report locks.
                if (!answered(reply)) return;
                system.connect(kLogin1, reply.arguments().first().value<QDBusObjectPath>().path(),
                               QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), this,
                               SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
            },
            false);
    }
    watchXscreensaver();

    if (display_)
        display_->watchDisplayPower([this](bool asleep) {
            if (handler_) handler_(asleep ? SessionEvent::screensDidSleep : SessionEvent::screensDidWake);
        });
}

// logind sends the same signal twice: with true before the system sleeps and with false after it
// has woken.
void DBusSessionWatcher::prepareForSleep(bool start) {
    if (handler_) handler_(start ? SessionEvent::willSleep : SessionEvent::didWake);
}

void DBusSessionWatcher::screenSaverActiveChanged(bool active) {
    // The signals of all the screen saver services share this one source, so the latest of them
    // decides its state.
    setLocked(saverSource, active);
}

void DBusSessionWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList&) {
    // The signal carries the name of the interface whose properties changed, and one object can
    // have several.
    if (interface != QStringLiteral("org.freedesktop.login1.Session")) return;
    const auto hint = changed.find(QStringLiteral("LockedHint"));
    // Only changed properties are in the map. When LockedHint is not among them, the known state
    // stays as it is.
    if (hint != changed.end()) setLocked(logindSource, hint->toBool());
}

void DBusSessionWatcher::watchXscreensaver() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xscreensaver-command"));
    if (program.isEmpty()) return;
    // It prints a line as the screen blanks, locks and unblanks; it ends when xscreensaver is
    // not running, and is started again a while later.
    xscreensaverWatch_ = std::make_unique<QProcess>();
    QProcess* watch = xscreensaverWatch_.get();
    watch->setStandardInputFile(QProcess::nullDevice());
    // Error output is not read anywhere here, so it is discarded instead of piling up in the
    // QProcess buffer.
    watch->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(watch, &QProcess::readyReadStandardOutput, this, [this, watch] {
        // Output can arrive in pieces. An unfinished line stays in the buffer until the rest of it
        // comes with a later signal.
        while (watch->canReadLine()) {
            const QByteArray line = watch->readLine();
            // Lines with other beginnings are passed over; in particular BLANK changes nothing, as
            // a dark screen is not yet a locked one.
            if (line.startsWith("LOCK"))
                setLocked(xscreensaverSource, true);
            else if (line.startsWith("UNBLANK"))
                setLocked(xscreensaverSource, false);
        }
    });
    QObject::connect(watch, &QProcess::finished, this, [this] {
        // Once the process has ended no UNBLANK can arrive, so a lock it reported would otherwise
        // stand for good.
        setLocked(xscreensaverSource, false);
        QTimer::singleShot(kXscreensaverRetryMilliseconds, this, [this] {
            if (xscreensaverWatch_) xscreensaverWatch_->start();
        });
    });
    watch->setProgram(program);
    watch->setArguments({QStringLiteral("-watch")});
    watch->start();
}

// Each source keeps its own flag, and the screen counts as locked while at least one is set. If
// the saver and logind both report a lock, one screenLocked goes out; when the saver unlocks
// nothing is sent, and only logind's unlock brings screenUnlocked.
void DBusSessionWatcher::setLocked(Source source, bool locked) {
    lockedBy_[source] = locked;
    const bool any = std::any_of(std::begin(lockedBy_), std::end(lockedBy_), [](bool b) { return b; });
    // Several lockers may say the same; only a change is news.
    if (any == locked_) return;
    // Stored before the handler runs, so a handler that leads back into setLocked meets the new
    // state and does not get the same event again.
    locked_ = any;
    if (handler_) handler_(any ? SessionEvent::screenLocked : SessionEvent::screenUnlocked);
}
