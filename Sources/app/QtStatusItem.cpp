// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtStatusItem.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "DebugLog.hpp"
#include "QtTrayIcon.hpp"

namespace {

QKeySequence shortcutOf(const MenuEntry& e) {
    if (e.keyEquivalent.empty()) return {};
    const QString key = QString::fromStdString(e.keyEquivalent).toUpper();
    return QKeySequence((e.command ? QStringLiteral("Ctrl+") : QString()) + key);
}

} // namespace

// The stand-in for a tray: the title in the font, on black, opening the menu below itself.
class QtStatusWindow final : public QWidget {
  public:
    QtStatusWindow(const QString& title, QImage picture, QMenu& menu)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          picture_(std::move(picture)), menu_(menu) {
        setWindowTitle(title);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.width() + 2 * kPadding, picture_.height() + 2 * kPadding);
        // The window is the only way to the menu: it follows the screen when that changes size
        // or another screen becomes the primary one.
        followPrimaryScreen();
        QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, this,
                         [this] { followPrimaryScreen(); });
    }

    void placeTopRight() {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.right() + 1 - width(), area.top());
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.drawImage(kPadding, kPadding, picture_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
        menu_.popup(mapToGlobal(QPoint(0, height())));
    }

  private:
    void followPrimaryScreen() {
        QObject::disconnect(screenWatch_);
        QObject::disconnect(areaWatch_);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            screenWatch_ =
                QObject::connect(screen, &QScreen::geometryChanged, this, [this] { placeTopRight(); });
            areaWatch_ = QObject::connect(screen, &QScreen::availableGeometryChanged, this,
                                          [this] { placeTopRight(); });
        }
        placeTopRight();
    }

    static constexpr int kPadding = 6;
    QImage picture_;
    QMenu& menu_;
    QMetaObject::Connection screenWatch_;
    QMetaObject::Connection areaWatch_;
};

QtStatusItem::QtStatusItem(FontSource font, Perform perform)
    : font_(std::move(font)), perform_(std::move(perform)) {}

QtStatusItem::~QtStatusItem() {
    qDeleteAll(mainMenuActions_);
}

QImage QtStatusItem::renderTitle(const DOSFont& font, const std::string& text, int scale) {
    QImage image(static_cast<int>(text.size()) * 8 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor ink(170, 170, 170);
    bool anyGlyph = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& mask = font.glyphMasks()[static_cast<std::uint8_t>(text[i])];
        if (!mask) continue;
        anyGlyph = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if ((*mask)[y] & (0x80 >> x))
                    p.fillRect((static_cast<int>(i) * 8 + x) * scale, y * scale, scale, scale, ink);
    }
    if (!anyGlyph) {
        // Without the font atlas the title still shows, in the desktop's fixed-width face.
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        mono.setPixelSize(14 * scale);
        p.setFont(mono);
        p.setPen(ink);
        p.drawText(image.rect(), Qt::AlignCenter,
                   QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    }
    return image;
}

void QtStatusItem::fill(QMenu& into, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            into.addSeparator();
            continue;
        }
        const QString title = QString::fromStdString(e.title);
        if (e.hasSubmenu) {
            fill(*into.addMenu(title), e.submenu);
            continue;
        }
        QAction* action = into.addAction(title);
        action->setEnabled(e.enabled);
        if (e.action == MenuAction::setIdleTimeout) {
            action->setCheckable(true);
            action->setChecked(e.checked);
        }
        // A tray menu has no window whose shortcuts would work: it shows none.
        if (const QKeySequence keys = shortcutOf(e); !keys.isEmpty() && shortcutsWork_) {
            action->setShortcut(keys);
            action->setShortcutVisibleInContextMenu(true);
        }
        const MenuAction what = e.action;
        const int tag = e.tag;
        // After the menu has closed and given back its grabs.
        QObject::connect(action, &QAction::triggered, &menu_, [this, what, tag] {
            QTimer::singleShot(0, &menu_, [this, what, tag] { perform_(what, tag); });
        });
    }
}

void QtStatusItem::installMainMenu(const Menu& menu) {
    // No desktop here has an application menu bar; the entries live on as window shortcuts of
    // the status window (Ctrl+, and Ctrl+Q), never of the show window.
    qDeleteAll(mainMenuActions_);
    mainMenuActions_.clear();
    for (const MenuEntry& top : menu.entries)
        for (const MenuEntry& e : top.submenu) {
            if (e.separator || e.action == MenuAction::none) continue;
            auto* action = new QAction(QString::fromStdString(e.title));
            action->setShortcut(shortcutOf(e));
            action->setShortcutContext(Qt::WindowShortcut);
            const MenuAction what = e.action;
            QObject::connect(action, &QAction::triggered, action, [this, what] {
                QTimer::singleShot(0, &menu_, [this, what] { perform_(what, 0); });
            });
            mainMenuActions_.append(action);
        }
    if (window_) window_->addActions(mainMenuActions_);
}

void QtStatusItem::installStatusItem(const std::string& title, const Menu& menu) {
    setTrayMode(QSystemTrayIcon::isSystemTrayAvailable());
    refreshStatusMenu(menu);
    const QString qtitle = QString::fromStdString(title);
    static const DOSFont noFont;
    const DOSFont& font = font_() ? *font_() : noFont;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setIcon(QtTrayIcon::icon());
        tray_->setToolTip(qtitle);
        tray_->setContextMenu(&menu_);
        QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &menu_,
                         [this](QSystemTrayIcon::ActivationReason r) {
                             if (r == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
                         });
        tray_->show();
        debugLog("Status item shown in the system tray");
        return;
    }
    window_ = std::make_unique<QtStatusWindow>(qtitle, renderTitle(font, title, 2), menu_);
    window_->addActions(mainMenuActions_);
    window_->show();
    debugLog("No system tray: status item shown as a window at the top right");
}

void QtStatusItem::refreshStatusMenu(const Menu& menu) {
    menu_.clear();
    // clear() keeps submenus alive as children; they are rebuilt below.
    for (QMenu* sub : menu_.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    fill(menu_, menu.entries);
}

std::optional<QRect> QtStatusItem::buttonGeometry() const {
    if (window_) return window_->frameGeometry();
    if (tray_) return tray_->geometry();
    return std::nullopt;
}
