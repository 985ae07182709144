// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtDOSWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "DebugLog.hpp"
#include "QtDOSView.hpp"
#include "WaylandShortcutsInhibit.hpp"
#include "X11Focus.hpp"

namespace {
// Quickly while a window manager maps the window, then slowly while another program (a screen
// locker) holds the keyboard.
constexpr int kGrabRetryMs = 100;
constexpr int kGrabSlowRetryMs = 1000;
constexpr int kGrabQuickAttempts = 30;
// Without grabs: how long a shown show may take to get the focus, how long the compositor may
// take to answer the inhibit request, and how long a focus may take to move between our windows.
constexpr int kFrontCheckMs = 3000;
constexpr int kInhibitAnswerMs = 1000;
constexpr int kFocusMoveMs = 100;
// A keyboard that appears goes to the window that had the focus: on a busy machine its first
// focus event can take a while.
constexpr int kKeyboardBackMs = 1000;
// A question about the inhibit that nobody answers: somebody walked away from it.
constexpr int kQuestionMs = 30000;
} // namespace

bool QtDOSWindow::desktopWithoutGrabs() {
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) ||
           (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "x11");
}

QtDOSWindow::QtDOSWindow(DOSWindow& window, DOSView& view)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), window_(window),
      noGrabs_(desktopWithoutGrabs()),
      waylandPlatform_(QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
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
    frontCheck_.setSingleShot(true);
    frontCheck_.setInterval(kFrontCheckMs);
    QObject::connect(&frontCheck_, &QTimer::timeout, this, [this] {
        if (!keyboardHeld_ || !isVisible() || focused()) return;
        if (waylandPlatform_ && !inhibitAnswered_ && !questionOpen_) {
            // GNOME may ask the user before the show ever gets the focus; the machine waits.
            questionOpen_ = true;
            debugLog("The show waits for the desktop's answer to its shortcuts inhibit");
            frontCheck_.start(kQuestionMs);
            return;
        }
        if (onLost_) onLost_("the show did not come to the front");
    });
    answerWait_.setSingleShot(true);
    answerWait_.setInterval(kInhibitAnswerMs);
    QObject::connect(&answerWait_, &QTimer::timeout, this, [this] {
        // No answer and no question: the compositor keeps its shortcuts; a lost focus tells.
        if (inhibitAnswered_ || !focused()) return;
        inhibitAnswered_ = true;
        debugLog("The desktop did not answer the shortcuts inhibit: a lost focus guards the show");
        updateHeldWithoutGrabs();
    });
    focusLostCheck_.setSingleShot(true);
    focusLostCheck_.setInterval(kFocusMoveMs);
    QObject::connect(&focusLostCheck_, &QTimer::timeout, this, [this] { checkFocusLost(); });
    keyboardBack_.setSingleShot(true);
    keyboardBack_.setInterval(kKeyboardBackMs);
    QObject::connect(&keyboardBack_, &QTimer::timeout, this, [this] {
        keyboardGone_ = false;
        checkFocusLost();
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
    // On Wayland Qt asks for the activation with an xdg-activation token.
    activateWindow();
    if (inhibit_) inhibit_->inhibit(windowHandle());
}

void QtDOSWindow::orderOut() {
    if (inhibit_) inhibit_->release(windowHandle());
    orderingOut_ = true;
    placement_.stop();
    hide();
    orderingOut_ = false;
}

bool QtDOSWindow::tryKeyboardGrab() {
    QWindow* handle = windowHandle();
    keyboardGrabbed_ = handle && handle->setKeyboardGrabEnabled(true);
    return keyboardGrabbed_;
}

void QtDOSWindow::holdKeyboard(bool hold) {
    keyboardHeld_ = hold;
    grabRetry_.stop();
    frontCheck_.stop();
    answerWait_.stop();
    focusLostCheck_.stop();
    questionOpen_ = false;
    if (!hold) {
        keyboardGrabbed_ = false;
        if (QWindow* handle = windowHandle()) handle->setKeyboardGrabEnabled(false);
        return;
    }
    if (noGrabs_) frontCheck_.start();
    // A Wayland compositor grants no grabs: the keyboard is the show's while it has the focus,
    // once the compositor has answered the shortcuts inhibit.
    if (waylandPlatform_) {
        inhibitAnswered_ = !inhibit_ || !inhibit_->available();
        if (focused()) focusCameWithoutGrabs();
        updateHeldWithoutGrabs();
        return;
    }
    // A platform without a window system (offscreen): the keys go where the focus is.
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

void QtDOSWindow::focusCameWithoutGrabs() {
    focusLostCheck_.stop();
    keyboardBack_.stop();
    keyboardGone_ = false;
    frontCheck_.stop();
    if (waylandPlatform_) {
        if (inhibit_) inhibit_->inhibit(windowHandle());
        if (questionOpen_) {
            // The desktop's question about the shortcuts has been answered, one way or the other.
            questionOpen_ = false;
            inhibitAnswered_ = true;
        }
        if (inhibit_ && inhibit_->answer(windowHandle()) == WaylandShortcutsInhibit::Answer::active)
            inhibitAnswered_ = true;
        if (!inhibitAnswered_ && !answerWait_.isActive()) answerWait_.start();
        updateHeldWithoutGrabs();
    }
}

void QtDOSWindow::inhibitAnswered(QWindow* window) {
    if (!keyboardHeld_) return;
    if (window != windowHandle()) {
        // The desktop asked about a cover's surface; the show asks again once it has the focus.
        if (!focused() && isVisible()) activateWindow();
        return;
    }
    inhibitAnswered_ = true;
    answerWait_.stop();
    updateHeldWithoutGrabs();
}

void QtDOSWindow::focusWentWithoutGrabs() {
    if (!isVisible()) return;
    if (waylandPlatform_) {
        updateHeldWithoutGrabs();
        if (!inhibitAnswered_) {
            // GNOME asks the user once, in a dialog over the show; the machine waits for it.
            questionOpen_ = true;
            answerWait_.stop();
            frontCheck_.start(kQuestionMs);
            debugLog("The desktop asks about the shortcuts inhibit: the show waits for the answer");
            return;
        }
    }
    focusLostCheck_.start();
}

void QtDOSWindow::keyboardFocus(QWindow* window, bool has) {
    if (window != windowHandle()) {
        if (has)
            coverFocus_ = window;
        else if (coverFocus_ == window)
            coverFocus_ = nullptr;
        // A cover took the keyboard (a click on it, or the focus back after the desktop's
        // question): it goes to the show.
        if (has && noGrabs_ && keyboardHeld_ && isVisible()) activateWindow();
        return;
    }
    surfaceFocusKnown_ = true;
    if (has == surfaceFocus_) return;
    surfaceFocus_ = has;
    if (!noGrabs_ || !keyboardHeld_) return;
    if (has)
        focusCameWithoutGrabs();
    else
        focusWentWithoutGrabs();
}

void QtDOSWindow::superKey(QWindow* window) {
    if (!noGrabs_ || !keyboardHeld_ || !isVisible() || !inhibit_) return;
    // Granted, the key is the show's; otherwise the desktop acts on it before we could know.
    if (inhibit_->answer(window) == WaylandShortcutsInhibit::Answer::active) return;
    if (onLost_) onLost_("the desktop's Super key, its shortcuts not inhibited");
}

void QtDOSWindow::seatKeyboard(bool has) {
    if (!has) {
        keyboardGone_ = true;
        return;
    }
    if (keyboardGone_ && keyboardHeld_ && isVisible() && !focused() && !keyboardBack_.isActive())
        keyboardBack_.start();
}

void QtDOSWindow::checkFocusLost() {
    if (!keyboardHeld_ || !isVisible() || focused()) return;
    if (keyboardGone_ || (inhibit_ && !inhibit_->keyboardOnSeat())) {
        // The seat's last keyboard went, and with it the focus: no other window has the keys
        // either. A keyboard that comes back brings the show its focus again, or it is lost then.
        keyboardGone_ = true;
        if (inhibit_ && inhibit_->keyboardOnSeat()) {
            if (!keyboardBack_.isActive()) keyboardBack_.start();
        } else {
            debugLog("The seat has no keyboard now: the show goes on");
        }
        return;
    }
    if (coverFocus_) {
        activateWindow(); // a click on a cover: the focus goes back to the show
        return;
    }
    QWindow* focus = surfaceFocusKnown_ ? nullptr : QGuiApplication::focusWindow();
    if (focus && focus != windowHandle()) {
        // One of our black covers (a click on another screen): the focus goes back to the show.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != this && top->windowHandle() == focus && top->windowTitle() == windowTitle()) {
                activateWindow();
                return;
            }
    }
    if (onLost_) onLost_("the show lost the keyboard focus");
}

void QtDOSWindow::updateHeldWithoutGrabs() {
    if (!waylandPlatform_ || !keyboardHeld_) return;
    const bool held = focused() && inhibitAnswered_;
    if (held == keyboardGrabbed_) return;
    keyboardGrabbed_ = held;
    if (held && onGrabbed_) onGrabbed_();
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
            if (noGrabs_ && keyboardHeld_ && !surfaceFocusKnown_) {
                if (active)
                    focusCameWithoutGrabs();
                else
                    focusWentWithoutGrabs();
            }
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
    if (noGrabs_ && keyboardHeld_ && !orderingOut_ && onLost_) onLost_("the show window was hidden");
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
