// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QTest>
#include <cstring>
#include <string>

#include "QtDOSView.hpp"
#include "QtDOSWindow.hpp"

namespace {

// The show window as the host builds it: the core objects, and the pointer grab through the
// Qt window once that exists.
struct ShowWindow : PointerGrab {
    // Members are built in this order and destroyed in reverse, and later ones are given earlier
    // ones: the keyboard takes the clock, the view the screen and font, the window the core and
    // view. Moving one above something it refers to would hand over an object not yet built.
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSFont font;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    struct NoTimers final : HostTimers {
        TimerId scheduleRepeating(double, std::function<void()>) override { return 1; }
        void postAfter(double, std::function<void()>) override {}
        void cancel(TimerId) override {}
    } timers;
    DOSView view{screen, font, timers};
    // The core receives this object as its grab while the window below is still unbuilt. Calling
    // capture() or release() before the constructor's body starts would therefore reach a window
    // that does not exist yet.
    DOSWindow core{keyboard, mouse, *this, clock};
    QtDOSWindow window{core, view};

    ShowWindow() {
        core.setContentView(&view);
        mouse.setOnEnabledChanged([this] { core.syncMouseCapture(); });
    }
    void capture() override { window.capture(); }
    void release() override { window.release(); }

    // sendEvent() runs the window's handler before it returns, so a test can read the keyboard
    // straight after. It also goes past Qt's shortcut matching, which is why the shortcut test
    // uses QTest::keyClick() instead.
    void press(int key, Qt::KeyboardModifiers mods, const QString& text, bool repeat = false) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text, repeat);
        QApplication::sendEvent(&window, &e);
    }
    void releaseKey(int key, bool repeat = false) {
        QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&window, &e);
    }
};

TEST(QtShowWindow, KeysReachTheMachine) {
    ShowWindow w;
    w.press(Qt::Key_D, Qt::NoModifier, "d");
    w.press(Qt::Key_Exclam, Qt::ShiftModifier, "!");
    w.press(Qt::Key_E, Qt::ShiftModifier, QString::fromUtf8("\xC3\xA9")); // a dead-key result
    w.press(Qt::Key_C, Qt::ControlModifier, "\x03");
    w.press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03");
    w.press(Qt::Key_Return, Qt::NoModifier, "\r");
    w.press(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    w.press(Qt::Key_Tab, Qt::NoModifier, "\t");
    w.press(Qt::Key_F10, Qt::NoModifier, "");
    w.press(Qt::Key_Q, Qt::MetaModifier, "q"); // the desktop's own combination: dropped
    w.press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    // Eleven presses give nine keys: Meta+Q yields nothing, and Ctrl+C with and without Shift
    // leaves one ctrlC() between them. The comparison is ordered, so keys must also come out as
    // typed.
    const std::vector<DOSKey> expected = {DOSKey::ch('d'),
                                          DOSKey::ch('!'),
                                          DOSKey::ch(130), // é in code page 437
                                          DOSKey::ctrlC(),
                                          DOSKey::enter(),
                                          DOSKey::enter(),
                                          DOSKey::tab(),
                                          DOSKey::ext(DOSExtendedKey::f10),
                                          DOSKey::ext(DOSExtendedKey::delete_)};
    std::vector<DOSKey> got;
    while (auto k = w.keyboard.tryReadkey())
        got.push_back(*k);
    EXPECT_EQ(got, expected);
}

TEST(QtShowWindow, ShortcutsNeverFireOverTheShow) {
    ShowWindow w;
    w.window.show();
    w.window.activateWindow();
    // Qt matches shortcuts only while a window of the application is active; without this wait,
    // fired could stay 0 without the window having done anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    int fired = 0;
    QShortcut quit(QKeySequence(QStringLiteral("Ctrl+Q")), &w.window);
    quit.setContext(Qt::ApplicationShortcut);
    QObject::connect(&quit, &QShortcut::activated, [&] { ++fired; });
    QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    // The other half of the rule: the combination is not just kept from the shortcut but waits as
    // a key for the guest.
    EXPECT_TRUE(w.keyboard.keypressed());
}

TEST(QtShowWindow, AutoRepeatReleaseKeepsTheArrowHeld) {
    ShowWindow w;
    w.press(Qt::Key_Left, Qt::KeypadModifier, "");
    // A held key can arrive as release and press pairs flagged as repeats. The flagged release
    // must not clear the held state, or the arrow would flicker off at each repeat; only the plain
    // release below ends it. Both presses are queued, which makes the count 2.
    w.releaseKey(Qt::Key_Left, true);
    w.press(Qt::Key_Left, Qt::KeypadModifier, "", true);
    EXPECT_TRUE(w.keyboard.isHeld(DOSExtendedKey::left));
    w.releaseKey(Qt::Key_Left);
    EXPECT_FALSE(w.keyboard.isHeld(DOSExtendedKey::left));
    EXPECT_EQ(w.keyboard.count(), 2u);
}

TEST(QtShowWindow, CapturedPointerMovesTheGuestAndStaysInTheCentre) {
    ShowWindow w;
    w.window.setGeometry(0, 0, 1280, 800);
    w.window.show();
    w.core.mouseCaptureAllowed = true;
    w.core.becomeKey();
    w.mouse.setEnabled(true);
    ASSERT_TRUE(w.core.mouseCaptured());
    EXPECT_DOUBLE_EQ(w.mouse.pixelsPerPoint(), 0.5); // 640 guest pixels over 1280 points
    const QPoint centre = w.window.mapToGlobal(QPoint(640, 400));
    EXPECT_EQ(QCursor::pos(), centre);

    // A shift of 10 right and 4 up from the centre, at 0.5 guest pixels per point, becomes the
    // move (5, -2) expected below.
    const QPointF moved = QPointF(centre) + QPointF(10, -4);
    QMouseEvent move(QEvent::MouseMove, w.window.mapFromGlobal(moved), moved, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w.window, &move);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(640, 400), QPointF(centre), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.window, &down);
    // The right button leaves no trace for the guest: three events are sent, and only the move and
    // the left press are drained.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(640, 400), QPointF(centre), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&w.window, &right);
    EXPECT_EQ(QCursor::pos(), centre);
    const auto events = w.mouse.drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], DOSMouseEvent::move(5, -2));
    EXPECT_EQ(events[1].kind, DOSMouseEvent::Kind::button);
    EXPECT_TRUE(events[1].down);

    w.mouse.setEnabled(false);
    EXPECT_FALSE(w.core.mouseCaptured());
    EXPECT_NE(QWidget::mouseGrabber(), &w.window);
}

TEST(QtShowWindow, CloseLeavesTheWindowOpen) {
    ShowWindow w;
    w.window.show();
    EXPECT_FALSE(w.window.close());
    EXPECT_TRUE(w.window.isVisible());
    w.window.allowClose();
    EXPECT_TRUE(w.window.close());
}

TEST(QtScreenView, PictureIsLetterboxedAndSharp) {
    ShowWindow w;
    w.screen.textbackground(1);
    w.screen.clrscr();
    // A space draws only its background, so cell 2 of the first row is a plain red block beside
    // blue ones, which gives a hard colour edge to measure.
    w.screen.putChar(' ', 2, 1, 7, 4);
    w.screen.cursoroff();
    w.window.setGeometry(0, 0, 2000, 1000);
    w.window.show();
    const QImage shot = w.window.view()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(2000, 1000));
    // 1600 by 1000 at x 200: 2.5 points per picture pixel, black bars left and right.
    EXPECT_EQ(shot.pixelColor(100, 500), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(1900, 500), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(200, 0), QColor(0, 0, 170));
    EXPECT_EQ(shot.pixelColor(219, 39), QColor(0, 0, 170)); // last point of cell 1 (8 x 2.5 = 20 wide)
    EXPECT_EQ(shot.pixelColor(220, 0), QColor(170, 0, 0));  // first point of cell 2: no blend
    EXPECT_EQ(shot.pixelColor(1799, 999), QColor(0, 0, 170));
}

// Twenty-five distinct lines of text, the first numbered `from` + 1.
void fillLines(DOSScreen& screen, int from) {
    screen.clrscr();
    for (int row = 1; row <= 25; ++row) {
        const int n = from + row;
        const std::string line = "line " + std::to_string(n) + " .:|/\\#";
        for (std::size_t i = 0; i < line.size(); ++i)
            screen.putChar(static_cast<unsigned char>(line[i]), static_cast<int>(i) + 1 + n % 7, row,
                           n % 15 + 1, n % 8);
    }
}

TEST(QtScreenView, AScrollMovesThePixelsShownAndDrawsOnlyWhatTheMoveDoesNotBring) {
    struct Case {
        int w, h, rows;
        bool cellChanged; // a cell higher up changed too
    };
    const Case cases[] = {{1920, 1080, 1, false},
                          {1920, 1080, 3, true},
                          {1366, 768, 1, false},
                          {2880, 1800, 2, true},
                          {1000, 700, 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " + std::to_string(c.rows) +
                     " rows");
        DOSScreen screen;
        DOSFont font;
        screen.cursoroff();
        fillLines(screen, 0);
        const auto before = DOSView::renderTextFrame(screen, font, false);
        fillLines(screen, c.rows);
        if (c.cellChanged) screen.putChar('X', 3, 2, 14, 1);
        const auto after = DOSView::renderTextFrame(screen, font, false);
        ASSERT_TRUE(before && after);
        const ViewRect rect = DOSView::textRect(c.w, c.h);
        const int scrolled = c.rows * 16;
        // What the picture after the scroll still needs: the new rows and the changed cell.
        PixelArea damage{0, 400 - scrolled, 640, scrolled};
        // Column 3 and row 2, counted from 1, start at x = 2 * 8 = 16 and y = 1 * 16 = 16.
        if (c.cellChanged) damage = damage.united(PixelArea{16, 16, 8, 16});

        // The window shows the picture before; the scaled picture follows the scroll.
        QImage window(c.w, c.h, QImage::Format_RGB32);
        const QRegion all(window.rect());
        ScaledPicture scaled;
        scaled.follow(*before, rect.width, rect.height, 0, std::nullopt);
        // This draw has to come before the second follow(), after which scaled holds the new
        // picture. It also has to fill the black bars, since a new QImage has undefined contents
        // and whole rows are compared later.
        QtDOSView::drawInto(window, QPoint(0, 0), all, DOSView::Picture{&*before, rect, 1}, scaled);
        ASSERT_FALSE(scaled.follow(*after, rect.width, rect.height, scrolled, damage));
        const DOSView::Picture picture{&*after, rect, 2};
        const auto move = QtDOSView::scrollMove(picture, scaled, scrolled, all);
        ASSERT_TRUE(move);
        // The move must be a whole number of window rows: at a scaled height of 1000, for
        // instance, 16 picture lines would be exactly 40 rows. A remainder would leave the moved
        // pixels slightly off the redrawn ones.
        EXPECT_EQ(move->rows * 400, scrolled * scaled.height());
        // The window system moves the rows up; the view draws the rest.
        const QRect moved = move->moved();
        // Each row is copied from move->rows below it, so going from top to bottom reads every
        // source row before it is overwritten. The other direction would repeat rows already
        // moved. The factor 4 is the bytes per pixel of Format_RGB32.
        for (int y = moved.top(); y <= moved.bottom(); ++y)
            std::memmove(window.scanLine(y) + moved.left() * 4,
                         window.scanLine(y + move->rows) + moved.left() * 4,
                         static_cast<std::size_t>(moved.width()) * 4);
        const QRegion drawn = QtDOSView::afterMove(all, *move, picture, scaled, damage);
        QtDOSView::drawInto(window, QPoint(0, 0), drawn, picture, scaled);

        QImage whole(c.w, c.h, QImage::Format_RGB32);
        // The reference picture uses its own ScaledPicture with no scroll behind it, so an error
        // kept in the incrementally updated one shows up as differing rows.
        ScaledPicture fresh;
        fresh.follow(*after, rect.width, rect.height, 0, std::nullopt);
        QtDOSView::drawInto(whole, QPoint(0, 0), all, picture, fresh);
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            differing +=
                std::memcmp(window.constScanLine(y), whole.constScanLine(y), window.bytesPerLine()) != 0;
        EXPECT_EQ(differing, 0) << "rows differ from the whole picture drawn afresh";
        // With a one-row scroll only a band of new rows is drawn, not the picture.
        if (c.rows == 1) {
            // The rectangles of a QRegion do not overlap, so their areas may be added. One text
            // row of 25 is 4 percent of the picture, well below the quarter allowed, which leaves
            // room for rounding at the band's edges.
            long area = 0;
            for (const QRect& r : drawn.intersected(move->area))
                area += static_cast<long>(r.width()) * r.height();
            EXPECT_LT(area, static_cast<long>(move->area.width()) * move->area.height() / 4);
        }
    }
}

} // namespace
