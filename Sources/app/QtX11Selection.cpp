// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtX11Selection.hpp"

#include <cstdlib>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

namespace QtX11Connection {

// Null off the xcb platform, which callers take as having no X server to ask. The connection stays
// Qt's own and is not to be closed here.
xcb_connection_t* xcbConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply. The 0 (only_if_exists) has the server create a missing atom, so a
// selection can be watched before any manager has named it. A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return out;
}

// The screen number of the display name (":0.1"): the tray takes its selection by it.
int screenNumber() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const int dot = display.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last colon: ":0.1" gives 1, while "a.b:0" has its dot in the
    // host part and gives 0, as does an unset DISPLAY.
    return dot > display.lastIndexOf(QLatin1Char(':')) ? display.mid(dot + 1).toInt() : 0;
}

xcb_atom_t selectionAtom(xcb_connection_t* c, const std::string& prefix) {
    return atom(c, prefix + std::to_string(screenNumber()));
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops early when the server has fewer screens than the number asks for; the result is then
    // 0.
    for (int i = screenNumber(); i > 0 && it.rem; --i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : 0;
}

xcb_window_t ownerOf(const std::string& prefix) {
    xcb_connection_t* c = xcbConnection();
    if (!c) return 0;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selectionAtom(c, prefix)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

// Adds `mask` to the events this client takes from `window`, keeping what Qt asked for.
void listen(xcb_connection_t* c, xcb_window_t window, uint32_t mask) {
    xcb_get_window_attributes_reply_t* now =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!now) return;
    // Setting the event mask replaces this client's whole mask on the window, so the present bits
    // are read first and kept.
    const uint32_t value = now->your_event_mask | mask;
    std::free(now);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &value);
    xcb_flush(c);
}

} // namespace QtX11Connection

using namespace QtX11Connection;

unsigned long QtX11Selection::owner(const std::string& prefix) {
    return ownerOf(prefix);
}

// Hears a manager's announcement on the root window and the owner window's destruction.
class QtX11Selection::Watch::Filter final : public QAbstractNativeEventFilter {
  public:
    Filter(std::string prefix, std::function<void()> changed)
        : prefix_(std::move(prefix)), changed_(std::move(changed)) {
        xcb_connection_t* c = xcbConnection();
        if (!c) return;
        manager_ = atom(c, "MANAGER");
        selection_ = selectionAtom(c, prefix_);
        // A manager announces itself to the root window's structure listeners.
        if (const xcb_window_t root = rootWindow(c)) listen(c, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        // The root window is listened to before the owner is asked for, so a manager arriving
        // between the two is still announced.
        follow(ownerOf(prefix_));
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Filter() override {
        if (manager_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, as MANAGER messages are: 161 & 0x7f
        // gives 33, XCB_CLIENT_MESSAGE.
        const int kind = event->response_type & 0x7f;
        bool news = false;
        if (kind == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // The second data word names the selection taken; announcements for other selections
            // are passed over.
            news = m->format == 32 && m->type == manager_ && m->data.data32[1] == selection_;
        } else if (kind == XCB_DESTROY_NOTIFY) {
            const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            news = owner_ && d->window == owner_;
        }
        // Looked at once Qt has dealt with the event itself.
        if (news)
            QTimer::singleShot(0, qApp, [this, alive = alive_] {
                // The flag is a shared copy that outlives the filter, so it must be tested before
                // any member is touched.
                if (!*alive) return;
                follow(ownerOf(prefix_));
                changed_();
            });
        // The event is only observed: false lets Qt handle it as usual.
        return false;
    }

  private:
    void follow(xcb_window_t owner) {
        // An owner of 0 is stored too, so no destroy event matches until a new manager announces
        // itself. Late events from an earlier owner fail the same comparison.
        owner_ = owner;
        if (xcb_connection_t* c = xcbConnection(); c && owner)
            listen(c, owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    std::string prefix_;
    std::function<void()> changed_;
    xcb_atom_t manager_ = XCB_ATOM_NONE, selection_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = 0;

  public:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

QtX11Selection::Watch::Watch(std::string prefix, std::function<void()> changed)
    : filter_(std::make_unique<Filter>(std::move(prefix), std::move(changed))) {}

// The body runs before filter_ is destroyed, so a call already queued finds the flag false and
// does nothing.
QtX11Selection::Watch::~Watch() {
    *filter_->alive_ = false;
}
