// SPDX-License-Identifier: GPL-2.0-or-later
#include "CRTReducedMotion.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>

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
// A portal that is slow to answer must not hold up the panel.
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
    if (!bus_.isConnected()) return;
    if (const auto v = read(kAppearance, kReducedMotion)) appearance_ = reducedFromAppearance(*v);
    if (!appearance_)
        if (const auto v = read(kGnome, kAnimations)) gnome_ = reducedFromAnimations(*v);
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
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

std::optional<QVariant> CRTReducedMotion::read(const QString& ns, const QString& key) {
    for (const char* method : {"ReadOne", "Read"}) {
        const QDBusMessage reply =
            dbusCall(bus_, kService, kPath, kInterface, QString::fromLatin1(method), {ns, key}, kTimeoutMs);
        if (dbusAnswered(reply)) return unwrap(reply.arguments().first());
        // Only a portal too old for ReadOne is asked again with Read.
        if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
            if (reply.errorName() != QStringLiteral("org.freedesktop.portal.Error.NotFound"))
                debugLog("Reduced motion: " + ns.toStdString() + " " + key.toStdString() + ": " +
                         reply.errorMessage().toStdString());
            return std::nullopt;
        }
    }
    return std::nullopt;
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
