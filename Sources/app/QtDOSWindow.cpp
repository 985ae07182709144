// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtDOSWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "DebugLog.hpp"
#include "QtDOSView.hpp"
#include "X11Focus.hpp"

namespace {
// Quickly while a window manager maps the window, then slowly while another program (a screen
// locker) holds the keyboard.
constexpr int kGrabRetryMs = 100;
constexpr int kGrabSlowRetryMs = 1000;
constexpr int kGrabQuickAttempts = 30;
} // namespace

QtDOSWindow::QtDOSWindow(DOSWindow& window, DOSView& view)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), window_(window) {
    setWindowTitle(QStringLiteral("Pelmora"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setCursor(Qt::BlankCursor);

    view_ = new QtDOSView(view, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    placeOnPrimaryScreen();
    // A resolution change during a show: the window takes the screen's new geometry (the view
    // letterboxes the picture into it).
    followPrimaryScreen();
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        followPrimaryScreen();
        if (isVisible()) placeOnPrimaryScreen();
    });
    // Another monitor's change may move this one's window too (a window manager re-placing).
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved})
        QObject::connect(qApp, signal, this, [this] {
            if (isVisible()) placement_.recheck();
        });
    grabRetry_.setInterval(kGrabRetryMs);
    QObject::connect(&grabRetry_, &QTimer::timeout, this, [this] {
        if (!keyboardHeld_) {
            grabRetry_.stop();
        } else if (tryKeyboardGrab()) {
            grabRetry_.stop();
            if (grabAttempts_ >= kGrabQuickAttempts) debugLog("Keyboard grab holds now");
            if (onGrabbed_) onGrabbed_();
        } else if (++grabAttempts_ == kGrabQuickAttempts) {
            debugLog("Keyboard grab refused: another program holds the keyboard; asking again every second");
            grabRetry_.setInterval(kGrabSlowRetryMs);
        }
    });
}

QtDOSWindow::~QtDOSWindow() = default;

void QtDOSWindow::placeOnPrimaryScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        if (isVisible()) {
            placement_.showOn(screen);
            return;
        }
        setGeometry(screen->geometry());
        if (windowHandle()) windowHandle()->setScreen(screen);
    } else {
        setGeometry(0, 0, DOSWindow::kFallbackWidth, DOSWindow::kFallbackHeight);
    }
}

void QtDOSWindow::followPrimaryScreen() {
    QObject::disconnect(screenWatch_);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenWatch_ = QObject::connect(screen, &QScreen::geometryChanged, this, [this](const QRect& area) {
            if (!isVisible()) return;
            debugLog("Screen changed to " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()) + ": the show follows");
            placeOnPrimaryScreen();
        });
}

void QtDOSWindow::orderFront() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        placement_.showOn(screen);
    else
        showFullScreen();
    raise();
    activateWindow();
}

void QtDOSWindow::orderOut() {
    placement_.stop();
    hide();
}

bool QtDOSWindow::tryKeyboardGrab() {
    QWindow* handle = windowHandle();
    keyboardGrabbed_ = handle && handle->setKeyboardGrabEnabled(true);
    return keyboardGrabbed_;
}

void QtDOSWindow::holdKeyboard(bool hold) {
    keyboardHeld_ = hold;
    grabRetry_.stop();
    if (!hold) {
        keyboardGrabbed_ = false;
        if (QWindow* handle = windowHandle()) handle->setKeyboardGrabEnabled(false);
        return;
    }
    // A Wayland compositor grants no grabs: the keys go where it puts the focus, on the show.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        tryKeyboardGrab();
        keyboardGrabbed_ = true;
        return;
    }
    // A window manager maps the window a moment after it is shown; until then the server refuses.
    grabAttempts_ = 0;
    grabRetry_.setInterval(kGrabRetryMs);
    if (!tryKeyboardGrab()) grabRetry_.start();
}

void QtDOSWindow::setBlank(bool blank) {
    view_->setVisible(!blank);
    update();
}

void QtDOSWindow::paintEvent(QPaintEvent* event) {
    // The window paints opaquely, so nothing else clears what the hidden view left.
    QPainter(this).fillRect(event->rect(), Qt::black);
}

void QtDOSWindow::reclaimFocus() {
    if (!keyboardHeld_ || !isVisible() || active_) return;
    // A Wayland compositor gives the focus itself; asking back only makes it flap there.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    debugLog("Another window took the focus during the show: taking it back");
    raise();
    activateWindow();
    X11Focus::takeInputFocus(static_cast<std::uintptr_t>(winId()));
    if (!tryKeyboardGrab() && !grabRetry_.isActive()) {
        grabAttempts_ = 0;
        grabRetry_.setInterval(kGrabRetryMs);
        grabRetry_.start();
    }
}

QPoint QtDOSWindow::centre() const {
    return mapToGlobal(QPoint(width() / 2, height() / 2));
}

void QtDOSWindow::capture() {
    QCursor::setPos(screen(), centre());
    grabMouse();
    setMouseTracking(true);
}

void QtDOSWindow::release() {
    setMouseTracking(false);
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

HostKey QtDOSWindow::hostKeyOf(int key) {
    switch (key) {
    case Qt::Key_Return:
        return HostKey::enter;
    case Qt::Key_Enter:
        return HostKey::keypadEnter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return HostKey::tab;
    case Qt::Key_Backspace:
        return HostKey::backspace;
    case Qt::Key_Escape:
        return HostKey::escape;
    case Qt::Key_Delete:
        return HostKey::forwardDelete;
    case Qt::Key_Insert:
        return HostKey::insert;
    case Qt::Key_Home:
        return HostKey::home;
    case Qt::Key_End:
        return HostKey::end;
    case Qt::Key_PageUp:
        return HostKey::pageUp;
    case Qt::Key_PageDown:
        return HostKey::pageDown;
    case Qt::Key_Up:
        return HostKey::up;
    case Qt::Key_Down:
        return HostKey::down;
    case Qt::Key_Left:
        return HostKey::left;
    case Qt::Key_Right:
        return HostKey::right;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10)
        return static_cast<HostKey>(static_cast<int>(HostKey::f1) + (key - Qt::Key_F1));
    return HostKey::other;
}

WindowKeyEvent QtDOSWindow::keyEventOf(const QKeyEvent& e) {
    WindowKeyEvent out;
    const auto mods = e.modifiers();
    out.command = mods.testFlag(Qt::MetaModifier);
    out.isRepeat = e.isAutoRepeat();
    out.key.key = hostKeyOf(e.key());
    out.key.control = mods.testFlag(Qt::ControlModifier);
    out.key.text = e.text().toStdString();
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        const char base = mods.testFlag(Qt::ShiftModifier) ? 'A' : 'a';
        out.key.textIgnoringModifiers = std::string(1, static_cast<char>(base + (k - Qt::Key_A)));
    } else if (!out.key.control) {
        out.key.textIgnoringModifiers = out.key.text;
    } else if (k >= 0x20 && k <= 0x7E) {
        out.key.textIgnoringModifiers = std::string(1, static_cast<char>(k));
    }
    return out;
}

bool QtDOSWindow::event(QEvent* e) {
    // Shortcuts never fire over the show: every key belongs to the machine.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
        const bool active = e->type() == QEvent::WindowActivate;
        if (active != active_) {
            active_ = active;
            if (active)
                window_.becomeKey();
            else
                window_.resignKey();
            if (!active && keyboardHeld_ && isVisible())
                QTimer::singleShot(0, this, [this] { reclaimFocus(); });
        }
    }
    return QWidget::event(e);
}

void QtDOSWindow::keyPressEvent(QKeyEvent* e) {
    window_.keyDown(keyEventOf(*e));
}

void QtDOSWindow::keyReleaseEvent(QKeyEvent* e) {
    window_.keyUp(hostKeyOf(e->key()), e->isAutoRepeat());
}

namespace {
WindowMouseEvent buttonEvent(Qt::MouseButton b, bool down) {
    if (b == Qt::LeftButton) return down ? WindowMouseEvent::leftDown : WindowMouseEvent::leftUp;
    if (b == Qt::RightButton) return down ? WindowMouseEvent::rightDown : WindowMouseEvent::rightUp;
    return down ? WindowMouseEvent::otherDown : WindowMouseEvent::otherUp;
}
} // namespace

void QtDOSWindow::mousePressEvent(QMouseEvent* e) {
    if (!window_.sendEvent(buttonEvent(e->button(), true))) QWidget::mousePressEvent(e);
}

void QtDOSWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (!window_.sendEvent(buttonEvent(e->button(), false))) QWidget::mouseReleaseEvent(e);
}

void QtDOSWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!window_.mouseCaptured()) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    // The pointer goes back to the centre after every move; the warp itself arrives as no move.
    const QPoint c = centre();
    const QPointF delta = e->globalPosition() - QPointF(c);
    if (delta.isNull()) return;
    const auto buttons = e->buttons();
    const WindowMouseEvent type = buttons.testFlag(Qt::LeftButton)    ? WindowMouseEvent::leftDragged
                                  : buttons.testFlag(Qt::RightButton) ? WindowMouseEvent::rightDragged
                                  : buttons != Qt::NoButton           ? WindowMouseEvent::otherDragged
                                                                      : WindowMouseEvent::moved;
    window_.sendEvent(type, delta.x(), delta.y());
    QCursor::setPos(screen(), c);
}

void QtDOSWindow::wheelEvent(QWheelEvent* e) {
    if (!window_.sendEvent(WindowMouseEvent::scrollWheel)) QWidget::wheelEvent(e);
}

void QtDOSWindow::showEvent(QShowEvent* e) {
    window_.setVisible(true);
    QWidget::showEvent(e);
}

void QtDOSWindow::hideEvent(QHideEvent* e) {
    window_.setVisible(false);
    QWidget::hideEvent(e);
}

void QtDOSWindow::closeEvent(QCloseEvent* e) {
    window_.close();
    if (closeAllowed_)
        e->accept();
    else
        e->ignore();
}

bool QtDOSWindow::focusNextPrevChild(bool) {
    return false;
}
