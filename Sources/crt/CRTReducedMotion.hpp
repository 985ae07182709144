// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The desktop's reduced-motion setting, from the settings portal on the session bus: its
// org.freedesktop.appearance "reduced-motion" (1 is reduced), or where the portal lacks that,
// GNOME's org.gnome.desktop.interface "enable-animations" (false is reduced). It is asked once,
// without waiting (the shared one as the application starts, so its answer is in before a
// monitor is drawn), and then follows the portal's SettingChanged signal, so every use sees the
// current value without a bus call per typed character. Main thread only.
#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

class CRTReducedMotion final : public QObject {
    Q_OBJECT
  public:
    enum class Source { none, appearance, gnome };

    explicit CRTReducedMotion(const QDBusConnection& bus);

    // The one the monitor widgets ask, on the session bus, made on first use.
    static CRTReducedMotion& shared();

    bool value() const;
    Source source() const;
    // The first answers are in (or there was no bus to ask).
    bool settled() const { return settled_; }

  private slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

  private:
    // Asks the portal for one setting; `done` gets its value, or nothing (absent, refused, late).
    void read(const QString& ns, const QString& key, const char* method,
              std::function<void(std::optional<QVariant>)> done);

    QDBusConnection bus_;
    std::optional<bool> appearance_; // reduced, as the appearance key says
    std::optional<bool> gnome_;      // reduced, as GNOME's animation switch says
    bool settled_ = false;
};
