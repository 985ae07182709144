// SPDX-License-Identifier: GPL-2.0-or-later
#include "CRTReducedMotion.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>

#include <string_view>

#include "DBusCall.hpp"
#include "DebugLog.hpp"

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimations = QStringLiteral("enable-animations");
// The longest an answer is waited for (nothing waits on it: the tube moves meanwhile).
constexpr int kTimeoutMs = 1000;

QVariant unwrap(QVariant v) {
    // The older Read call answers a variant inside the variant.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

std::optional<bool> reducedFromAppearance(const QVariant& v) {
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    return n == 1;
}

std::optional<bool> reducedFromAnimations(const QVariant& v) {
    if (v.userType() != QMetaType::Bool) return std::nullopt;
    return !v.toBool();
}

} // namespace

CRTReducedMotion::CRTReducedMotion(const QDBusConnection& bus) : bus_(bus) {
    if (!bus_.isConnected()) {
        settled_ = true;
        return;
    }
    // Followed from the first: the slot's variant type is made known to the bus before it is
    // matched against the signal.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting, the portal's own key first; until its answer (moments, unless the
    // portal is only being started) the tube moves.
    read(kAppearance, kReducedMotion, "ReadOne", [this](std::optional<QVariant> v) {
        if (v && !appearance_) appearance_ = reducedFromAppearance(*v);
        if (appearance_) {
            settled_ = true;
            return;
        }
        read(kGnome, kAnimations, "ReadOne", [this](std::optional<QVariant> g) {
            if (g && !gnome_) gnome_ = reducedFromAnimations(*g);
            settled_ = true;
        });
    });
}

CRTReducedMotion& CRTReducedMotion::shared() {
    static CRTReducedMotion* instance = [] {
        auto* reader = new CRTReducedMotion(QDBusConnection::sessionBus());
        // Lives as long as the application, and no longer than its event loop's objects.
        if (QCoreApplication::instance()) reader->setParent(QCoreApplication::instance());
        return reader;
    }();
    return *instance;
}

void CRTReducedMotion::read(const QString& ns, const QString& key, const char* method,
                            std::function<void(std::optional<QVariant>)> done) {
    dbusCallAsync(bus_, this, kService, kPath, kInterface, QString::fromLatin1(method), {ns, key}, kTimeoutMs,
                  [this, ns, key, method, done = std::move(done)](const QDBusMessage& reply) {
                      if (dbusAnswered(reply)) {
                          done(unwrap(reply.arguments().first()));
                          return;
                      }
                      // Only a portal too old for ReadOne is asked again with Read.
                      if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") &&
                          std::string_view(method) == "ReadOne") {
                          read(ns, key, "Read", done);
                          return;
                      }
                      if (reply.errorName() != QStringLiteral("org.freedesktop.portal.Error.NotFound"))
                          debugLog("Reduced motion: " + ns.toStdString() + " " + key.toStdString() + ": " +
                                   reply.errorMessage().toStdString());
                      done(std::nullopt);
                  });
}

void CRTReducedMotion::settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    const QVariant v = unwrap(value.variant());
    if (ns == kAppearance && key == kReducedMotion) {
        if (const auto reduced = reducedFromAppearance(v)) appearance_ = reduced;
    } else if (ns == kGnome && key == kAnimations) {
        if (const auto reduced = reducedFromAnimations(v)) gnome_ = reduced;
    }
}

bool CRTReducedMotion::value() const {
    if (appearance_) return *appearance_;
    return gnome_.value_or(false);
}

CRTReducedMotion::Source CRTReducedMotion::source() const {
    if (appearance_) return Source::appearance;
    return gnome_ ? Source::gnome : Source::none;
}
