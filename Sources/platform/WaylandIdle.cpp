// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandIdle.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <chrono>
#include <vector>

#include <wayland-client.h>

#include "DBusCall.hpp"
#include "DebugLog.hpp"
#include "IdleTracker.hpp"
#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

namespace {

// The compositor is asked to say when the seat has been idle this long.
constexpr std::uint32_t kThresholdMs = 1000;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// A connection of its own to the compositor, with the objects bound on it and the tracker their
// events feed. Pointers stay null until the matching global is bound or request made, and the
// constructor makes at most one of extNotification and kdeTimeout. The object's address is the
// user data of the listeners, so it must stay on the heap at one place; handing the unique_ptr
// over to wayland_ keeps the address.
struct WaylandIdle::Wayland {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* extNotifier = nullptr;
    ext_idle_notification_v1* extNotification = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
    std::vector<std::string> globals;
    // The tracker gets the threshold in seconds, 1000 / 1000.0 = 1.0, from the constant the
    // compositor is given in milliseconds, so the two cannot drift apart.
    IdleTracker tracker{kThresholdMs / 1000.0};
    std::unique_ptr<QSocketNotifier> notifier;

    // The order matters. The notifier goes first because it watches the display's file descriptor,
    // the notification or timeout goes before the manager that made it, and the display goes last
    // because every proxy above belongs to it.
    ~Wayland() {
        notifier.reset();
        if (extNotification) ext_idle_notification_v1_destroy(extNotification);
        if (extNotifier) ext_idle_notifier_v1_destroy(extNotifier);
        if (kdeTimeout) org_kde_kwin_idle_timeout_release(kdeTimeout);
        if (kdeIdle) org_kde_kwin_idle_destroy(kdeIdle);
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    void dispatchPending() {
        if (!display) return;
        // Reads what arrived without blocking, then runs the handlers.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        // The loop ends with a read announced and the queue empty. An announced read must be
        // followed by wl_display_read_events or a cancel, so no early return may come between. The
        // flush sends requests still buffered, including those the handlers just made.
        wl_display_flush(display);
        wl_display_read_events(display);
        wl_display_dispatch_pending(display);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<Wayland*>(data);
        const std::string iface = interface;
        // Every interface name is kept, even those not bound here, because chooseIdleProtocol
        // decides from this list once the roundtrip is over.
        self->globals.push_back(iface);
        // The first seat announced is kept; on a session with several, the later ones are not
        // watched.
        if (iface == wl_seat_interface.name && !self->seat)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (iface == ext_idle_notifier_v1_interface.name)
            self->extNotifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (iface == org_kde_kwin_idle_interface.name)
            self->kdeIdle = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        (void)version;
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    // Both protocols report through the same two tracker calls, so the rest of the class need not
    // know which one was chosen. The time passed is when the event is handled here, not when the
    // compositor sent it.
    static void extIdled(void* data, ext_idle_notification_v1*) {
        static_cast<Wayland*>(data)->tracker.idled(steadySeconds());
    }
    static void extResumed(void* data, ext_idle_notification_v1*) {
        static_cast<Wayland*>(data)->tracker.resumed(steadySeconds());
    }
    static void kdeIdled(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<Wayland*>(data)->tracker.idled(steadySeconds());
    }
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<Wayland*>(data)->tracker.resumed(steadySeconds());
    }
};

namespace {
// The entries are matched to events by position, idle first and then resumed for the two idle
// tables. libwayland keeps the pointer, so the tables must outlive the proxies.
const wl_registry_listener kRegistryListener = {&WaylandIdle::Wayland::global,
                                                &WaylandIdle::Wayland::globalRemove};
const ext_idle_notification_v1_listener kExtListener = {&WaylandIdle::Wayland::extIdled,
                                                        &WaylandIdle::Wayland::extResumed};
const org_kde_kwin_idle_timeout_listener kKdeListener = {&WaylandIdle::Wayland::kdeIdled,
                                                         &WaylandIdle::Wayland::kdeResumed};
} // namespace

// Tries the Wayland protocols first and Mutter only if they gave nothing. When no protocol is
// chosen, w is dropped at the end and its connection closes with it.
WaylandIdle::WaylandIdle() {
    auto w = std::make_unique<Wayland>();
    w->display = wl_display_connect(nullptr);
    if (w->display) {
        w->registry = wl_display_get_registry(w->display);
        wl_registry_add_listener(w->registry, &kRegistryListener, w.get());
        // This roundtrip makes the compositor's list of globals arrive, so that globals, seat and
        // the managers are filled before the choice below.
        wl_display_roundtrip(w->display);
        switch (chooseIdleProtocol(w->globals, w->seat != nullptr)) {
        case WaylandIdleProtocol::extIdleNotify:
            w->extNotification =
                ext_idle_notifier_v1_get_idle_notification(w->extNotifier, kThresholdMs, w->seat);
            ext_idle_notification_v1_add_listener(w->extNotification, &kExtListener, w.get());
            name_ = "ext-idle-notify-v1";
            break;
        case WaylandIdleProtocol::kdeIdle:
            w->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(w->kdeIdle, w->seat, kThresholdMs);
            org_kde_kwin_idle_timeout_add_listener(w->kdeTimeout, &kKdeListener, w.get());
            name_ = "org_kde_kwin_idle";
            break;
        case WaylandIdleProtocol::none:
            break;
        }
        if (name_ != "none") {
            // Until the compositor first says "idle", the seat counts as in use from now.
            w->tracker.resumed(steadySeconds());
            wl_display_roundtrip(w->display);
            Wayland* raw = w.get();
            w->notifier =
                std::make_unique<QSocketNotifier>(wl_display_get_fd(w->display), QSocketNotifier::Read);
            // The raw pointer cannot dangle, since the notifier is owned by the object it points
            // to and goes first in its destructor.
            QObject::connect(w->notifier.get(), &QSocketNotifier::activated,
                             [raw] { raw->dispatchPending(); });
            wayland_ = std::move(w);
        }
    }
    // A blocking question, asked once to learn whether the monitor is there. Its value is not
    // kept, so mutterIdle_ stays empty until a reply to askMutter arrives.
    if (name_ == "none" && mutterIdleSeconds()) {
        mutter_ = true;
        name_ = "GNOME's idle monitor on the session bus";
    }
    debugLog("Wayland idle time from " +
             (name_ == "none" ? std::string("no source: the show starts only from the menu") : name_));
}

WaylandIdle::~WaylandIdle() = default;

bool WaylandIdle::available() const {
    return name_ != "none";
}

std::optional<double> WaylandIdle::secondsSinceAnyInput() {
    if (wayland_) {
        // Events may be waiting on the socket before the notifier has fired, so they are read
        // first and the tracker answers from the newest state.
        wayland_->dispatchPending();
        return wayland_->tracker.secondsSinceInput(steadySeconds());
    }
    if (mutter_) {
        askMutter();
        return mutterIdle_;
    }
    return std::nullopt;
}

void WaylandIdle::askMutter() {
    // One question at a time: checks made while a reply is out leave it alone, so a slow bus does
    // not pile up calls.
    if (mutterAsked_) return;
    if (!context_) context_ = std::make_unique<QObject>();
    mutterAsked_ = true;
    dbusCallAsync(
        QDBusConnection::sessionBus(), context_.get(), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
        QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
        QStringLiteral("GetIdletime"), {}, 500, [this](const QDBusMessage& reply) {
            mutterAsked_ = false;
            bool ok = false;
            // Without a usable answer ok stays false and the last value is dropped, so an old idle
            // time is not reported after the monitor stops answering. A reply of 2500 becomes 2.5
            // seconds.
            const quint64 ms = dbusAnswered(reply) ? reply.arguments().first().toULongLong(&ok) : 0;
            if (ok)
                mutterIdle_ = static_cast<double>(ms) / 1000.0;
            else
                mutterIdle_.reset();
        });
}

std::optional<double> mutterIdleSeconds() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    // Blocks the caller for up to 500 ms. An error, a timeout or a reply of another type all make
    // the reply invalid and give no value.
    const QDBusReply<quint64> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (!reply.isValid()) return std::nullopt;
    return static_cast<double>(reply.value()) / 1000.0;
}
