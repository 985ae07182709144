// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtStatusItem.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "DebugLog.hpp"
#include "QtStatusNotifierItem.hpp"
#include "QtTrayIcon.hpp"
#include "QtX11Selection.hpp"
#include "QtXEmbedIcon.hpp"

namespace {

// Trays of one panel come up within moments of each other: the choice waits for them.
constexpr int kSettleMilliseconds = 250;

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

struct QtStatusItem::XEmbedWatch {
    explicit XEmbedWatch(std::function<void()> changed) : watch("_NET_SYSTEM_TRAY_S", std::move(changed)) {}
    QtX11Selection::Watch watch;
};

QtStatusItem::QtStatusItem(FontSource font, Perform perform)
    : font_(std::move(font)), perform_(std::move(perform)) {
    settle_.setSingleShot(true);
    QObject::connect(&settle_, &QTimer::timeout, &menu_, [this] { choosePlace(); });
    firstAnswer_.setSingleShot(true);
    QObject::connect(&firstAnswer_, &QTimer::timeout, &menu_, [this] {
        if (watcherPresent_) return;
        debugLog("Status item: the session bus did not say in time whether a tray watcher runs");
        watcherPresent_ = false;
        choosePlace();
    });
}

QtStatusItem::~QtStatusItem() {
    *alive_ = false;
    notifierItem_.reset();
    xembedIcon_.reset();
    window_.reset();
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
    title_ = title;
    statusMenu_ = menu;
    place_ = Place::pending;
    installed_.start();
    setTrayMode(true);
    rebuildMenu();

    xembedWatch_ = std::make_unique<XEmbedWatch>([this] { settleSoon(); });

    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        watcherPresent_ = false;
        choosePlace();
        return;
    }
    watcherWatch_ =
        std::make_unique<QDBusServiceWatcher>(watcherName, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcherWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged, &menu_,
                     [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                         watcherPresent_ = !newOwner.isEmpty();
                         // A new watcher in place of the old one learns of the item afresh.
                         if (!oldOwner.isEmpty() && !newOwner.isEmpty() && notifierItem_)
                             notifierItem_->registerWithWatcher();
                         settleSoon();
                     });
    // Asked without waiting; until the answer the item's place is open.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << watcherName;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000));
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer,
                     [this, alive = alive_](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (!*alive || watcherPresent_) return;
                         const QDBusPendingReply<bool> reply = *w;
                         watcherPresent_ = !reply.isError() && reply.value();
                         firstAnswer_.stop();
                         choosePlace();
                     });
    firstAnswer_.start(1000);
}

void QtStatusItem::settleSoon() {
    if (place_ == Place::none) return;
    settle_.start(kSettleMilliseconds);
}

double QtStatusItem::settlesIn() const {
    if (place_ == Place::none) return 0;
    if (settle_.isActive() || place_ == Place::pending) return 0.5;
    // Until the tray has taken the icon in, its place on the desktop is unknown.
    if (place_ == Place::xembed && xembedIcon_ && !xembedIcon_->embedded() && installed_.elapsed() < 10000)
        return 0.25;
    // A panel started with Pelmora brings its tray up within a few seconds.
    constexpr qint64 kYoung = 5000;
    if (place_ == Place::window && installed_.isValid() && installed_.elapsed() < kYoung)
        return std::min<qint64>(500, kYoung - installed_.elapsed()) / 1000.0;
    return 0;
}

void QtStatusItem::choosePlace() {
    if (!watcherPresent_) return;
    // An XEmbed tray gives the icon a slot of its own size, drawn for exactly that; hosts of
    // StatusNotifierItems pick one of the offered sizes (Xfce's the largest) and scale it. KDE's
    // XEmbed tray is a proxy into its StatusNotifierItem host, which then takes the item itself.
    const bool xembed = QtXEmbedIcon::trayPresent();
    const bool proxy =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    Place want = Place::window;
    if (xembed && !(proxy && *watcherPresent_))
        want = Place::xembed;
    else if (*watcherPresent_)
        want = Place::statusNotifier;
    // The same XEmbed tray keeps the icon; a new one (the panel restarted) takes it in afresh.
    if (want == place_ && (want != Place::xembed || (xembedIcon_ && xembedIcon_->docked()))) return;
    moveTo(want);
}

void QtStatusItem::moveTo(Place place) {
    const QString qtitle = QString::fromStdString(title_);
    notifierItem_.reset();
    if (xembedIcon_) xembedIcon_->hide();
    xembedIcon_.reset();
    if (window_) window_->hide();
    window_.reset();
    place_ = place;
    if (place == Place::statusNotifier) {
        notifierItem_ = std::make_unique<QtStatusNotifierItem>(
            QDBusConnection::sessionBus(), qtitle, statusMenu_, perform_, [this](QPoint at) { popupAt(at); });
    } else if (place == Place::xembed) {
        xembedIcon_ = std::make_unique<QtXEmbedIcon>([this](QPoint at) { popupAt(at); });
        xembedIcon_->setToolTip(qtitle);
        if (xembedIcon_->dock()) {
            debugLog(std::string("Status item shown in the system tray (XEmbed") +
                     (xembedIcon_->translucent() ? ")" : ", shaped)"));
        } else {
            xembedIcon_.reset();
            place_ = Place::window;
        }
    }
    if (place_ == Place::window) {
        static const DOSFont noFont;
        const DOSFont& font = font_() ? *font_() : noFont;
        window_ = std::make_unique<QtStatusWindow>(qtitle, renderTitle(font, title_, 2), menu_);
        window_->addActions(mainMenuActions_);
        window_->show();
        debugLog("No system tray: status item shown as a window at the top right");
    }
    setTrayMode(place_ != Place::window);
    rebuildMenu();
}

void QtStatusItem::popupAt(QPoint at) {
    menu_.popup(at);
}

void QtStatusItem::rebuildMenu() {
    menu_.clear();
    // clear() keeps submenus alive as children; they are rebuilt below.
    for (QMenu* sub : menu_.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    fill(menu_, statusMenu_.entries);
}

void QtStatusItem::refreshStatusMenu(const Menu& menu) {
    statusMenu_ = menu;
    rebuildMenu();
    if (notifierItem_) notifierItem_->setMenu(menu);
}

std::optional<QRect> QtStatusItem::buttonGeometry() const {
    switch (place_) {
    case Place::none:
        return std::nullopt;
    case Place::window:
        return window_ ? std::optional<QRect>(window_->frameGeometry()) : std::nullopt;
    case Place::xembed:
        return xembedIcon_ ? xembedIcon_->globalGeometry() : QRect();
    case Place::pending:
    case Place::statusNotifier:
        break;
    }
    return QRect();
}
