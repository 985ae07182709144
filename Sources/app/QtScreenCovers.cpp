// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtScreenCovers.hpp"

#include <string>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "DebugLog.hpp"
#include "WaylandShortcutsInhibit.hpp"
#include "X11Windows.hpp"

namespace {

// Keeps a black window on each screen but the primary while the show is up and, on X11, a backdrop
// stacked beneath the show window. `show()` and `hide()` bracket that time, and `shown_` makes the
// screen signals and restacking do nothing outside it. `follow()` matches the covers to the
// present screens and can run any number of times. `updateBackdrop()` is called from the timer,
// from the show window's events and from X11 stacking changes. A cover's shortcuts request is
// released before its widget is destroyed, because the request is tied to the widget's window.
std::string describe(const QScreen* screen) {
    const QRect g = screen->geometry();
    return screen->name().toStdString() + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
           "+" + std::to_string(g.x()) + "+" + std::to_string(g.y());
}

// The window flag, the attribute and the focus policy all ask that a cover takes no focus, so that
// showing one leaves the keyboard with the show window.
std::unique_ptr<QWidget> makeCover() {
    auto cover =
        std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                               Qt::WindowDoesNotAcceptFocus);
    cover->setWindowTitle(QStringLiteral("Pelmora"));
    cover->setAttribute(Qt::WA_ShowWithoutActivating);
    cover->setFocusPolicy(Qt::NoFocus);
    QPalette black = cover->palette();
    black.setColor(QPalette::Window, Qt::black);
    cover->setPalette(black);
    cover->setAutoFillBackground(true);
    cover->setCursor(Qt::BlankCursor);
    return cover;
}

} // namespace

QtScreenCovers::QtScreenCovers() {
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        if (!shown_) return;
        debugLog("Screen added during the show: " + describe(screen));
        follow();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        // The screen goes away after this signal; its cover must go first.
        geometryWatch_.erase(screen);
        if (auto it = covers_.find(screen); it != covers_.end()) {
            debugLog("Screen removed during the show: " + screen->name().toStdString());
            releaseInhibit(it->second.widget.get());
            covers_.erase(it);
        }
        if (shown_) follow();
    });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        if (shown_) follow();
    });
    // A regular pass beside the event-driven ones; without X11 `updateBackdrop()` returns at once.
    restack_.setInterval(kRestackMs);
    connect(&restack_, &QTimer::timeout, this, [this] { updateBackdrop(); });
}

QtScreenCovers::~QtScreenCovers() {
    // `qApp` is null once the application object is destroyed.
    if (qApp) qApp->removeNativeEventFilter(this);
    for (auto& [screen, connection] : geometryWatch_)
        QObject::disconnect(connection);
}

// Null for the primary screen, which never keeps a cover, and for all screens while the show is
// down.
QWidget* QtScreenCovers::coverOf(QScreen* screen) const {
    auto it = covers_.find(screen);
    return it == covers_.end() ? nullptr : it->second.widget.get();
}

std::vector<QWidget*> QtScreenCovers::widgets() const {
    std::vector<QWidget*> out;
    for (const auto& [screen, cover] : covers_)
        out.push_back(cover.widget.get());
    return out;
}

void QtScreenCovers::updateBackdrop() {
    if (!shown_ || !X11Windows::available()) return;
    // Made on first need and kept until `hide()`; 0 means there is none.
    if (backdrop_ == 0) backdrop_ = X11Windows::createBackdrop();
    // A hidden show window gives nothing to stack against; its next Show event brings the backdrop
    // into place.
    if (showWindow_ && showWindow_->isVisible())
        X11Windows::stackBelow(backdrop_, static_cast<std::uintptr_t>(showWindow_->winId()));
}

void QtScreenCovers::setShowWindow(QWidget* window) {
    // The filter leaves the former window first, so only the current one triggers restacking.
    if (showWindow_) showWindow_->removeEventFilter(this);
    showWindow_ = window;
    if (window) window->installEventFilter(this);
}

bool QtScreenCovers::eventFilter(QObject* watched, QEvent* event) {
    if (watched == showWindow_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        updateBackdrop();
    return QObject::eventFilter(watched, event);
}

bool QtScreenCovers::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // A window went over the backdrop, or moved: it goes back beneath the show once the events
    // at hand are read.
    if (shown_ && !restackPosted_ && eventType == "xcb_generic_event_t" &&
        X11Windows::stackingChanged(message)) {
        restackPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the restack, so that a change arriving later can post again.
            restackPosted_ = false;
            updateBackdrop();
        });
    }
    // False lets Qt handle the event as usual; this filter only watches.
    return false;
}

void QtScreenCovers::show() {
    // Set first, because `updateBackdrop()` does nothing while it is false.
    shown_ = true;
    if (X11Windows::available()) {
        X11Windows::watchStacking(true);
        qApp->installNativeEventFilter(this);
    }
    updateBackdrop();
    restack_.start();
    follow();
    for (auto& [screen, cover] : covers_)
        cover.widget->raise();
}

void QtScreenCovers::hide() {
    // Cleared first: a restack already posted then finds the show down and does not create a new
    // backdrop.
    shown_ = false;
    // The next show waits for its own answer before its covers ask.
    askShortcuts_ = false;
    restack_.stop();
    if (X11Windows::available()) {
        qApp->removeNativeEventFilter(this);
        X11Windows::watchStacking(false);
    }
    X11Windows::destroy(backdrop_);
    backdrop_ = 0;
    for (auto& [screen, connection] : geometryWatch_)
        QObject::disconnect(connection);
    geometryWatch_.clear();
    for (auto& [screen, cover] : covers_)
        releaseInhibit(cover.widget.get());
    covers_.clear();
}

void QtScreenCovers::askShortcuts() {
    // Remembered so that a cover made later, for a screen plugged in during the show, asks at once
    // in `follow()`.
    askShortcuts_ = true;
    for (auto& [screen, cover] : covers_)
        if (inhibit_) inhibit_->inhibit(cover.widget->windowHandle());
}

void QtScreenCovers::releaseInhibit(QWidget* cover) {
    if (inhibit_) inhibit_->release(cover->windowHandle());
}

// Drops the covers no longer wanted, then adds the missing ones. With screens A (primary) and B, B
// is covered; if B becomes primary, its cover goes and A gets one.
void QtScreenCovers::follow() {
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (auto it = covers_.begin(); it != covers_.end();) {
        if (it->first == primary || !screens.contains(it->first)) {
            geometryWatch_.erase(it->first);
            releaseInhibit(it->second.widget.get());
            // `erase` returns the next entry, so the loop must not advance again here.
            it = covers_.erase(it);
        } else {
            ++it;
        }
    }
    for (QScreen* screen : screens) {
        if (screen == primary || covers_.count(screen)) continue;
        Cover& cover = covers_[screen];
        cover.widget = makeCover();
        cover.placement = std::make_unique<QtWindowPlacement>(*cover.widget, "cover");
        cover.placement->showOn(screen);
        // Comes after `showOn()`, since a widget has a `windowHandle()` only once its native
        // window exists. Before the show window's request is granted, the cover is only watched.
        if (inhibit_ && askShortcuts_)
            inhibit_->inhibit(cover.widget->windowHandle());
        else if (inhibit_)
            inhibit_->watch(cover.widget->windowHandle());
        debugLog("Black cover on " + describe(screen));
        geometryWatch_[screen] =
            connect(screen, &QScreen::geometryChanged, this, [this, screen](const QRect&) {
                // Looks the cover up by its screen, as it may be gone by the time the signal
                // comes.
                if (auto it = covers_.find(screen); it != covers_.end()) it->second.placement->showOn(screen);
            });
    }
    // A window manager may move the covers that stay when the screens change.
    for (auto& [screen, cover] : covers_)
        cover.placement->recheck();
    updateBackdrop();
}
