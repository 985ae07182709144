// SPDX-License-Identifier: GPL-2.0-or-later
#include "SessionScreenLocker.hpp"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "DebugLog.hpp"

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// Calls a method without waiting; `done` gets the reply (an error message when there is none).
void callAsync(QObject* context, QDBusConnection bus, const QString& service, const QString& path,
               const QString& interface, const QString& method, const QList<QVariant>& args,
               std::function<void(const QDBusMessage&)> done,
               int timeoutMs = SessionScreenLocker::kCallTimeoutMilliseconds) {
    // Here `done` runs before callAsync() returns, not later from the event loop, so callers must
    // be ready for an answer at once. The made-up error is not one that unanswered() accepts, so a
    // lock request without a bus counts as refused.
    if (!bus.isConnected()) {
        done(QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                       QStringLiteral("no bus")));
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    // The bus is not to launch a locker that is not running; the call then comes back with an
    // error instead.
    m.setAutoStartService(false);
    // The watcher belongs to `context`, which is also the receiver below. Once the context is
    // deleted `done` no longer runs, and the callbacks that capture a raw `this` rely on that.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         // The watcher is still emitting its signal, so it can only be deleted
                         // later; its reply stays readable for the next line.
                         w->deleteLater();
                         done(w->reply());
                     });
}

bool isReply(const QDBusMessage& m) {
    return m.type() == QDBusMessage::ReplyMessage;
}

// An error or a reply without arguments counts as false. Properties.Get wraps its result in a
// D-Bus variant while GetActive returns a bare boolean; unwrapping when needed lets both use this.
bool firstArgumentTrue(const QDBusMessage& reply) {
    if (!isReply(reply) || reply.arguments().isEmpty()) return false;
    QVariant v = reply.arguments().first();
    if (v.canConvert<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v.toBool();
}

// No answer in time is no refusal: the locker may lock all the same, and its state tells.
bool unanswered(const QDBusMessage& reply) {
    const QString error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.Timeout");
}

// Runs `taken` with the request's outcome; an unanswered request leaves it to the state.
void lockAnswered(const std::string& who, const QDBusMessage& reply, const std::function<void(bool)>& taken);

// A service that is not there says nothing worth a line beyond the locker's own.
void logRefusal(const std::string& who, const QDBusMessage& reply) {
    // Only the log line is left out for an absent service; lockAnswered() still reports the
    // request as not taken.
    const QString error = reply.errorName();
    if (error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return;
    debugLog("Screen lock through " + who + " refused: " + reply.errorName().toStdString() + " " +
             reply.errorMessage().toStdString());
}

// There are three outcomes: a reply gives true, an error gives false, and a request that timed out
// never calls `taken` at all. A caller that waited for the callback alone could wait forever, so
// it has to ask state() as well.
void lockAnswered(const std::string& who, const QDBusMessage& reply, const std::function<void(bool)>& taken) {
    if (isReply(reply)) {
        taken(true);
        return;
    }
    if (unanswered(reply)) {
        debugLog("Screen lock: " + who + " has not answered the request; its state decides");
        return;
    }
    logRefusal(who, reply);
    taken(false);
}

// logind's lock of this process's session, confirmed by the session's LockedHint.
class LogindLock final : public ScreenLockPath {
  public:
    explicit LogindLock(QObject* context) : context_(context) {}
    std::string name() const override { return "logind"; }

    void lock(std::function<void(bool)> taken) override {
        // The object path of the session has to be known first; withSession() supplies it, at once
        // when it is cached and otherwise after another bus call.
        withSession([this, taken](const QString& session) {
            callAsync(
                context_, QDBusConnection::systemBus(), kLogin1, session, kSessionInterface,
                QStringLiteral("Lock"), {},
                [taken](const QDBusMessage& reply) { lockAnswered("logind", reply, taken); },
                SessionScreenLocker::kLockCallTimeoutMilliseconds);
        });
    }

    // Asks for the LockedHint property on the same session object that lock() uses. A failed query
    // is answered with inactive, not unknown.
    void state(std::function<void(LockerState)> answer) override {
        withSession([this, answer](const QString& session) {
            callAsync(context_, QDBusConnection::systemBus(), kLogin1, session,
                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                      {kSessionInterface, QStringLiteral("LockedHint")}, [answer](const QDBusMessage& reply) {
                          answer(firstArgumentTrue(reply) ? LockerState::locked : LockerState::inactive);
                      });
        });
    }

  private:
    // Calls `then` exactly once per answer, with the cached path or after asking logind which
    // session this process belongs to. Only a path that logind returned is stored; the "auto"
    // fallback is not, so the next call asks again.
    void withSession(std::function<void(const QString&)> then) {
        if (!session_.isEmpty()) {
            then(session_);
            return;
        }
        // The process ID goes out as an unsigned integer because the method's D-Bus signature asks
        // for one, and a signed value would not match it.
        callAsync(context_, QDBusConnection::systemBus(), kLogin1, QStringLiteral("/org/freedesktop/login1"),
                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                  {QVariant::fromValue(static_cast<uint>(::getpid()))},
                  [this, then = std::move(then)](const QDBusMessage& reply) {
                      if (isReply(reply) && !reply.arguments().isEmpty())
                          session_ = reply.arguments().first().value<QDBusObjectPath>().path();
                      // Started outside a session (an autostart service): logind's choice for this user.
                      then(session_.isEmpty() ? QStringLiteral("/org/freedesktop/login1/session/auto")
                                              : session_);
                  });
    }

    // Not owned: the SessionScreenLocker holds it and clears its paths before deleting it.
    QObject* context_;
    QString session_;
};

// A screen saver on the session bus: Lock, confirmed by GetActive.
class SaverLock final : public ScreenLockPath {
  public:
    // The service name is also used as the interface name in both calls, so only the object path
    // has to be given separately.
    SaverLock(QObject* context, QString service, QString path)
        : context_(context), service_(std::move(service)), path_(std::move(path)) {}
    std::string name() const override { return service_.toStdString(); }

    void lock(std::function<void(bool)> taken) override {
        // The name is copied into the callback, which therefore needs nothing from this object
        // when the answer comes.
        callAsync(
            context_, QDBusConnection::sessionBus(), service_, path_, service_, QStringLiteral("Lock"), {},
            [taken, who = name()](const QDBusMessage& reply) { lockAnswered(who, reply, taken); },
            SessionScreenLocker::kLockCallTimeoutMilliseconds);
    }

    // Only a reply whose first argument is true counts as locked; an error, such as a saver that
    // is not running, gives inactive.
    void state(std::function<void(LockerState)> answer) override {
        callAsync(context_, QDBusConnection::sessionBus(), service_, path_, service_,
                  QStringLiteral("GetActive"), {}, [answer](const QDBusMessage& reply) {
                      answer(firstArgumentTrue(reply) ? LockerState::locked : LockerState::inactive);
                  });
    }

  private:
    QObject* context_;
    QString service_, path_;
};

// Runs a program without waiting; `done` gets whether it ran and exited 0, and what it printed.
void runAsync(QObject* context, const QString& program, const QStringList& args,
              std::function<void(bool ok, const QByteArray& output)> done) {
    // A program that is not on the search path is answered at once, before runAsync() returns, and
    // no process is made.
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) {
        done(false, {});
        return;
    }
    auto* process = new QProcess(context);
    // Keeps error output apart, so that the text handed to a state parser is standard output
    // alone.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A command that reads its input meets the end of it instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    // Shared, because two signal handlers hold `once` and both must see whether the answer has
    // been given.
    auto shared = std::make_shared<std::function<void(bool, const QByteArray&)>>(std::move(done));
    // Lets `done` run a single time, whichever signal comes first. The function is moved out and
    // the shared one emptied before the call, so a second signal arriving during it finds nothing
    // to run.
    auto once = [shared](bool ok, const QByteArray& out) {
        if (!*shared) return;
        auto f = std::move(*shared);
        *shared = nullptr;
        f(ok, out);
    };
    QObject::connect(process, &QProcess::finished, context,
                     [process, once](int code, QProcess::ExitStatus status) {
                         // A crash or a kill is no normal exit, so it counts as failure whatever
                         // the code says.
                         once(status == QProcess::NormalExit && code == 0, process->readAllStandardOutput());
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, once](QProcess::ProcessError error) {
                         // Other errors leave the answer to the finished signal. A program that
                         // failed to start never sends that one, so it is answered here.
                         if (error != QProcess::FailedToStart) return;
                         once(false, {});
                         process->deleteLater();
                     });
    // A command that hangs is not waited for forever.
    QTimer::singleShot(SessionScreenLocker::kCommandTimeoutMilliseconds, process,
                       [process] { process->kill(); });
    // Comes last, with the handlers already connected, so that a failure to start is not missed.
    process->start(executable, args);
}

// A command that locks, and (where the locker has one) a command that tells its state.
class CommandLock final : public ScreenLockPath {
  public:
    using Parse = LockerState (*)(const std::string&);
    // Without a parser the state is always unknown and `stateArgs` goes unused, which is right for
    // a command that can only lock.
    CommandLock(QObject* context, QString program, QStringList args, QStringList stateArgs = {},
                Parse parse = nullptr)
        : context_(context), program_(std::move(program)), args_(std::move(args)),
          stateArgs_(std::move(stateArgs)), parse_(parse) {}
    std::string name() const override {
        return (args_.isEmpty() ? program_ : program_ + QStringLiteral(" ") + args_.join(' ')).toStdString();
    }

    void lock(std::function<void(bool)> taken) override {
        // Exit code 0 counts as the request taken; whether the screen did lock is for state() to
        // tell.
        runAsync(context_, program_, args_, [taken](bool ok, const QByteArray&) { taken(ok); });
    }

    void state(std::function<void(LockerState)> answer) override {
        if (!parse_) {
            answer(LockerState::unknown);
            return;
        }
        runAsync(context_, program_, stateArgs_, [answer, parse = parse_](bool ok, const QByteArray& out) {
            // A state command that is missing, fails or is killed gives inactive, and its output
            // is not parsed. Unknown is kept for lockers that have no such command.
            answer(ok ? parse(out.toStdString()) : LockerState::inactive);
        });
    }

  private:
    QObject* context_;
    QString program_;
    QStringList args_, stateArgs_;
    Parse parse_;
};

} // namespace

LockerState SessionScreenLocker::xscreensaverState(const std::string& output) {
    // "XScreenSaver 6.06: screen locked since ...", "... screen blanked since ...",
    // "... screen non-blanked since ...".
    if (output.find("screen locked") != std::string::npos) return LockerState::locked;
    if (output.find("screen blanked") != std::string::npos) return LockerState::active;
    // "screen non-blanked" does not contain "screen blanked", so it passes both tests and ends
    // here, as does text that is not recognised.
    return LockerState::inactive;
}

// The order of the calls below is the order in which lockPaths() lists the paths: logind, the
// savers on the session bus, then the commands. The last three commands have no state query, so
// their state is unknown.
SessionScreenLocker::SessionScreenLocker() : context_(std::make_unique<QObject>()) {
    QObject* c = context_.get();
    paths_.push_back(std::make_unique<LogindLock>(c));
    for (const char* service : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                                "org.mate.ScreenSaver", "org.xfce.ScreenSaver", "org.cinnamon.ScreenSaver"}) {
        const QString name = QString::fromLatin1(service);
        // The object path comes from the service name: org.gnome.ScreenSaver gives
        // /org/gnome/ScreenSaver. The replacement works in place, hence on a copy, as the dotted
        // name is still needed for the service.
        paths_.push_back(
            std::make_unique<SaverLock>(c, name, QStringLiteral("/") + QString(name).replace('.', '/')));
    }
    paths_.push_back(std::make_unique<CommandLock>(c, QStringLiteral("xscreensaver-command"),
                                                   QStringList{QStringLiteral("-lock")},
                                                   QStringList{QStringLiteral("-time")}, &xscreensaverState));
    paths_.push_back(std::make_unique<CommandLock>(c, QStringLiteral("xflock4"), QStringList{}));
    paths_.push_back(std::make_unique<CommandLock>(c, QStringLiteral("light-locker-command"),
                                                   QStringList{QStringLiteral("-l")}));
    paths_.push_back(std::make_unique<CommandLock>(c, QStringLiteral("xdg-screensaver"),
                                                   QStringList{QStringLiteral("lock")}));
}

// Deleting the context takes the pending watchers, processes and timers with it. No event loop
// runs between the two steps, so a late answer cannot reach a path that is already gone.
SessionScreenLocker::~SessionScreenLocker() {
    paths_.clear();
    context_.reset();
}

// The pointers stay owned by this object and must not be used after it is destroyed.
std::vector<ScreenLockPath*> SessionScreenLocker::lockPaths() {
    std::vector<ScreenLockPath*> out;
    for (auto& p : paths_)
        out.push_back(p.get());
    return out;
}
