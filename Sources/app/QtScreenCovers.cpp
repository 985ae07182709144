// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtScreenCovers.hpp"

#include <string>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "DebugLog.hpp"
#include "WaylandShortcutsInhibit.hpp"

namespace {

std::string describe(const QScreen* screen) {
    const QRect g = screen->geometry();
    return screen->name().toStdString() + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
           "+" + std::to_string(g.x()) + "+" + std::to_string(g.y());
}

std::unique_ptr<QWidget> makeCover(QScreen* screen) {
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
    cover->setGeometry(screen->geometry());
    cover->winId(); // the native window exists, so it can be put on its screen before it shows
    if (QWindow* handle = cover->windowHandle()) handle->setScreen(screen);
    cover->showFullScreen();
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
            releaseInhibit(it->second.get());
            covers_.erase(it);
        }
        if (shown_) follow();
    });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        if (shown_) follow();
    });
}

QtScreenCovers::~QtScreenCovers() {
    for (auto& [screen, connection] : geometryWatch_)
        QObject::disconnect(connection);
}

QWidget* QtScreenCovers::coverOf(QScreen* screen) const {
    auto it = covers_.find(screen);
    return it == covers_.end() ? nullptr : it->second.get();
}

void QtScreenCovers::show() {
    shown_ = true;
    follow();
    for (auto& [screen, cover] : covers_)
        cover->raise();
}

void QtScreenCovers::hide() {
    shown_ = false;
    askShortcuts_ = false;
    for (auto& [screen, connection] : geometryWatch_)
        QObject::disconnect(connection);
    geometryWatch_.clear();
    for (auto& [screen, cover] : covers_)
        releaseInhibit(cover.get());
    covers_.clear();
}

void QtScreenCovers::askShortcuts() {
    askShortcuts_ = true;
    for (auto& [screen, cover] : covers_)
        if (inhibit_) inhibit_->inhibit(cover->windowHandle());
}

void QtScreenCovers::releaseInhibit(QWidget* cover) {
    if (inhibit_) inhibit_->release(cover->windowHandle());
}

void QtScreenCovers::follow() {
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (auto it = covers_.begin(); it != covers_.end();) {
        if (it->first == primary || !screens.contains(it->first)) {
            geometryWatch_.erase(it->first);
            releaseInhibit(it->second.get());
            it = covers_.erase(it);
        } else {
            ++it;
        }
    }
    for (QScreen* screen : screens) {
        if (screen == primary || covers_.count(screen)) continue;
        covers_[screen] = makeCover(screen);
        if (inhibit_ && askShortcuts_)
            inhibit_->inhibit(covers_[screen]->windowHandle());
        else if (inhibit_)
            inhibit_->watch(covers_[screen]->windowHandle());
        debugLog("Black cover on " + describe(screen));
        geometryWatch_[screen] =
            connect(screen, &QScreen::geometryChanged, this, [this, screen](const QRect& area) {
                if (QWidget* cover = coverOf(screen)) {
                    cover->setGeometry(area);
                    cover->showFullScreen();
                }
            });
    }
}
