// SPDX-License-Identifier: GPL-2.0-or-later
// The settings window on Qt's offscreen platform, over a host in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "../FakePreferencesHost.hpp"
#include "CommandLogPage.hpp"
#include "DarkPalette.hpp"
#include "PasswordHash.hpp"
#include "PreferencesWindowController.hpp"
#include "SettingsArt.hpp"
#include "SettingsWidgets.hpp"

namespace {

namespace fs = std::filesystem;
using P = SettingsPane;

// Drives the settings window with key and mouse events and checks the outcome in the widgets, in
// the model and in the in-memory host, whose saved list tells how often and with what the window
// stored. A typical test builds a Window, adjusts its host and then calls open, because the
// controller is only made there. Tests on appearance and focus grab pictures and measure contrast
// pixel by pixel, so they wait for painting and, where the focus matters, for the window to be
// active.
struct Window {
    // Declared before the window, which refers to it: members are destroyed in reverse order, so
    // the window goes first and can still reach its host while closing down.
    FakePreferencesHost host;
    std::unique_ptr<PreferencesWindowController> window;
    std::vector<QString> questions;
    bool answer = true;

    explicit Window(std::optional<std::string> remembered = std::nullopt) {
        // Stored before any controller exists, so that open finds the remembered page when it
        // builds the window.
        host.pane = std::move(remembered);
    }
    PreferencesWindowController& open() {
        window = std::make_unique<PreferencesWindowController>(host);
        // Takes the place of the dialog, which would otherwise wait for a click that never comes.
        // The message is kept for the test to compare, and the answer field decides the outcome.
        window->confirm = [this](const QString& message, const QString&, const QString&) {
            questions.push_back(message);
            return answer;
        };
        window->showWindow();
        return *window;
    }
    // Gives null when the key belongs to a control of another type. Tests use most results without
    // a check, so the type asked for must match the widget the page builds.
    template <class T> T* control(SettingKey key) { return dynamic_cast<T*>(window->control(key)); }
    QLineEdit* field(Setting s) { return control<QLineEdit>({s}); }
    SettingsSwitch* toggle(SettingKey key) { return control<SettingsSwitch>(key); }
    void select(P pane) {
        // Chooses the page through the list, as a user would, so the list's own signals do the
        // work. The index in sidebarRows is also the row in the list; a page hidden by a search
        // has no row, and then nothing changes.
        const auto& rows = window->sidebarRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].pane == pane) window->sidebar()->setCurrentRow(static_cast<int>(i));
    }
    // Typed as key events with their text, so characters beyond ASCII come through too.
    void type(QLineEdit* f, const QString& text, bool finish = true) {
        f->setFocus();
        // The first key replaces the whole selection. With an empty text no key is sent and the
        // old content stays, so a test that empties a field has to press Backspace itself.
        f->selectAll();
        for (const QChar c : text) {
            // The line edit inserts the event's text, so the key code does not matter here.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(f, &press);
        }
        // Return commits the edit. Without it the text is left as an edit in progress, which the
        // test of closing the window relies on.
        if (finish) QTest::keyClick(f, Qt::Key_Return);
    }
};

bool dimmed(QWidget* w) {
    // An alpha of 1.0 means not dimmed; disabled rows have 0.42 and the tile of a guest that is
    // off has 0.55.
    return dimAlpha(w) < 1.0;
}

// Runs a check in the light appearance and again in the dark one.
void inBothAppearances(const std::function<void(const char* appearance)>& check) {
    // The check has to build its own window, so that it is made under the palette being tested. An
    // ASSERT that fails inside the check returns from the check alone, so the old palette is still
    // put back.
    const QPalette before = QApplication::palette();
    check("light");
    QApplication::setPalette(darkPalette());
    check("dark");
    QApplication::setPalette(before);
}

// The share of a widget's pixels that stand out 3:1 from `ground`.
double shareAtThreeToOne(QWidget* w, const QColor& ground) {
    // RGB32 drops the alpha channel, so each pixel read below is an opaque colour.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int strong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (SettingsArt::contrast(QColor(image.pixel(x, y)), ground) >= 3.0) ++strong;
    return static_cast<double>(strong) / (image.width() * image.height());
}

// The window's picture around `w` (a margin for rings drawn just outside).
QImage around(QWidget& window, QWidget* w) {
    // Mapped to window coordinates because the grab is made of the window: a ring drawn by a
    // parent, outside the widget's own area, would be missing from a grab of the widget alone.
    const QRect r = QRect(w->mapTo(&window, QPoint(0, 0)), w->size()).adjusted(-3, -3, 3, 3);
    return window.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// Tab from the control with the focus until `target` has it; false when it is no Tab stop.
bool tabTo(QWidget* target) {
    // The count ends the walk when the Tab order is a circle that never meets the target. Losing
    // the focus altogether ends it too.
    for (int i = 0; i < 80; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (at == target) return true;
        if (!at) return false;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return false;
}

// The page list's row of `pane`, reached with the arrow keys from the row shown.
void arrowTo(PreferencesWindowController& win, P pane) {
    win.sidebar()->setFocus(Qt::TabFocusReason);
    // Home gives a known start whatever page was shown. Ten steps are more than the list's eight
    // rows, so each page can be reached, and a page that is missing does not loop for ever.
    QTest::keyClick(win.sidebar(), Qt::Key_Home);
    for (int i = 0; i < 10 && win.navigator().selected() != pane; ++i)
        QTest::keyClick(win.sidebar(), Qt::Key_Down);
}

// Whether the focus shows as a ring of 3:1: the pixels that change by at least 3:1 between the
// focused and the unfocused picture go all round the box they span (a one-pixel line at least,
// a little less for the rounded corners).
bool ringAtThreeToOne(const QImage& focused, const QImage& unfocused, std::string& why) {
    // The box starts inside out, with left past the last column and right before the first, so the
    // first strong pixel sets all four edges.
    int strong = 0, left = focused.width(), right = -1, top = focused.height(), bottom = -1;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (SettingsArt::contrast(QColor(focused.pixel(x, y)), QColor(unfocused.pixel(x, y))) >= 3.0) {
                ++strong;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Without a strong pixel the box is still inside out and its perimeter would be negative, so
    // this case leaves early with its own reason.
    if (strong == 0) {
        why = "no pixel changes by 3:1";
        return false;
    }
    // A box 40 pixels wide and 24 high has a perimeter of 128, and 128 * 8 / 10 asks for 102
    // strong pixels. A closed one-pixel line has 124, as each corner is counted twice in the
    // perimeter, which leaves some room for rounded corners.
    const int perimeter = 2 * (right - left + 1) + 2 * (bottom - top + 1);
    why = std::to_string(strong) + " pixels at 3:1 around a box of perimeter " + std::to_string(perimeter);
    return right - left >= 8 && bottom - top >= 8 && strong >= perimeter * 8 / 10;
}

struct TempFolder {
    fs::path dir;
    TempFolder() {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // apart the folders made within one of them.
        static std::atomic<int> n{0};
        dir = fs::temp_directory_path() /
              ("pelmora-prefs-qt-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir);
    }
    ~TempFolder() { fs::remove_all(dir); }
};

} // namespace

TEST(SettingsWindow, FirstOpeningShowsGeneralWithAnEmptyHistory) {
    Window w;
    auto& win = w.open();
    EXPECT_EQ(win.windowTitle(), "Pelmora Settings");
    EXPECT_EQ(win.width(), 880);
    EXPECT_GE(win.height(), 640);
    EXPECT_EQ(win.navigator().selected(), P::general);
    EXPECT_EQ(win.navigator().history(), std::vector<P>{P::general});
    EXPECT_FALSE(win.backButton()->isEnabled());
    EXPECT_FALSE(win.forwardButton()->isEnabled());
    EXPECT_EQ(win.paneTitleLabel()->text(), "General");
    // The scroll area holds one page at a time, so its widget tells which page is really on show,
    // apart from what the navigator says.
    EXPECT_EQ(win.paneScroll()->widget(), win.paneView(P::general));
    // The fake started with no stored page, so this value was written by opening the window.
    EXPECT_EQ(w.host.pane, "general");
    EXPECT_EQ(win.backButton()->accessibleName(), "Back");
}

// At scale 2 a 1080-line monitor has 540 lines: the window fits the work area, lower, with its
// page scrolling, and stands inside the screen.
TEST(SettingsWindow, FitsTheWorkAreaOfASmallScreen) {
    // The 540-line screen comes from the offscreen configuration written before the application
    // starts. Other platforms may not have one, and then the test is skipped.
    QScreen* small = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().height() == 540) small = s;
    if (!small) GTEST_SKIP() << "no small screen on this platform";
    Window w;
    w.window = std::make_unique<PreferencesWindowController>(w.host);
    // Set before showWindow, which is where the size and place are fitted to the screen. Of 540
    // lines the window may use at most 500, less than the 640 it takes at least on the large
    // screen.
    w.window->setScreen(small);
    w.window->showWindow();
    PreferencesWindowController& win = *w.window;
    const QRect area = small->availableGeometry();
    EXPECT_LE(win.height(), area.height() - 40);
    EXPECT_EQ(win.width(), 880);
    EXPECT_TRUE(area.contains(win.geometry())) << "inside the work area";
    EXPECT_EQ(win.paneScroll()->geometry().bottom() < win.height(), true);
    EXPECT_GT(win.paneScroll()->verticalScrollBar()->maximum(), 0) << "the page scrolls";
}

TEST(SettingsWindow, TheRememberedPageOpens) {
    struct Case {
        std::optional<std::string> stored;
        P shown;
    };
    // "GENERAL" and "nonsense" both end on General, the page also shown when nothing was stored.
    // The log case needs no file: the fake's log path does not exist, so the page shows its text
    // for an empty log.
    for (const Case& c : {Case{"log", P::log}, Case{"GENERAL", P::general}, Case{"nonsense", P::general}}) {
        Window w(c.stored);
        auto& win = w.open();
        EXPECT_EQ(win.navigator().selected(), c.shown);
        if (c.shown == P::log) {
            EXPECT_EQ(win.logTextView()->toPlainText().toStdString(), CommandLogPage::kEmptyText);
        }
    }
}

TEST(SettingsWindow, SidebarBackAndForward) {
    Window w;
    auto& win = w.open();
    w.select(P::sound);
    w.select(P::log);
    EXPECT_EQ(win.paneTitleLabel()->text(), "Log");
    // The history is general, sound, log, so two steps back reach its start, where Back has
    // nowhere left to go.
    QTest::mouseClick(win.backButton(), Qt::LeftButton);
    QTest::mouseClick(win.backButton(), Qt::LeftButton);
    EXPECT_EQ(win.navigator().selected(), P::general);
    EXPECT_EQ(win.paneScroll()->widget(), win.paneView(P::general));
    EXPECT_FALSE(win.backButton()->isEnabled());
    EXPECT_TRUE(win.forwardButton()->isEnabled());
    EXPECT_EQ(win.sidebar()->currentRow(), 0) << "the sidebar follows the history";
    // A page chosen after going back replaces what lay ahead: sound and log drop out of the
    // history, and Forward is disabled again.
    w.select(P::about);
    EXPECT_EQ(win.navigator().history(), (std::vector<P>{P::general, P::about}));
    EXPECT_FALSE(win.forwardButton()->isEnabled());
    EXPECT_EQ(w.host.pane, "about");
    // The separator cannot be chosen.
    EXPECT_EQ(win.sidebar()->item(5)->flags(), Qt::NoItemFlags);
}

TEST(SettingsWindow, ShowingTheShownPageKeepsItsScrollAndReloadsTheLog) {
    TempFolder t;
    Window w;
    w.host.log = (t.dir / "pelm.log").string();
    auto& win = w.open();
    win.show(P::sound, true);
    QTest::qWait(20);
    // Any place but the top will do, as long as the page is long enough to scroll there. If
    // showing the page again rebuilt or reset it, the value would fall back to 0.
    win.paneScroll()->verticalScrollBar()->setValue(200);
    win.show(P::sound, true);
    EXPECT_EQ(win.paneScroll()->verticalScrollBar()->value(), 200);
    EXPECT_EQ(win.navigator().history().size(), 2u);
    win.show(P::log, true);
    // The stream is a temporary, closed and flushed at the end of this statement, so the line is
    // in the file before the page is shown again.
    std::ofstream(w.host.log) << "2024-05-01 10:00:00\tDIR\t\n";
    win.show(P::log, true);
    EXPECT_EQ(win.logTextView()->toPlainText(), "2024-05-01 10:00:00\tDIR\t\n");
}

TEST(SettingsWindow, SearchFiltersTheSidebar) {
    Window w;
    auto& win = w.open();
    // The blanks around the word and its capitals must not matter for the match.
    win.searchField()->setText("  SOUND ");
    ASSERT_EQ(win.sidebar()->count(), 1);
    EXPECT_EQ(win.sidebar()->item(0)->text(), "Sound");
    EXPECT_TRUE(win.sidebar()->selectedItems().isEmpty()) << "General is hidden, so nothing is selected";
    EXPECT_EQ(win.navigator().selected(), P::general) << "but the page stays";
    win.searchField()->setText("ar");
    EXPECT_EQ(win.sidebar()->count(), 3);
    EXPECT_EQ(win.sidebar()->selectedItems().size(), 1);
    win.searchField()->setText("zzz");
    EXPECT_EQ(win.sidebar()->count(), 0);
    win.searchField()->clear();
    // Eight rows with the separator, which sits at index 5; a filtered list is counted without it.
    EXPECT_EQ(win.sidebar()->count(), 8);
    EXPECT_EQ(win.sidebar()->currentRow(), 0) << "the shown page is selected again";
    EXPECT_EQ(win.navigator().history().size(), 1u) << "searching is no page change";
}

TEST(SettingsWindow, EscapeAndCtrlWCloseItEvenFromTheSearchField) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } closers[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& c : closers) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        Window w;
        auto& win = w.open();
        // A second window checks that the shortcut looks at where the key went. Reacting to the
        // key alone would close the settings from anywhere in the application.
        QWidget other;
        other.show();
        QTest::keyClick(&other, c.key, c.modifiers);
        EXPECT_TRUE(win.isVisible()) << "the key in another window is not ours";
        win.searchField()->setText("sec");
        QTest::keyClick(win.searchField(), c.key, c.modifiers);
        EXPECT_FALSE(win.isVisible());
        EXPECT_EQ(win.searchField()->text(), "sec");
        EXPECT_EQ(w.host.closedOutsideShow, 1) << "back to the tray alone";
        // The same controller is shown again rather than a new one, so the text left in the search
        // field still filters the list.
        win.showWindow();
        EXPECT_EQ(win.sidebar()->count(), 1) << "the search stays as it was";
    }
}

TEST(SettingsWindow, WOrCtrlAloneDoesNotCloseIt) {
    Window w;
    auto& win = w.open();
    // A plain w or W belongs to the field being typed in, and Control pressed by itself is only
    // the first half of the shortcut.
    QTest::keyClicks(win.searchField(), "wW");
    QTest::keyClick(win.searchField(), Qt::Key_Control);
    EXPECT_TRUE(win.isVisible());
    EXPECT_EQ(win.searchField()->text(), "wW");
}

TEST(SettingsWindow, ClosingDuringAShowLeavesThePolicyToTheShow) {
    Window w;
    auto& win = w.open();
    // The host now reports a show running, so closing must not call settingsWindowClosed, which is
    // what the counter counts.
    w.host.show = true;
    win.closeWindow();
    EXPECT_EQ(w.host.closedOutsideShow, 0);
}

TEST(SettingsWindow, NumberFieldsClampAndShowTheValueInBoth) {
    struct Case {
        Setting setting;
        const char* typed;
        int shown;
    };
    Window w;
    w.open();
    // One value below and one above each range: 5 to 300, 0 to 30 and 10 to 3600. A value out of
    // range moves to the nearest end instead of being refused.
    for (const Case& c : {Case{Setting::autoTypeStart, "3", 5}, Case{Setting::autoTypeStart, "400", 300},
                          Case{Setting::autoDelay, "-4", 0}, Case{Setting::autoDelay, "31", 30},
                          Case{Setting::saverStart, "9", 10}, Case{Setting::saverStart, "5000", 3600}}) {
        // The cases share one host, so the saves are counted from here for each of them.
        const std::size_t saves = w.host.saved.size();
        w.type(w.field(c.setting), c.typed);
        EXPECT_EQ(w.field(c.setting)->text(), QString::number(c.shown)) << c.typed;
        EXPECT_EQ(w.window->model().number({c.setting}), c.shown);
        EXPECT_EQ(w.host.saved.size(), saves + 1) << "saved once";
    }
    EXPECT_EQ(w.host.saved.back().saverStart, 3600);
}

TEST(SettingsWindow, TextThatIsNoNumberKeepsTheValueAndTheFieldShowsIt) {
    Window w;
    w.open();
    // The text is refused as a whole. Reading only the leading digits would give 12, which the
    // range would then raise to 10 or more and store.
    w.type(w.field(Setting::saverStart), "12x");
    EXPECT_EQ(w.field(Setting::saverStart)->text(), "30");
    EXPECT_EQ(w.host.settingsValue.saverStart, 30);
    EXPECT_TRUE(w.host.saved.empty());
}

TEST(SettingsWindow, ClosingCommitsTheFieldBeingEdited) {
    Window w;
    auto& win = w.open();
    w.type(w.field(Setting::saverStart), "600", false); // no Return, no Tab
    // The key goes to the field while its edit is still open, so closing has to commit the text
    // before the window is hidden. One save shows that losing the focus on the way does not commit
    // it a second time.
    QTest::keyClick(w.field(Setting::saverStart), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(win.isVisible());
    EXPECT_EQ(w.host.settingsValue.saverStart, 600);
    ASSERT_EQ(w.host.saved.size(), 1u);
    EXPECT_EQ(w.host.saved[0].saverStart, 600);

    win.showWindow();
    win.show(P::security, true);
    w.type(w.field(Setting::exitPassword), "secret", false);
    // The same rule when a running show closes the window from code: the open edit is still
    // stored, this time as a hash.
    w.host.show = true;
    win.closeWindow(); // a show starting
    EXPECT_TRUE(PasswordHash::verify("secret", w.host.settingsValue.exitPassword));
}

TEST(SettingsWindow, PasswordFieldNeverHoldsThePassword) {
    Window w;
    auto& win = w.open();
    win.show(P::security, true);
    QLineEdit* field = w.field(Setting::exitPassword);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), "None");

    w.type(field, QString::fromUtf8("s\xC3\xA9same"));
    // The field gets the letter as Unicode, and the stored hash answers to the single byte 0xE9,
    // its Latin-1 code. Hashing the two UTF-8 bytes instead would fail here.
    EXPECT_TRUE(PasswordHash::verify("s\xE9same", w.host.settingsValue.exitPassword));
    EXPECT_EQ(field->text(), QString::fromUtf8(PreferencesModel::kPasswordMask))
        << "the mask, not the password";
    EXPECT_EQ(field->text().size(), 8);
    EXPECT_FALSE(field->isUndoAvailable()) << "no way back to the typed text";

    // Taken for the next two steps: neither leaving the field with the mask in it nor a refused
    // text may change the hash. If the mask were read as typed text, passing through would replace
    // the password.
    const std::string stored = w.host.settingsValue.exitPassword;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab); // passing through leaves it
    EXPECT_EQ(w.host.settingsValue.exitPassword, stored);

    // The euro sign has no Latin-1 code, so the text cannot become a password. The old one stays,
    // the note says why and the field goes back to the mask.
    w.type(field, QString::fromUtf8("\xE2\x82\xAC"
                                    "uro"));
    EXPECT_EQ(w.host.settingsValue.exitPassword, stored) << "refused";
    EXPECT_TRUE(win.passwordNote()->isVisibleTo(&win));
    EXPECT_EQ(win.passwordNote()->text().toStdString(), PreferencesModel::kPasswordRefusedNote);
    EXPECT_EQ(field->text(), QString::fromUtf8(PreferencesModel::kPasswordMask));

    // A text that is accepted takes the note away again. It also leaves a password in place for
    // the removal that follows.
    w.type(field, "x");
    EXPECT_FALSE(win.passwordNote()->isVisibleTo(&win));
    field->setFocus();
    field->selectAll();
    // Emptying the field is an edit like any other, and committing it removes the password, while
    // an untouched mask means no change.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(w.host.settingsValue.exitPassword.empty()) << "emptied: removed";
    EXPECT_TRUE(field->text().isEmpty());
}

TEST(SettingsWindow, SoundDimming) {
    Window w;
    auto& win = w.open();
    win.show(P::sound, true);
    SettingsSwitch* master = w.toggle({Setting::soundEnabled});
    QWidget* volumeRow = win.rowOf({Setting::soundVolume});
    QWidget* atariSection = win.sectionOf(SettingKey::of(SoundSystem::atari));
    QWidget* bellRow = win.rowOf(SettingKey::of(SoundEffect::atariBell));
    SettingsSwitch* atari = w.toggle(SettingKey::of(SoundSystem::atari));

    // First only the Atari system goes off. Its effects dim and stop taking clicks, but its own
    // switch has to stay enabled, or it could not be turned on again.
    QTest::mouseClick(atari, Qt::LeftButton);
    EXPECT_FALSE(w.host.settingsValue.systemSoundOn(SoundSystem::atari));
    EXPECT_DOUBLE_EQ(dimAlpha(bellRow), 0.42);
    EXPECT_FALSE(w.toggle(SettingKey::of(SoundEffect::atariBell))->isEnabled());
    EXPECT_TRUE(atari->isEnabled()) << "the system's own switch stays usable";
    EXPECT_FALSE(dimmed(win.rowOf(SettingKey::of(SoundEffect::qlBeep))));

    // The master switch dims the volume row and the system's section as a whole, and disables
    // effects of systems that are still on. Only the master's own row is left out.
    QTest::mouseClick(master, Qt::LeftButton);
    EXPECT_FALSE(w.host.settingsValue.soundEnabled);
    EXPECT_DOUBLE_EQ(dimAlpha(volumeRow), 0.42);
    EXPECT_DOUBLE_EQ(dimAlpha(atariSection), 0.42);
    EXPECT_FALSE(w.control<StepSlider>({Setting::soundVolume})->isEnabled());
    EXPECT_FALSE(w.toggle(SettingKey::of(SoundEffect::qlBeep))->isEnabled());
    EXPECT_FALSE(dimmed(win.rowOf({Setting::soundEnabled})));
    EXPECT_TRUE(master->isEnabled());

    // Turning sound on again lifts the master's dimming but must not wake the Atari effects, whose
    // system switch is still off. Both conditions count, each on its own.
    QTest::mouseClick(master, Qt::LeftButton);
    EXPECT_FALSE(dimmed(volumeRow));
    EXPECT_FALSE(dimmed(atariSection));
    EXPECT_TRUE(dimmed(bellRow)) << "only the rows of a system that is off stay dim";
    EXPECT_FALSE(dimmed(win.rowOf(SettingKey::of(SoundEffect::qlBeep))));
    EXPECT_TRUE(w.toggle(SettingKey::of(SoundEffect::qlBeep))->isEnabled());
    // Three clicks, three saves: a control that is dimmed along with a switch does not save
    // anything itself.
    EXPECT_EQ(w.host.saved.size(), 3u);
}

TEST(SettingsWindow, DimmedInksKeepThreeToOne) {
    struct Case {
        QColor ink, ground;
    };
    const Case cases[] = {
        {QColor(0, 0, 0), QColor(242, 242, 244)},         // a title, light
        {QColor(0, 0, 0, 128), QColor(242, 242, 244)},    // a subtitle, light
        {QColor(48, 140, 198), QColor(242, 242, 244)},    // the accent, light
        {QColor(235, 235, 240), QColor(42, 42, 45)},      // a title, dark
        {QColor(255, 255, 255, 140), QColor(42, 42, 45)}, // a subtitle, dark
        {QColor(10, 132, 255), QColor(42, 42, 45)},       // the accent, dark
    };
    for (const Case& c : cases) {
        const QColor dim = SettingsArt::dimmedInk(c.ink, c.ground);
        // A strength of 1.0 gives the ink as it looks undimmed on this ground. Translucent inks
        // need it, because their contrast depends on what lies below them.
        QColor full = SettingsArt::dimmedInk(c.ink, c.ground, 1.0);
        // Just under 3, as colours rounded to whole steps may land slightly below the exact ratio.
        EXPECT_GE(SettingsArt::contrast(dim, c.ground), 2.99) << c.ink.name().toStdString();
        EXPECT_LT(SettingsArt::contrast(dim, c.ground), SettingsArt::contrast(full, c.ground))
            << "fainter than undimmed: " << c.ink.name().toStdString();
    }
    // Already fainter than 3:1: left as it is, never made stronger than undimmed.
    const QColor faint(0, 0, 0, 40);
    EXPECT_EQ(SettingsArt::dimmedInk(faint, QColor(242, 242, 244)),
              SettingsArt::dimmedInk(faint, QColor(242, 242, 244), 1.0));
}

TEST(SettingsWindow, DimmedRowsStayReadableAndOnDiffersFromOffWithoutColour) {
    inBothAppearances([](const char* appearance) {
        Window w;
        w.host.settingsValue.autorunEnabled = true;
        // With the system off both effect rows are dimmed and disabled. The key click keeps its
        // default, on, and the bell is set off, which gives one disabled switch of each kind to
        // compare.
        w.host.settingsValue.systemSound[SoundSystem::atari] = false;
        w.host.settingsValue.soundEffects[SoundEffect::atariBell] = false;
        auto& win = w.open();
        win.show(P::sound, true);
        QTest::qWait(20);
        QWidget* row = win.rowOf(SettingKey::of(SoundEffect::atariKeyClick));
        ASSERT_TRUE(dimmed(row));
        const QColor ground = SettingsArt::rowGround(row);
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // A label without text has nothing to read.
            if (label->text().isEmpty()) continue;
            const QColor ink = label->palette().color(QPalette::WindowText);
            EXPECT_GE(SettingsArt::contrast(SettingsArt::dimmedInk(ink, ground, 1.0), ground), 3.0)
                << appearance << ": " << label->text().toStdString();
        }
        SettingsSwitch* on = w.toggle(SettingKey::of(SoundEffect::atariKeyClick));
        SettingsSwitch* off = w.toggle(SettingKey::of(SoundEffect::atariBell));
        ASSERT_TRUE(on->isChecked() && !on->isEnabled());
        ASSERT_TRUE(!off->isChecked() && !off->isEnabled());
        // Grey levels alone tell them apart: a filled track against an outlined one.
        const double onShare = shareAtThreeToOne(on, ground), offShare = shareAtThreeToOne(off, ground);
        // The limits hang together: if the switch that is on fills 0.30 of its picture, the one
        // that is off must lie above 0.02, so that it can be seen at all, and below 0.15, so that
        // it cannot be mistaken for the other.
        EXPECT_GT(onShare, 0.25) << appearance;
        EXPECT_GT(offShare, 0.02) << appearance << ": the outline of an off switch shows";
        EXPECT_LT(offShare, onShare / 2) << appearance;
        // Fetched while the sound page is showing: controls can be had from the window whether or
        // not their page is in view.
        auto* levels = w.control<LevelControl>(SettingKey::ofGuest(1));
        ASSERT_NE(levels, nullptr);
        win.show(P::autorun, true);
        QTest::mouseClick(w.toggle({Setting::autorunEnabled}), Qt::LeftButton);
        ASSERT_FALSE(w.host.settingsValue.autorunEnabled);
        ASSERT_FALSE(levels->isEnabled());
        // Lets the repaint happen before the picture is measured.
        QTest::qWait(20);
        EXPECT_GT(shareAtThreeToOne(levels, SettingsArt::rowGround(levels)), 0.03)
            << appearance << ": the level words and the chosen segment stay readable";
    });
}

TEST(SettingsWindow, EveryTabStopShowsTheFocus) {
    inBothAppearances([](const char* appearance) {
        for (P pane : {P::general, P::about}) {
            Window w;
            auto& win = w.open();
            win.show(P::sound, true);
            win.show(pane, true); // Back leads somewhere, so it is a stop too
            win.activateWindow();
            // Without an active window QApplication::focusWidget gives null, and the walk below
            // would end at its first step.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
            QTest::qWait(50);
            std::vector<QWidget*> stops;
            win.searchField()->setFocus(Qt::TabFocusReason);
            // Walks one full circle of Tab stops. The test for an empty list lets the first round
            // through, since the search field is both the start and the end of the circle, and the
            // limit inside ends a walk that never comes back.
            for (QWidget* at = win.searchField(); stops.empty() || at != stops.front();
                 at = QApplication::focusWidget()) {
                ASSERT_NE(at, nullptr);
                stops.push_back(at);
                ASSERT_LT(stops.size(), 40u);
                QTest::keyClick(at, Qt::Key_Tab);
            }
            EXPECT_GE(stops.size(), pane == P::general ? 9u : 6u) << appearance;
            EXPECT_NE(std::find(stops.begin(), stops.end(), win.backButton()), stops.end());
            EXPECT_NE(std::find(stops.begin(), stops.end(), win.paneScroll()), stops.end());
            for (QWidget* stop : stops) {
                // The focus has to go to some other widget for the second picture; for the search
                // field itself that is the page list.
                QWidget* elsewhere =
                    stop == win.searchField() ? static_cast<QWidget*>(win.sidebar()) : win.searchField();
                stop->setFocus(Qt::TabFocusReason);
                QTest::qWait(10);
                const QImage focused = around(win, stop);
                elsewhere->setFocus(Qt::TabFocusReason);
                QTest::qWait(10);
                // Any changed pixel is enough here. How strong the mark is and whether it goes all
                // the way round is measured by ringAtThreeToOne in a later test.
                EXPECT_NE(focused, around(win, stop))
                    << appearance << ", " << SettingsPanes::rawValue(pane) << ": "
                    << stop->metaObject()->className() << " \"" << stop->accessibleName().toStdString()
                    << "\" shows no focus";
            }
        }
    });
}

TEST(SettingsWindow, HistoryButtonsLookDisabledWhenTheyLeadNowhere) {
    inBothAppearances([](const char* appearance) {
        Window w;
        auto& win = w.open();
        QTest::qWait(20);
        ASSERT_FALSE(win.backButton()->isEnabled());
        // Taken first, while the history holds one page and Back is disabled; showing a second
        // page enables the same button for the other picture.
        const QImage disabled = win.backButton()->grab().toImage();
        win.show(P::sound, true);
        ASSERT_TRUE(win.backButton()->isEnabled());
        QTest::qWait(20);
        const QImage enabled = win.backButton()->grab().toImage();
        const QColor ground = SettingsArt::windowFill(&win);
        EXPECT_GT(shareAtThreeToOne(win.backButton(), ground), 0.02) << appearance << ": enabled, 3:1";
        auto darkest = [&](const QImage& image) {
            // 1 is the lowest contrast there is, so it is a sound start for the maximum. In spite
            // of the lambda's name the result is the strongest contrast with the ground, which in
            // the dark appearance comes from the lightest pixel.
            double most = 1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    most = std::max(most, SettingsArt::contrast(QColor(image.pixel(x, y)), ground));
            return most;
        };
        // If the disabled arrow reaches 2:1, the enabled one has to pass 2.8:1.
        EXPECT_GT(darkest(enabled), darkest(disabled) * 1.4) << appearance;
    });
}

TEST(SettingsWindow, AutorunDimmingTilesCaptionAndForecast) {
    Window w;
    auto& win = w.open();
    win.show(P::autorun, true);
    EXPECT_EQ(win.mixCaption()->text(), "A guest system after about 5 DOS commands");
    EXPECT_EQ(win.forecastView()->blocks().size(), 47u);
    // The label holds markup for its colours. A text document turns it into the bare text, which
    // can then be compared with the plain legend worked out for default settings, the ones this
    // host starts with.
    QTextDocument legend;
    legend.setHtml(win.legendLabel()->text());
    EXPECT_EQ(legend.toRawText().toStdString(),
              AutorunForecast(MachineSettings{}, guestRoster()).legendText())
        << "the label reads exactly as the legend";

    // The switch dims its dependent rows and the mix section but not its own row, and the forecast
    // is left as it was: it shows what autorun would do.
    QTest::mouseClick(w.toggle({Setting::autorunEnabled}), Qt::LeftButton);
    EXPECT_TRUE(dimmed(win.rowOf({Setting::autoTypeStart})));
    EXPECT_TRUE(dimmed(win.rowOf({Setting::autoDelay})));
    EXPECT_TRUE(dimmed(win.sectionOf({Setting::autoMixLevel})));
    EXPECT_FALSE(dimmed(win.rowOf({Setting::autorunEnabled})));
    EXPECT_FALSE(w.control<LevelControl>(SettingKey::ofGuest(4))->isEnabled());
    EXPECT_EQ(win.forecastView()->blocks().size(), 47u) << "the switch does not change the hour";
    QTest::mouseClick(w.toggle({Setting::autorunEnabled}), Qt::LeftButton);

    // The order is that of the guest tags, so the index doubles as the key: tag 4 is the Sinclair
    // QL.
    const char* const titles[] = {"Linux", "Windows 95", "Commodore 64", "Atari ST", "Sinclair QL"};
    for (int tag = 0; tag < 5; ++tag) {
        auto* levels = w.control<LevelControl>(SettingKey::ofGuest(tag));
        EXPECT_EQ(levels->segmentCount(), 4);
        EXPECT_EQ(levels->accessibleName().toStdString(), std::string(titles[tag]) + " in autorun");
        // Ten pixels from the left edge lies in the first of the four segments.
        QTest::mouseClick(levels, Qt::LeftButton, {}, QPoint(10, 12)); // "Off"
        EXPECT_DOUBLE_EQ(dimAlpha(win.guestTileView(tag)), 0.55);
    }
    EXPECT_EQ(win.mixCaption()->text(), "All systems are off, autorun stays in DOS");
    // With no guest left the hour has nothing to alternate with, so the forecast is a single
    // block.
    EXPECT_EQ(win.forecastView()->blocks().size(), 1u);
    // Read from the last save, so the level is known to have been stored and not only shown.
    EXPECT_EQ(w.host.saved.back().autoGuestLevels.at("atari"), 0);
    EXPECT_TRUE(w.control<LevelControl>(SettingKey::ofGuest(4))->isEnabled()) << "an Off row stays usable";
}

TEST(SettingsWindow, ChangingThePauseRedrawsTheHour) {
    Window w;
    auto& win = w.open();
    // auto makes a copy of its own, so the comparison is with the blocks as they were and not with
    // the list after the change.
    const auto before = win.forecastView()->blocks();
    w.type(w.field(Setting::autoDelay), "6");
    EXPECT_NE(win.forecastView()->blocks(), before);
}

TEST(SettingsWindow, VolumeReleaseSnapsSavesAndPreviewsOnce) {
    Window w;
    auto& win = w.open();
    win.show(P::sound, true);
    auto* slider = w.control<StepSlider>({Setting::soundVolume});
    // Between two whole values, as a drag can leave it. Releasing rounds 57.5 up to 58, and the
    // settings, the save, the running sound and the label all have to show that same number.
    slider->setPosition(57.5);
    slider->release();
    EXPECT_EQ(w.host.settingsValue.soundVolume, 58);
    EXPECT_EQ(w.host.saved.back().soundVolume, 58);
    EXPECT_EQ(w.host.volumesPushed.back(), 58);
    EXPECT_EQ(w.host.previews, 1);
    bool found = false;
    for (QLabel* l : win.findChildren<QLabel*>())
        found = found || l->text() == "58 %";
    EXPECT_TRUE(found);
    // With sound off the release still reaches the slider's handler, but no preview may be asked
    // for.
    QTest::mouseClick(w.toggle({Setting::soundEnabled}), Qt::LeftButton);
    slider->release();
    EXPECT_EQ(w.host.previews, 1) << "no preview with sound off";
}

TEST(SettingsWindow, WarpSliderAndItsLabel) {
    Window w;
    auto& win = w.open();
    auto* slider = w.control<StepSlider>({Setting::warpFactor});
    slider->setFocus();
    // The factor starts at its default, 1, and Right and Up each add one step, giving 3.
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Up);
    EXPECT_EQ(w.host.settingsValue.warpFactor, 3);
    EXPECT_TRUE(win.outline(P::general).contains("\"3\"\n      [slider 3 of 1..9]"));
}

TEST(SettingsWindow, ResetAsksThenRestoresEverything) {
    Window w;
    w.host.settingsValue.warpFactor = 6;
    w.host.settingsValue.saverEnabled = true;
    w.host.settingsValue.exitPassword = PasswordHash::hash("x");
    // The idle time lives in the application and not in the settings, so it needs its own value
    // away from the default to show that the reset covers it.
    w.host.idle = 60;
    auto& win = w.open();
    auto* reset = dynamic_cast<QPushButton*>(win.commandButton(Command::resetToDefaults));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), QString::fromUtf8("Reset to Defaults\xE2\x80\xA6"));
    // Refusing comes first: the question is asked, but nothing is changed or saved.
    w.answer = false;
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(w.questions, std::vector<QString>{"Reset all settings to defaults?"});
    EXPECT_EQ(w.host.settingsValue.warpFactor, 6);
    EXPECT_TRUE(w.host.saved.empty());
    w.answer = true;
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(w.host.settingsValue, MachineSettings{});
    // One save for the whole reset, not one for each setting.
    EXPECT_EQ(w.host.saved.size(), 1u);
    // The controls have to follow as well, since they were built from the values before the reset.
    EXPECT_EQ(w.control<QComboBox>({Setting::idleTimeout})->currentText(), "5 minutes");
    EXPECT_EQ(w.host.idle, 300);
    EXPECT_FALSE(w.toggle({Setting::saverEnabled})->isChecked());
    EXPECT_TRUE(w.field(Setting::exitPassword)->text().isEmpty());
    EXPECT_EQ(w.control<StepSlider>({Setting::warpFactor})->position(), 1.0);
}

TEST(SettingsWindow, IdlePopupTalksToTheApplicationOnly) {
    Window w;
    // 90 seconds is none of the choices. The popup then shows "5 minutes", but merely showing it
    // must not send that back, so the host's 90 stays.
    w.host.idle = 90;
    auto& win = w.open();
    auto* popup = w.control<QComboBox>({Setting::idleTimeout});
    EXPECT_EQ(popup->count(), 6);
    // The last entry carries 0 as its number of seconds.
    EXPECT_EQ(popup->itemData(5).toInt(), 0);
    EXPECT_EQ(popup->currentText(), "5 minutes");
    EXPECT_EQ(w.host.idle, 90);
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Up); // "2 minutes"
    // One step up is sent at once as 120 seconds, once, and without a save, because this value is
    // not part of the stored settings.
    EXPECT_EQ(w.host.idleUpdates, std::vector<int>{120});
    EXPECT_TRUE(w.host.saved.empty());
    (void)win;
}

TEST(SettingsWindow, LogPageOnATemporaryFolder) {
    TempFolder t;
    Window w;
    w.host.log = (t.dir / "pelm.log").string();
    // With the folder as home, the path can be expected as "~/pelm.log" whatever the folder's real
    // name is.
    w.host.home = t.dir.string();
    auto& win = w.open();
    win.show(P::log, true);
    EXPECT_EQ(win.logTextView()->toPlainText().toStdString(), CommandLogPage::kEmptyText);
    EXPECT_TRUE(win.outline(P::log).contains("\"~/pelm.log\""));

    std::string lines;
    // Counting the seconds from 10 keeps them at two digits and within the minute, 10 to 59. The
    // tags check that the view takes no markup, and the last line ends in 0xFF, a byte that UTF-8
    // never uses.
    for (int i = 0; i < 50; ++i)
        lines += "2024-05-01 10:00:" + std::to_string(10 + i) + "\tECHO\t<b>not bold</b> " +
                 std::to_string(i) + (i == 49 ? " \xFF" : "") + "\n";
    std::ofstream(w.host.log, std::ios::binary) << lines;
    QTest::mouseClick(dynamic_cast<QPushButton*>(win.commandButton(Command::refreshLog)), Qt::LeftButton);
    const QString text = win.logTextView()->toPlainText();
    EXPECT_TRUE(text.contains("<b>not bold</b> 0")) << "plain text, never markup";
    EXPECT_TRUE(text.contains(QString::fromUtf8("49 \xEF\xBF\xBD"))) << "broken bytes shown as replacement";
    EXPECT_EQ(win.logTextView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // After a refresh the newest lines, at the end, are the ones in view.
    EXPECT_EQ(win.logTextView()->verticalScrollBar()->value(),
              win.logTextView()->verticalScrollBar()->maximum());

    auto* clear = dynamic_cast<QPushButton*>(win.commandButton(Command::clearLog));
    // A refusal leaves the file alone. Only the confirmed click deletes it, after which the page
    // shows its text for an empty log again.
    w.answer = false;
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(fs::exists(w.host.log));
    w.answer = true;
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(w.questions.back(), "Clear command log?");
    EXPECT_FALSE(fs::exists(w.host.log));
    EXPECT_EQ(win.logTextView()->toPlainText().toStdString(), CommandLogPage::kEmptyText);

    QTest::mouseClick(w.toggle({Setting::loggingEnabled}), Qt::LeftButton);
    EXPECT_TRUE(w.host.saved.back().loggingEnabled);
}

TEST(SettingsWindow, LabelsShowOutsideTextAsPlainText) {
    Window w;
    // Path and version come from outside the window, so they are given tags here. A label left to
    // guess its format would take them for markup and swallow them.
    w.host.log = "/tmp/<b>bold</b>/pelm.log";
    w.host.version = "<i>9</i>";
    auto& win = w.open();
    int outside = 0;
    for (QLabel* l : win.findChildren<QLabel*>()) {
        if (l == win.legendLabel()) continue; // our own texts, coloured
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
        if (l->text().contains("<b>bold</b>") || l->text().contains("<i>9</i>")) ++outside;
    }
    EXPECT_EQ(outside, 3) << "the log path, the version label and the update row, all as typed";
}

TEST(SettingsWindow, UpdateSwitchesMirrorTheUpdater) {
    Window w;
    auto& win = w.open();
    win.show(P::update, true);
    SettingsSwitch* check = w.toggle({Setting::updateAutoCheck});
    SettingsSwitch* install = w.toggle({Setting::updateAutoDownload});
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(install->isChecked());
    // The fake does not allow automatic installs unless a test says so, which leaves this switch
    // both off and disabled.
    EXPECT_FALSE(install->isEnabled()) << "the updater never installs by itself";
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(w.host.autoCheck);
    // Writing the field tells nobody; notify then runs the observers, and the wait gives the
    // window's events a chance to be handled before the switch is read.
    w.host.autoCheck = true; // changed in the updater's own window
    w.host.notify();
    QTest::qWait(10);
    EXPECT_TRUE(check->isChecked());
    QTest::mouseClick(dynamic_cast<QPushButton*>(win.commandButton(Command::checkForUpdates)),
                      Qt::LeftButton);
    EXPECT_EQ(w.host.checks, 1);
    EXPECT_TRUE(w.host.saved.empty()) << "the updater's switches are not in the configuration file";
}

TEST(SettingsWindow, AboutPageLinksAndItsOwnMonitor) {
    Window w;
    auto& win = w.open();
    win.show(P::about, true);
    QTest::qWait(50);
    ASSERT_NE(win.aboutMonitor(), nullptr);
    EXPECT_TRUE(win.aboutMonitor()->isPoweredOn());
    EXPECT_EQ(win.aboutMonitor()->size(), QSize(460, 389));
    // Keyed by text, so that the checks do not depend on the order in which the page created its
    // links.
    std::map<QString, LinkButton*> links;
    for (LinkButton* l : win.paneView(P::about)->findChildren<LinkButton*>())
        links[l->text()] = l;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links["Join us on Discord"]->accessibleName(), "Open Join us on Discord in the browser");
    EXPECT_EQ(links["Read the full history"]->accessibleName(), "Show the history on the monitor");
    EXPECT_EQ(links["pelmora.invalid"]->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(links["pelmora.invalid"], Qt::LeftButton);
    QTest::mouseClick(links["Join us on Discord"], Qt::LeftButton);
    // The two clicks arrive in order, each as its address. The history link is clicked later and
    // plays on the page's own monitor.
    EXPECT_EQ(w.host.opened,
              (std::vector<std::string>{SettingsPanes::kWebSiteAddress, SettingsPanes::kChatAddress}));
    QTest::mouseClick(links["Read the full history"], Qt::LeftButton);
    // Joins the monitor's cells row by row into one string without line breaks. The lock keeps the
    // screen alive while it is read, as the view only hands out a weak reference.
    const auto screenText = [&] {
        std::string screen;
        auto s = win.aboutMonitor()->screen().lock();
        for (const auto& row : s->cells)
            for (const auto& cell : row)
                screen += static_cast<char>(cell.character);
        return screen;
    };
    // The demo's wake-ups come straight from here, not from its timer: no wall time.
    for (int wakes = 0; wakes < 100'000 && screenText().find("HISTORY") == std::string::npos; ++wakes)
        win.aboutMonitor()->demo().wake();
    EXPECT_NE(screenText().find("HISTORY"), std::string::npos) << "the pager, or its own not-found line";
}

TEST(SettingsWindow, ABlankTypedAfterTheHistoryPagerStaysInThePassword) {
    Window w;
    auto& win = w.open();
    win.show(P::about, true);
    CRTMonitorView* monitor = win.aboutMonitor();
    ASSERT_NE(monitor, nullptr);
    LinkButton* history = nullptr;
    for (LinkButton* l : win.paneView(P::about)->findChildren<LinkButton*>())
        if (l->text() == "Read the full history") history = l;
    ASSERT_NE(history, nullptr);
    QTest::mouseClick(history, Qt::LeftButton);
    // Runs until the pager waits for a key. The loop also ends if the demonstration stops or after
    // 200000 wake-ups, and the assertion below tells these cases apart.
    for (int i = 0; i < 200000 && !monitor->demo().moreWaiting && monitor->demo().running(); ++i)
        monitor->demo().wake(); // the pager's pauses, without waiting for them
    ASSERT_TRUE(monitor->demo().moreWaiting);

    win.show(P::security, true);
    // Leaving the page has to end the waiting pager. Left waiting, it could take the blank typed
    // below as its answer, and the password would come out as "ab".
    EXPECT_FALSE(monitor->demo().hasJob()) << "out of sight, no job";
    QLineEdit* field = w.field(Setting::exitPassword);
    field->setFocus();
    QTest::keyClicks(field, "a b");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(PasswordHash::verify("a b", w.host.settingsValue.exitPassword));

    win.show(P::about, true);
    EXPECT_TRUE(monitor->demo().running()) << "back in sight, the demonstration runs again";
}

TEST(SettingsWindow, TicksSitUnderTheKnobAtEachWholeValue) {
    QWidget box;
    box.resize(400, 60);
    auto* slider = new StepSlider(1, 9, &box);
    // Slider and ticks get the same left edge, 14, and the same width, 372, so the positions each
    // reports in its own coordinates can be compared directly.
    slider->setGeometry(14, 10, 372, slider->sizeHint().height());
    auto* ticks = new SliderTicksView(9, slider, &box);
    ticks->setGeometry(14, 40, 372, 5);
    box.show();
    const auto xs = ticks->tickPositions();
    ASSERT_EQ(xs.size(), 9u);
    for (int v = 1; v <= 9; ++v)
        EXPECT_NEAR(xs[static_cast<std::size_t>(v - 1)], slider->knobCentre(v), 1.0);
    // With a single value there is no distance to divide, so no ticks are given.
    EXPECT_TRUE(SliderTicksView(1, slider).tickPositions().empty());
}

TEST(SettingsWindow, StepSliderSnapsAndSteps) {
    StepSlider slider(0, 4);
    std::vector<double> actions;
    int releases = 0;
    slider.onAction = [&](double v) { actions.push_back(v); };
    slider.onRelease = [&] { ++releases; };
    // Halfway between two steps: the release rounds 3.5 to 4 and reports the new value once
    // through onAction.
    slider.setPosition(3.5);
    slider.release();
    EXPECT_EQ(actions, std::vector<double>{4});
    slider.release(); // on a whole value: nothing more, but the release is told
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_EQ(releases, 2);
    // A key at the end of the range cannot move the knob, yet onAction is still called.
    QTest::keyClick(&slider, Qt::Key_Right); // at the maximum already
    EXPECT_EQ(slider.position(), 4.0);
    EXPECT_EQ(actions.size(), 2u) << "and still says so";
    QTest::keyClick(&slider, Qt::Key_Down);
    EXPECT_EQ(slider.position(), 3.0);
    StepSlider negative(-5, 5);
    // Halves are rounded away from zero, so -2.5 becomes -3 and not -2, just as 3.5 becomes 4.
    negative.setPosition(-2.5);
    negative.release();
    EXPECT_EQ(negative.position(), -3.0);
}

// Each page as its widgets show it, against a golden outline (PELMORA_UPDATE_OUTLINES=1 writes
// them anew for a person to read through).
TEST(SettingsWindow, EveryPageMatchesItsOutline) {
    Window w;
    // A fixed path under the fake's home folder, so the outline reads the same on each machine.
    w.host.log = "/home/someone/.config/Pelmora/pelm.log";
    auto& win = w.open();
    const bool update = !qEnvironmentVariableIsEmpty("PELMORA_UPDATE_OUTLINES");
    for (P pane : SettingsPanes::allCases) {
        win.show(pane, true);
        const QString got = win.outline(pane);
        const fs::path file =
            fs::path(PELMORA_PREFS_OUTLINES) / (std::string(SettingsPanes::rawValue(pane)) + ".txt");
        // This mode writes the file and compares nothing, so a run with it says nothing about
        // whether the pages are right.
        if (update) {
            std::ofstream(file, std::ios::binary) << got.toStdString();
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        // The extra parentheses around the first iterator keep the compiler from reading this line
        // as a function declaration.
        const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got.toStdString(), expected) << file;
    }
}

TEST(SettingsWindow, NoPageNamesTheMac) {
    Window w;
    auto& win = w.open();
    for (P pane : SettingsPanes::allCases) {
        const QString text = win.outline(pane);
        // The search minds capitals and also matches inside words, so a page with "Machine" on it
        // would fail because of "Mac".
        for (const char* word : {"Mac", "macOS", "Apple", "menu bar"})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << word << " on " << text.toStdString();
    }
}

TEST(SettingsWindow, EveryFocusableControlOfEveryPageShowsARingOfThreeToOne) {
    inBothAppearances([](const char* appearance) {
        for (P pane : SettingsPanes::allCases) {
            Window w;
            auto& win = w.open();
            win.show(pane, true);
            win.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
            std::vector<QWidget*> stops;
            win.searchField()->setFocus(Qt::TabFocusReason);
            for (QWidget* at = win.searchField(); stops.empty() || at != stops.front();
                 at = QApplication::focusWidget()) {
                ASSERT_NE(at, nullptr);
                stops.push_back(at);
                // Higher than the limit of the similar walk above, since this one also visits the
                // pages with more controls.
                ASSERT_LT(stops.size(), 60u);
                QTest::keyClick(at, Qt::Key_Tab);
            }
            for (QWidget* stop : stops) {
                QWidget* elsewhere =
                    stop == win.searchField() ? static_cast<QWidget*>(win.sidebar()) : win.searchField();
                // A control below the window's edge would be missing from the picture. The margin
                // of 8 pixels leaves room for the 3 that the picture takes around it. Search field
                // and page list lie outside the scrolled page and need no scrolling.
                if (win.paneScroll()->widget()->isAncestorOf(stop))
                    win.paneScroll()->ensureWidgetVisible(stop, 8, 8);
                stop->setFocus(Qt::TabFocusReason);
                QTest::qWait(10);
                const QImage focused = around(win, stop);
                elsewhere->setFocus(Qt::TabFocusReason);
                QTest::qWait(10);
                std::string why;
                EXPECT_TRUE(ringAtThreeToOne(focused, around(win, stop), why))
                    << appearance << ", " << SettingsPanes::rawValue(pane) << ": "
                    << stop->metaObject()->className() << " \"" << stop->accessibleName().toStdString()
                    << "\": " << why;
            }
        }
    });
}

TEST(SettingsWindow, EscapeInAnEditedFieldDropsTheEditAndASecondOneCloses) {
    const struct {
        P pane;
        Setting setting;
        const char* typed;
    } cases[] = {{P::security, Setting::exitPassword, "typed"}, {P::general, Setting::saverStart, "600"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Window w;
        auto& win = w.open();
        win.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
        arrowTo(win, c.pane);
        ASSERT_EQ(win.navigator().selected(), c.pane);
        QLineEdit* field = w.field(c.setting);
        // The password case first stores one, so that the field shows the mask, and dropping the
        // edit has something to bring back.
        if (c.setting == Setting::exitPassword) {
            ASSERT_TRUE(tabTo(field));
            QTest::keyClicks(field, "stored");
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(PasswordHash::verify("stored", w.host.settingsValue.exitPassword));
        }
        const MachineSettings before = w.host.settingsValue;
        const QString shown = field->text();
        const std::size_t saves = w.host.saved.size();

        // Leaving the field and coming back by Tab starts a new edit from the stored value.
        win.sidebar()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(field));
        // Selects the old content, so the typed text takes its place instead of being added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_TRUE(win.isVisible()) << "the first Escape only drops the edit";
        EXPECT_EQ(field->text(), shown);
        EXPECT_EQ(QApplication::focusWidget(), field);
        // Checked before the window closes, because closing commits an open edit: an Escape that
        // only reset the visible text might still store it later.
        EXPECT_EQ(w.host.settingsValue.exitPassword, before.exitPassword);
        EXPECT_EQ(w.host.settingsValue.saverStart, before.saverStart);
        EXPECT_EQ(w.host.saved.size(), saves);

        // Now there is no edit left to drop, so the same key closes the window, and the commit on
        // closing must find nothing to store.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(win.isVisible());
        EXPECT_EQ(w.host.settingsValue.exitPassword, before.exitPassword) << "closing stored nothing";
        EXPECT_EQ(w.host.settingsValue.saverStart, before.saverStart);
        EXPECT_EQ(w.host.saved.size(), saves);
    }
}

TEST(SettingsWindow, TheHistoryPagerIsAnsweredFromTheKeyboard) {
    Window w;
    auto& win = w.open();
    win.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    arrowTo(win, P::about);
    ASSERT_EQ(win.navigator().selected(), P::about);
    CRTMonitorView* monitor = win.aboutMonitor();
    ASSERT_NE(monitor, nullptr);
    LinkButton* link = nullptr;
    for (LinkButton* l : win.paneView(P::about)->findChildren<LinkButton*>())
        if (l->text() == "Read the full history") link = l;
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(tabTo(link));
    // Space presses the link. If the focus stayed there, the next Space, meant for the pager,
    // would press it again and start the history over.
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), monitor) << "the link hands the keyboard to the monitor";

    // Wakes the demonstration by hand until it asks for a key, and tells whether it got that far.
    // It gives up when the demonstration stops or after 200000 rounds.
    auto runToPrompt = [monitor] {
        for (int i = 0; i < 200000 && !monitor->demo().moreWaiting && monitor->demo().running(); ++i)
            monitor->demo().wake();
        return monitor->demo().moreWaiting;
    };
    // Both "-- More --" prompts of the history and the closing one go on with Space, Return or
    // keypad Enter, with the link out of the way.
    const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
    // The history is started once and the keys are used in turn, so each round answers the next
    // prompt of the same run, one key for each of the three.
    for (Qt::Key key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(runToPrompt());
        // Sent to whatever has the focus and not to the monitor by name, so a focus that strayed
        // after an earlier prompt makes the test fail.
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(monitor->demo().moreGoOn) << "the prompt goes on, the history does not start again";
        // The key only marks the prompt as answered; the waiting ends at the next wake-up, which
        // is made here by hand.
        monitor->demo().wake();
        EXPECT_FALSE(monitor->demo().moreWaiting);
    }
}
