// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtScreenCovers.hpp"

#include <string>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "DebugLog.hpp"

namespace {

std::string describe(const QScreen* screen) {
    const QRect g = screen->geometry();
    return screen->name().toStdString() + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
           "+" + std::to_string(g.x()) + "+" + std::to_string(g.y());
}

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
    return it == covers_.end() ? nullptr : it->second.widget.get();
}

std::vector<QWidget*> QtScreenCovers::widgets() const {
    std::vector<QWidget*> out;
    for (const auto& [screen, cover] : covers_)
        out.push_back(cover.widget.get());
    return out;
}

void QtScreenCovers::show() {
    shown_ = true;
    follow();
    for (auto& [screen, cover] : covers_)
        cover.widget->raise();
}

void QtScreenCovers::hide() {
    shown_ = false;
    for (auto& [screen, connection] : geometryWatch_)
        QObject::disconnect(connection);
    geometryWatch_.clear();
    covers_.clear();
}

void QtScreenCovers::follow() {
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (auto it = covers_.begin(); it != covers_.end();) {
        if (it->first == primary || !screens.contains(it->first)) {
            geometryWatch_.erase(it->first);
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
        debugLog("Black cover on " + describe(screen));
        geometryWatch_[screen] = connect(screen, &QScreen::geometryChanged, this, [this, screen](const QRect&) {
            if (auto it = covers_.find(screen); it != covers_.end()) it->second.placement->showOn(screen);
        });
    }
    // A window manager may move the covers that stay when the screens change.
    for (auto& [screen, cover] : covers_)
        cover.placement->recheck();
}
