// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtXEmbedIcon.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QBitmap>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include "QtTrayIcon.hpp"

namespace {

xcb_connection_t* xcbConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return out;
}

// The screen number of the display name (":0.1"): the tray takes its selection by it.
int screenNumber() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const int dot = display.lastIndexOf(QLatin1Char('.'));
    return dot > display.lastIndexOf(QLatin1Char(':')) ? display.mid(dot + 1).toInt() : 0;
}

xcb_atom_t traySelection(xcb_connection_t* c) {
    static const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber()));
    return selection;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = screenNumber(); i > 0 && it.rem; --i) xcb_screen_next(&it);
    return it.rem ? it.data->root : 0;
}

xcb_window_t trayWindow() {
    xcb_connection_t* c = xcbConnection();
    if (!c) return 0;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, traySelection(c)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

// Adds `mask` to the events this client takes from `window`, keeping what Qt asked for.
void listen(xcb_connection_t* c, xcb_window_t window, uint32_t mask) {
    xcb_get_window_attributes_reply_t* now =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!now) return;
    const uint32_t value = now->your_event_mask | mask;
    std::free(now);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &value);
    xcb_flush(c);
}

// The tray's visual (_NET_SYSTEM_TRAY_VISUAL) has an alpha channel: 32 bits deep.
bool trayVisualHasAlpha(xcb_connection_t* c, xcb_window_t tray) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, tray, atom(c, "_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1), nullptr);
    xcb_visualid_t visual = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        visual = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    if (!visual) return false;
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual) return d.data->depth == 32;
    return false;
}

} // namespace

// Hears the tray's MANAGER announcement on the root window (Qt listens to the root's structure
// events) and the tray window's destruction (Qt follows the tray window it found).
class QtXEmbedIcon::Watch::Filter final : public QAbstractNativeEventFilter {
  public:
    explicit Filter(std::function<void()> changed) : changed_(std::move(changed)) {
        xcb_connection_t* c = xcbConnection();
        if (!c) return;
        manager_ = atom(c, "MANAGER");
        selection_ = traySelection(c);
        // A tray announces itself to the root window's structure listeners.
        if (const xcb_window_t root = rootWindow(c)) listen(c, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        follow(trayWindow());
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Filter() override {
        if (manager_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7f;
        bool news = false;
        if (kind == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            news = m->format == 32 && m->type == manager_ && m->data.data32[1] == selection_;
        } else if (kind == XCB_DESTROY_NOTIFY) {
            const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            news = tray_ && d->window == tray_;
        }
        // Looked at once Qt has dealt with the event itself.
        if (news)
            QTimer::singleShot(0, qApp, [this, alive = alive_] {
                if (!*alive) return;
                follow(trayWindow());
                changed_();
            });
        return false;
    }

  private:
    void follow(xcb_window_t tray) {
        tray_ = tray;
        if (xcb_connection_t* c = xcbConnection(); c && tray) listen(c, tray, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    std::function<void()> changed_;
    xcb_atom_t manager_ = XCB_ATOM_NONE, selection_ = XCB_ATOM_NONE;
    xcb_window_t tray_ = 0;

  public:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

QtXEmbedIcon::Watch::Watch(std::function<void()> changed) : filter_(std::make_unique<Filter>(std::move(changed))) {}

QtXEmbedIcon::Watch::~Watch() {
    *filter_->alive_ = false;
}

QtXEmbedIcon::QtXEmbedIcon(std::function<void(QPoint)> clicked)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
      clicked_(std::move(clicked)) {
    // Under this name Qt's X11 backend gives the window the tray's own visual and maps it only once
    // the tray has embedded it.
    setObjectName(QStringLiteral("QSystemTrayIconSys"));
    setWindowTitle(QStringLiteral("Pelmora"));
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The size trays take for a new icon's slot before they fit it to the panel.
    setGeometry(QRect(0, 0, 22, 22));
    setMinimumSize(22, 22);
    if (xcb_connection_t* c = xcbConnection())
        if (const xcb_window_t tray = trayWindow()) translucent_ = trayVisualHasAlpha(c, tray);
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    if (!translucent_) setAttribute(Qt::WA_NoSystemBackground);
}

bool QtXEmbedIcon::trayPresent() {
    return trayWindow() != 0;
}

bool QtXEmbedIcon::dock() {
    xcb_connection_t* c = xcbConnection();
    const xcb_window_t tray = trayWindow();
    if (!c || !tray) return false;
    createWinId();
    // The system tray protocol's SYSTEM_TRAY_REQUEST_DOCK, to the selection's owner.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = tray;
    request.type = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = 0; // SYSTEM_TRAY_REQUEST_DOCK
    request.data.data32[2] = static_cast<uint32_t>(winId());
    xcb_send_event(c, 0, tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(c);
    dockedIn_ = tray;
    show();
    return true;
}

bool QtXEmbedIcon::docked() const {
    return dockedIn_ && dockedIn_ == trayWindow();
}

bool QtXEmbedIcon::embedded() const {
    xcb_connection_t* c = xcbConnection();
    const xcb_window_t root = c ? rootWindow(c) : 0;
    if (!root || !testAttribute(Qt::WA_WState_Created)) return false;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(winId())), nullptr);
    const bool inside = tree && tree->parent != root && tree->parent != 0;
    std::free(tree);
    return inside;
}

QRect QtXEmbedIcon::globalGeometry() const {
    xcb_connection_t* c = xcbConnection();
    const xcb_window_t root = c ? rootWindow(c) : 0;
    if (!root || !embedded()) return {};
    // The tray placed the window inside its own: only the server knows where that is.
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(winId()), root, 0, 0), nullptr);
    if (!at) return {};
    const qreal ratio = devicePixelRatioF();
    const QRect out(QPoint(static_cast<int>(at->dst_x / ratio), static_cast<int>(at->dst_y / ratio)), size());
    std::free(at);
    return out;
}

QImage QtXEmbedIcon::picture() const {
    const qreal ratio = devicePixelRatioF();
    QImage image = QtTrayIcon::render(QSize(static_cast<int>(std::lround(width() * ratio)),
                                            static_cast<int>(std::lround(height() * ratio))));
    image.setDevicePixelRatio(ratio);
    return image;
}

void QtXEmbedIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (translucent_) p.fillRect(rect(), Qt::transparent);
    p.drawImage(QPoint(0, 0), picture());
}

void QtXEmbedIcon::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Without an alpha channel only the icon's own pixels are the window's: the tray's panel
    // shows through everywhere else.
    if (!translucent_) {
        const QImage logical = QtTrayIcon::render(size());
        setMask(QBitmap::fromImage(logical.createAlphaMask()));
    }
    update();
}

void QtXEmbedIcon::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    if (clicked_) clicked_(e->globalPosition().toPoint());
}
