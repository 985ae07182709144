// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandShortcutsInhibit.hpp"

#include <cstring>

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "DebugLog.hpp"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"

struct WaylandShortcutsInhibit::Wayland {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* ownSeat = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* manager = nullptr;

    ~Wayland() {
        if (manager) zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(manager);
        if (ownSeat) wl_seat_destroy(ownSeat);
        if (registry) wl_registry_destroy(registry);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t) {
        auto* self = static_cast<Wayland*>(data);
        if (std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0 && !self->manager)
            self->manager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
        else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->ownSeat)
            self->ownSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    wl_seat* seat() const {
        // Qt's seat is the one its windows get their keys from; ours stands in before Qt has one.
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        if (void* qtSeat = native ? native->nativeResourceForIntegration("wl_seat") : nullptr)
            return static_cast<wl_seat*>(qtSeat);
        return ownSeat;
    }
};

struct WaylandShortcutsInhibit::Request {
    WaylandShortcutsInhibit* owner = nullptr;
    QWindow* window = nullptr;
    wl_surface* surface = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
    Answer answer = Answer::waiting;

    ~Request() {
        if (inhibitor) zwp_keyboard_shortcuts_inhibitor_v1_destroy(inhibitor);
    }

    static void active(void* data, zwp_keyboard_shortcuts_inhibitor_v1*) {
        static_cast<Request*>(data)->answered(Answer::active);
    }
    static void inactive(void* data, zwp_keyboard_shortcuts_inhibitor_v1*) {
        static_cast<Request*>(data)->answered(Answer::inactive);
    }
    void answered(Answer now) {
        if (answer == now) return;
        answer = now;
        debugLog(now == Answer::active ? "The desktop's shortcuts come to the show now (shortcuts inhibited)"
                                       : "The desktop keeps its own shortcuts over the show (inhibit not active)");
        if (owner->onAnswer_) owner->onAnswer_(window, now);
    }
};

namespace {
const wl_registry_listener kRegistryListener = {&WaylandShortcutsInhibit::Wayland::global,
                                                &WaylandShortcutsInhibit::Wayland::globalRemove};
const zwp_keyboard_shortcuts_inhibitor_v1_listener kInhibitorListener = {
    &WaylandShortcutsInhibit::Request::active, &WaylandShortcutsInhibit::Request::inactive};
} // namespace

WaylandShortcutsInhibit::WaylandShortcutsInhibit() {
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return;
    wayland_ = std::make_unique<Wayland>();
    wayland_->display = display;
    // The globals arrive through Qt's own event dispatch, long before the first show.
    wayland_->registry = wl_display_get_registry(display);
    wl_registry_add_listener(wayland_->registry, &kRegistryListener, wayland_.get());
    wl_display_flush(display);
}

WaylandShortcutsInhibit::~WaylandShortcutsInhibit() {
    requests_.clear();
    wayland_.reset();
}

bool WaylandShortcutsInhibit::available() const {
    return wayland_ && wayland_->manager && wayland_->seat();
}

void WaylandShortcutsInhibit::inhibit(QWindow* window) {
    if (!window || !available()) return;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (!surface) return;
    auto it = requests_.find(window);
    if (it != requests_.end() && it->second->surface == surface) return;
    auto request = std::make_unique<Request>();
    request->owner = this;
    request->window = window;
    request->surface = surface;
    request->inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(wayland_->manager, surface,
                                                                                     wayland_->seat());
    zwp_keyboard_shortcuts_inhibitor_v1_add_listener(request->inhibitor, &kInhibitorListener, request.get());
    wl_display_flush(wayland_->display);
    requests_[window] = std::move(request);
}

void WaylandShortcutsInhibit::release(QWindow* window) {
    if (requests_.erase(window) && wayland_) wl_display_flush(wayland_->display);
}

WaylandShortcutsInhibit::Answer WaylandShortcutsInhibit::answer(QWindow* window) const {
    auto it = requests_.find(window);
    return it == requests_.end() ? Answer::none : it->second->answer;
}
