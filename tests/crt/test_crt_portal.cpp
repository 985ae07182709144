// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's reduced-motion setting, read from a stand-in settings portal on a session bus of
// the test's own (tests/crt/portal_session_bus.sh); skipped without it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include "CRTMonitorView.hpp"
#include "CRTReducedMotion.hpp"

namespace {

// The stand-in portal's signal arrives in moments; the bound only ends a wait that never will.
constexpr int kSignalWaitMs = 30000;

class PortalBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PELMORA_FAKE_PORTAL")) GTEST_SKIP() << "needs the stand-in portal";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        control("Reset", {});
    }

    static void control(const char* method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.pelmora.TestPortal"),
                                                           QString::fromLatin1(method));
        call.setArguments(args);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    static void set(const char* ns, const char* key, const QVariant& value) {
        control("Set", {QString::fromLatin1(ns), QString::fromLatin1(key),
                        QVariant::fromValue(QDBusVariant(value))});
    }
    static void drop(const char* ns, const char* key) {
        control("Drop", {QString::fromLatin1(ns), QString::fromLatin1(key)});
    }
};

const DOSFont& testFont() {
    static const DOSFont font;
    return font;
}

} // namespace

TEST_F(PortalBus, AppearanceKeyIsReadAndFollowed) {
    CRTReducedMotion setting(QDBusConnection::sessionBus());
    // Asked without waiting: the answer comes with the event loop, and meanwhile the tube moves.
    EXPECT_FALSE(setting.settled());
    EXPECT_EQ(setting.source(), CRTReducedMotion::Source::none);
    EXPECT_FALSE(setting.value());
    QTRY_VERIFY_WITH_TIMEOUT(setting.settled(), kSignalWaitMs);
    EXPECT_EQ(setting.source(), CRTReducedMotion::Source::appearance);
    EXPECT_TRUE(setting.value());
    set("org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(0u));
    QTRY_VERIFY_WITH_TIMEOUT(!setting.value(), kSignalWaitMs);
    // GNOME's switch does not outvote the portal's own key.
    set("org.gnome.desktop.interface", "enable-animations", false);
    set("org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(1u));
    QTRY_VERIFY_WITH_TIMEOUT(setting.value(), kSignalWaitMs);
}

TEST_F(PortalBus, GnomeAnimationSwitchWhereThePortalLacksTheKey) {
    drop("org.freedesktop.appearance", "reduced-motion");
    CRTReducedMotion setting(QDBusConnection::sessionBus());
    QTRY_VERIFY_WITH_TIMEOUT(setting.settled(), kSignalWaitMs); // asked without waiting
    EXPECT_EQ(setting.source(), CRTReducedMotion::Source::gnome);
    EXPECT_FALSE(setting.value());
    set("org.gnome.desktop.interface", "enable-animations", false);
    QTRY_VERIFY_WITH_TIMEOUT(setting.value(), kSignalWaitMs);
    // A portal that learns the key later is followed from then on.
    set("org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(0u));
    QTRY_VERIFY_WITH_TIMEOUT(!setting.value(), kSignalWaitMs);
    EXPECT_EQ(setting.source(), CRTReducedMotion::Source::appearance);
}

TEST_F(PortalBus, OlderPortalIsAskedWithRead) {
    control("Legacy", {true});
    CRTReducedMotion setting(QDBusConnection::sessionBus());
    QTRY_VERIFY_WITH_TIMEOUT(setting.settled(), kSignalWaitMs); // asked without waiting
    EXPECT_EQ(setting.source(), CRTReducedMotion::Source::appearance);
    EXPECT_TRUE(setting.value());
}

TEST_F(PortalBus, NoPortalMeansMotion) {
    drop("org.freedesktop.appearance", "reduced-motion");
    drop("org.gnome.desktop.interface", "enable-animations");
    CRTReducedMotion setting(QDBusConnection::sessionBus());
    QTRY_VERIFY_WITH_TIMEOUT(setting.settled(), kSignalWaitMs); // asked without waiting
    EXPECT_EQ(setting.source(), CRTReducedMotion::Source::none);
    EXPECT_FALSE(setting.value());
}

TEST_F(PortalBus, MonitorSwitchesAtOnceAndShowsTheDemoWithoutWaiting) {
    // The portal's answer (reduced) reaches the widgets through the shared reader.
    QTRY_VERIFY_WITH_TIMEOUT(CRTReducedMotion::shared().settled(), kSignalWaitMs);
    ASSERT_TRUE(CRTMonitorView::reduceMotion());
    CRTMonitorView view(460, false, testFont());
    view.show();
    view.powerOn(true);
    EXPECT_EQ(view.glass()->effect(), CRTEffect::none);
    EXPECT_TRUE(view.glass()->lit());
    // Self-test, VER and DIR at once, then the job has ended.
    EXPECT_TRUE(view.demo().hasJob());
    EXPECT_FALSE(view.demo().running());
    EXPECT_FALSE(view.screen().snapshot().cursorVisible);
    view.powerOff(true);
    EXPECT_EQ(view.glass()->effect(), CRTEffect::none);
    // Switched back, the next power-on animates again.
    set("org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(0u));
    QTRY_VERIFY_WITH_TIMEOUT(!CRTMonitorView::reduceMotion(), kSignalWaitMs);
    view.powerOn(true);
    EXPECT_EQ(view.glass()->effect(), CRTEffect::on);
    EXPECT_TRUE(view.demo().running());
}
