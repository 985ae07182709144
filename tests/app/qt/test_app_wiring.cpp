// SPDX-License-Identifier: GPL-2.0-or-later
// The settings window inside the application delegate: "Settings…" opens it, a show closes it
// and keeps its own settings, and what the window changes lands in the configuration file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "../HostFakes.hpp"
#include "AppPreferencesHost.hpp"
#include "DebugLog.hpp"
#include "PreferencesWindowController.hpp"
#include "SettingsWidgets.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The delegate over fakes with the real settings window; the machine runs in virtual time.
struct App : DelegateFakes {
    // Shared with the ports handed to the delegate, so a test can still reach the same object
    // after construction.
    std::shared_ptr<CapturingAudioOutput> audio = std::make_shared<CapturingAudioOutput>();
    std::shared_ptr<AppDelegate> app;

    // The order matters: the delegate finishes launching first, then one virtual second runs what
    // it posted. The trace is cleared last, so each test compares exact traces that hold nothing
    // from the start-up.
    App() : DelegateFakes("pelmora-prefs-app-") {
        HostPorts ports{timers,      presentation, pointer, locker, defaults, beeper,
                        application, menus,        queue,   clock,  dir,      qtPreferencesFactory(),
                        audio};
        app = std::make_shared<AppDelegate>(std::move(ports));
        app->applicationDidFinishLaunching();
        timers.advance(1); // past the welcome panel
        trace.clear();
    }
    // Drops the delegate while the fakes are still alive; the base destructor runs afterwards and
    // removes the folder.
    ~App() { app.reset(); }
    // Call this only once the settings have been opened, because the controller pointer is
    // dereferenced unchecked. The cast holds because the ports were given the Qt factory.
    PreferencesWindowController& window() {
        return static_cast<QtPreferencesWindow&>(*app->preferencesController()).controller();
    }
    // Reads the bytes as they are on disk. A file that cannot be opened gives an empty string,
    // which is how a test can tell that nothing was saved.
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
    ASSERT_TRUE(a.app->preferencesController());
    // The whole trace is compared, so an extra call to a port would fail here too.
    EXPECT_EQ(a.trace, (Trace{"policy regular", "activate"}));
    PreferencesWindowController& win = a.window();
    EXPECT_TRUE(win.isVisible());

    a.trace.clear();
    a.app->show().enterDOS();
    EXPECT_FALSE(win.isVisible()) << "starting a show closes it";
    // Closing the window outside a show does record this policy, as the end of the test checks, so
    // its absence shows that the close took another course.
    EXPECT_EQ(std::count(a.trace.begin(), a.trace.end(), "policy accessory"), 0)
        << "the show keeps the policy";
    a.trace.clear();
    a.app->menuShowPreferences();
    EXPECT_EQ(a.trace, (Trace{"beep"}));
    EXPECT_FALSE(win.isVisible());
    a.app->show().leaveDOS();

    a.app->menuShowPreferences();
    // Comparing addresses shows that closing only hid the window. That is why `win` can be used
    // across the show.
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
    // With the old text selected, the typed digits replace it instead of being added to it; Return
    // then commits the value.
    field->selectAll();
    QTest::keyClicks(field, "5000");
    QTest::keyClick(field, Qt::Key_Return);
    const std::string file = a.configFile();
    // The typed 5000 comes back as the upper limit, 3600. The line breaks on both sides make this
    // match a whole line, not the tail of a longer key or the start of a longer number.
    EXPECT_NE(file.find("\nSaverStart=3600\n"), std::string::npos) << file;
    EXPECT_EQ(file.rfind("# Pelmora Configuration\n", 0), 0u);
    // The mask leaves only the permission bits; they must be exactly 0600, with nothing for group
    // or others.
    EXPECT_EQ(fs::status(a.dir / "Pelmora" / "pelm.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(a.app->devices().dosLogic().settings().saverStart, 3600);

    // The idle time goes to the application, not into the file.
    win.model().chooseIdle(0);
    // The argument is a position in the list of choices, not a time: position 0 gives 60.
    EXPECT_EQ(a.app->idle().idleTimeout(), 60);
    // A missing key would be inserted as an empty string by `[]`, so the comparison fails cleanly.
    EXPECT_EQ(a.defaults.values["Pelmora_IdleTimeout"], "60");
    EXPECT_EQ(a.configFile(), file);
    EXPECT_EQ(a.defaults.values["Pelmora_SettingsPane"], "general");
}

TEST(SettingsInTheApplication, AFailedSaveShowsALineUnderThePageUntilASaveSucceeds) {
    App a;
    a.app->menuShowPreferences();
    PreferencesWindowController& win = a.window();
    auto* breakSwitch = dynamic_cast<SettingsSwitch*>(win.control({Setting::breakEnabled}));
    ASSERT_NE(breakSwitch, nullptr);
    QLabel* note = win.saveNote();
    // Asks whether the note is hidden within the window, whatever the window's own state on the
    // screen.
    EXPECT_FALSE(note->isVisibleTo(&win));
    // This click must come while the folder is still writable: it creates the file that is moved
    // aside below when running as root.
    breakSwitch->click();
    const std::string saved = a.configFile();
    ASSERT_FALSE(saved.empty());

    // A read-only folder; root writes into one all the same, but not over a folder in the
    // file's place.
    const fs::path folder = a.dir / "Pelmora";
    // Mode 0500: the folder can be listed and entered, but no entry can be created, renamed or
    // removed in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const bool privileged = ::access(folder.c_str(), W_OK) == 0;
    if (privileged) {
        fs::rename(folder / "pelm.cfg", folder / "kept.cfg");
        fs::create_directories(folder / "pelm.cfg" / "in-the-way");
    }
    // The log is shared by the whole test process and may not exist yet, which counts as size 0.
    // If it holds 1200 bytes now, reading starts at 1200 and sees only what the failing save adds.
    const auto logSize = [] {
        return fs::exists(DebugLog::shared().path()) ? fs::file_size(DebugLog::shared().path()) : 0;
    };
    const auto loggedBefore = logSize();
    breakSwitch->click();
    // The switch and the setting in memory must agree even though the write failed; the change is
    // not rolled back.
    EXPECT_EQ(a.app->devices().dosLogic().settings().breakEnabled, breakSwitch->isChecked())
        << "the change holds";
    ASSERT_TRUE(note->isVisibleTo(&win));
    const std::string line = note->toolTip().toStdString();
    // The system's own error text depends on which obstacle was set up above.
    const std::string reason = privileged ? "Is a directory" : "Permission denied";
    EXPECT_EQ(line.rfind("Could not save the settings: " + folder.string(), 0), 0u) << line;
    EXPECT_NE(line.find(reason), std::string::npos) << line;
    // `bottom()` is the last row inside the page, so a larger `y` means the note does not overlap
    // it.
    EXPECT_GT(note->y(), win.paneScroll()->geometry().bottom()) << "under the page";
    std::ifstream log(DebugLog::shared().path());
    log.seekg(static_cast<std::streamoff>(loggedBefore));
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("Settings could not be saved to the configuration file (" + folder.string()),
              std::string::npos)
        << logged;

    // A second setting is changed while saving still fails. The last check of this test looks for
    // it in the file, showing that the next successful save writes earlier unsaved changes too.
    win.model().setFlag({Setting::lockOnExit}, false);
    EXPECT_TRUE(note->isVisibleTo(&win)) << "still failing";

    // Write permission has to return both for the save below and for the fixture, which deletes
    // the folder at the end.
    fs::permissions(folder, fs::perms::owner_all);
    if (privileged) {
        // The obstructing folder goes first, since a file cannot be renamed over a directory.
        fs::remove_all(folder / "pelm.cfg");
        fs::rename(folder / "kept.cfg", folder / "pelm.cfg");
    }
    breakSwitch->click();
    EXPECT_FALSE(note->isVisibleTo(&win)) << "a save went through";
    // The page takes back the space of the note: in a window 600 high its last row is 599.
    EXPECT_EQ(win.paneScroll()->geometry().bottom(), win.height() - 1);
    EXPECT_NE(a.configFile().find("LockOnExit=OFF"), std::string::npos);
}

// A settings file the user made read-only is left as it is, and the page says the settings
// cannot be saved: the configuration file, or the user defaults beside it.
TEST(SettingsInTheApplication, AFileTheUserMadeReadOnlyIsLeftAloneAndThePageSaysSo) {
    // Each round builds and destroys its own App. Both use the same folder name, made from the
    // process and test names, so the first must be gone before the second starts.
    for (const bool defaultsFile : {false, true}) {
        SCOPED_TRACE(defaultsFile ? "Pelmora.conf" : "pelm.cfg");
        App a;
        a.app->menuShowPreferences();
        PreferencesWindowController& win = a.window();
        auto* breakSwitch = dynamic_cast<SettingsSwitch*>(win.control({Setting::breakEnabled}));
        ASSERT_NE(breakSwitch, nullptr);
        // Creates the file with a known content before anything is made read-only.
        breakSwitch->click();
        const fs::path file = a.dir / "Pelmora" / "pelm.cfg";
        const std::string saved = a.configFile();
        // The fake defaults hand back their text unchanged, so a bare name is enough there; for
        // the configuration file the full path is expected.
        const std::string why = defaultsFile ? "Pelmora.conf is read-only" : file.string() + " is read-only";
        if (defaultsFile)
            a.defaults.unwritable = why;
        else
            fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
        breakSwitch->click();
        QLabel* note = win.saveNote();
        ASSERT_TRUE(note->isVisibleTo(&win));
        const std::string line = note->toolTip().toStdString();
        EXPECT_EQ(line.rfind("Could not save the settings: " + why, 0), 0u) << line;
        // A file's own mode does not stop a program from replacing it through a writable folder,
        // so both the content and the mode 0400 are checked.
        if (!defaultsFile) {
            EXPECT_EQ(a.configFile(), saved);
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read);
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        }
        // Does nothing in the configuration file's round, where it was never set.
        a.defaults.unwritable.reset();
        breakSwitch->click();
        EXPECT_FALSE(note->isVisibleTo(&win)) << "a save went through";
    }
}

TEST(SettingsInTheApplication, TheUpdatePageNamesTheSettingsFileWhereItIs) {
    App a; // its settings folder stands for $XDG_CONFIG_HOME
    a.app->menuShowPreferences();
    const QString update = a.window().outline(SettingsPane::update);
    const QString file = QString::fromStdString((a.dir / "Pelmora" / "Pelmora.conf").string());
    // The semicolon right after the path makes sure the name ends there.
    EXPECT_TRUE(update.contains(QStringLiteral("The feed address is set in ") + file + QStringLiteral(";")))
        << update.toStdString();
    EXPECT_FALSE(update.contains(QStringLiteral("~/.config"))) << update.toStdString();
}

TEST(SettingsInTheApplication, ARunningShowKeepsTheSettingsItStartedWith) {
    App a;
    a.app->menuShowPreferences();
    PreferencesWindowController& win = a.window();
    win.model().setFlag({Setting::breakEnabled}, false);
    a.app->show().enterDOS();
    // The reference is kept across both shows; what changes is the copy returned by
    // `runSettings()`.
    DOSLogic& logic = a.app->devices().dosLogic();
    EXPECT_FALSE(logic.runSettings().breakEnabled) << "the show took the saved value";
    // A change to the main copy while the show runs (the window is closed, but the model is
    // the window's) stays out of the show.
    win.model().setFlag({Setting::breakEnabled}, true);
    win.model().slideTo({Setting::warpFactor}, 9);
    EXPECT_FALSE(logic.runSettings().breakEnabled);
    // The main copy now says 9, while the running show still has its starting value of 1.
    EXPECT_EQ(logic.runSettings().warpFactor, 1);
    a.app->show().leaveDOS();
    a.timers.advance(1); // the screen locked, the show window gone
    a.app->show().enterDOS();
    // Both changes made during the first show arrive together when the second one starts.
    EXPECT_TRUE(logic.runSettings().breakEnabled) << "the next show reads it";
    EXPECT_EQ(logic.runSettings().warpFactor, 9);
    a.app->show().leaveDOS();
}
