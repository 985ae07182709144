// The settings window inside the application delegate: "Settings…" opens it, a show closes it
// and keeps its own settings, and what the window changes lands in the configuration file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>

#include "AppPreferencesHost.hpp"
#include "../HostFakes.hpp"
#include "PreferencesWindowController.hpp"
#include "SettingsWidgets.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The delegate over fakes with the real settings window; the machine runs in virtual time.
struct App : DelegateFakes {
    std::shared_ptr<CapturingAudioOutput> audio = std::make_shared<CapturingAudioOutput>();
    std::shared_ptr<AppDelegate> app;

    App() : DelegateFakes("pelmora-prefs-app-") {
        HostPorts ports{timers,      presentation, pointer, locker, defaults, beeper,
                        application, menus,        queue,   clock,  dir,      qtPreferencesFactory(),
                        audio};
        app = std::make_shared<AppDelegate>(std::move(ports));
        app->applicationDidFinishLaunching();
        timers.advance(1); // past the welcome panel
        trace.clear();
    }
    ~App() { app.reset(); }
    PreferencesWindowController& window() {
        return static_cast<QtPreferencesWindow&>(*app->preferencesController).controller();
    }
    std::string configFile() {
        std::ifstream in(dir / "Pelmora" / "pelm.cfg", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

} // namespace

TEST(SettingsInTheApplication, MenuOpensItAShowClosesItAndOnlyBeepsMeanwhile) {
    App a;
    a.app->perform(MenuAction::showPreferences, 0);
    ASSERT_TRUE(a.app->preferencesController);
    EXPECT_EQ(a.trace, (Trace{"policy regular", "activate"}));
    PreferencesWindowController& win = a.window();
    EXPECT_TRUE(win.isVisible());

    a.trace.clear();
    a.app->enterDOS();
    EXPECT_FALSE(win.isVisible()) << "starting a show closes it";
    EXPECT_EQ(std::count(a.trace.begin(), a.trace.end(), "policy accessory"), 0)
        << "the show keeps the policy";
    a.trace.clear();
    a.app->menuShowPreferences();
    EXPECT_EQ(a.trace, (Trace{"beep"}));
    EXPECT_FALSE(win.isVisible());
    a.app->leaveDOS();

    a.app->menuShowPreferences();
    EXPECT_EQ(&a.window(), &win) << "the same window, kept";
    EXPECT_TRUE(win.isVisible());
    a.trace.clear();
    win.closeWindow();
    EXPECT_EQ(a.trace, (Trace{"policy accessory"})) << "closed outside a show: back to the tray alone";
}

TEST(SettingsInTheApplication, ChangesAreSavedThroughTheConfigurationFile) {
    App a;
    a.app->menuShowPreferences();
    PreferencesWindowController& win = a.window();
    auto* field = dynamic_cast<QLineEdit*>(win.control({Setting::saverStart}));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "5000");
    QTest::keyClick(field, Qt::Key_Return);
    const std::string file = a.configFile();
    EXPECT_NE(file.find("\nSaverStart=3600\n"), std::string::npos) << file;
    EXPECT_EQ(file.rfind("# Pelmora Configuration\n", 0), 0u);
    EXPECT_EQ(fs::status(a.dir / "Pelmora" / "pelm.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(a.app->dosLogic->settings.saverStart, 3600);

    // The idle time goes to the application, not into the file.
    win.model().chooseIdle(0);
    EXPECT_EQ(a.app->idleTimeout, 60);
    EXPECT_EQ(a.defaults.values["Pelmora_IdleTimeout"], "60");
    EXPECT_EQ(a.configFile(), file);
    EXPECT_EQ(a.defaults.values["Pelmora_SettingsPane"], "general");
}

TEST(SettingsInTheApplication, ARunningShowKeepsTheSettingsItStartedWith) {
    App a;
    a.app->menuShowPreferences();
    PreferencesWindowController& win = a.window();
    win.model().setFlag({Setting::breakEnabled}, false);
    a.app->enterDOS();
    DOSLogic& logic = *a.app->dosLogic;
    EXPECT_FALSE(logic.runSettings.breakEnabled) << "the show took the saved value";
    // A change to the main copy while the show runs (the window is closed, but the model is
    // the window's) stays out of the show.
    win.model().setFlag({Setting::breakEnabled}, true);
    win.model().slideTo({Setting::warpFactor}, 9);
    EXPECT_FALSE(logic.runSettings.breakEnabled);
    EXPECT_EQ(logic.runSettings.warpFactor, 1);
    a.app->leaveDOS();
    a.app->enterDOS();
    EXPECT_TRUE(logic.runSettings.breakEnabled) << "the next show reads it";
    EXPECT_EQ(logic.runSettings.warpFactor, 9);
    a.app->leaveDOS();
}
