// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtXEmbedIcon.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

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
#include "QtX11Selection.hpp"

namespace {

using QtX11Connection::atom;
using QtX11Connection::xcbConnection;

xcb_window_t rootWindow(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_window_t trayWindow() {
    return static_cast<xcb_window_t>(QtX11Selection::owner("_NET_SYSTEM_TRAY_S"));
}

// The tray's visual (_NET_SYSTEM_TRAY_VISUAL) has an alpha channel: 32 bits deep.
bool trayVisualHasAlpha(xcb_connection_t* c, xcb_window_t tray) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, tray, atom(c, "_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1),
        nullptr);
    xcb_visualid_t visual = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        visual = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    if (!visual) return false;
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
                 xcb_visualtype_next(&v))
                if (v.data->visual_id == visual) return d.data->depth == 32;
    return false;
}

} // namespace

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
    settlePaint_.setSingleShot(true);
    QObject::connect(&settlePaint_, &QTimer::timeout, this, [this] { update(); });
    sinceResize_.start();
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
    // Trays that lay an icon with an alpha channel over their panel themselves (MATE's) keep what
    // they laid there before a resize where the new picture is clear: the icon waits until the
    // tray has settled its slot's size, and shows nothing until then.
    if (translucent_ && sinceResize_.isValid() && sinceResize_.elapsed() < kSettleMilliseconds) {
        if (!settlePaint_.isActive()) settlePaint_.start(kSettleMilliseconds);
        return;
    }
    p.drawImage(QPoint(0, 0), picture());
}

void QtXEmbedIcon::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    sinceResize_.start();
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
