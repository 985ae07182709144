// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandShortcutsInhibit.hpp"

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "DebugLog.hpp"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"

// Asks the compositor for its shortcuts on behalf of single windows and reports keyboard focus and
// Super presses for them. The registry events bind the inhibit manager and a seat, the seat's
// capabilities bring a keyboard, and the keyboard's events go to the owner, which matches their
// surface to a Request. follow() makes those Requests, and an inhibitor's events come back through
// its Request to the answer callback. All of it runs on Qt's display connection, so the setup
// finishes only as Qt dispatches events, and requests must go before the objects bound here.
struct WaylandShortcutsInhibit::Wayland {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* ownSeat = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* manager = nullptr;
    wl_keyboard* keyboard = nullptr; // a keyboard of our own, for its focus events
    WaylandShortcutsInhibit* owner = nullptr;
    xkb_context* xkb = nullptr;
    // Zero until a keymap has been compiled, and then no modifier counts as Super.
    std::uint32_t logoMask = 0;
    // The keymap last sent, compiled only once a modifier is down: virtual keyboards send a new
    // one with every use, and most keys come without one.
    std::string keymapText;
    // Starts true because there is no text to compile yet; keymap() clears it.
    bool keymapCompiled = true;
    bool logoDown = false;
    bool seatKeyboard = true; // until the seat says otherwise

    // The display is Qt's and is left connected; only the objects made on it here are destroyed.
    ~Wayland() {
        if (xkb) xkb_context_unref(xkb);
        if (keyboard) wl_keyboard_destroy(keyboard);
        if (manager) zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(manager);
        if (ownSeat) wl_seat_destroy(ownSeat);
        if (registry) wl_registry_destroy(registry);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t) {
        auto* self = static_cast<Wayland*>(data);
        if (std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0 &&
            !self->manager)
            self->manager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
        else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->ownSeat) {
            self->ownSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            // The seat sends its capabilities after the bind, so the listener is attached at once,
            // before that event can be dispatched.
            wl_seat_add_listener(self->ownSeat, &seatListener, self);
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    // A seat may have no keyboard yet (a headless compositor before its first virtual one).
    static void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
        auto* self = static_cast<Wayland*>(data);
        const bool has = caps & WL_SEAT_CAPABILITY_KEYBOARD;
        // Only a change is passed on. As seatKeyboard starts true, a seat that begins with a
        // keyboard reports nothing, and one that begins without reports false.
        if (has != self->seatKeyboard) {
            self->seatKeyboard = has;
            self->owner->seatKeyboardChanged(has);
        }
        // Capabilities can be sent again with the keyboard bit still set, so one is made only when
        // there is none. After an unplug the pointer is null again and the next keyboard gets a
        // fresh object and listener.
        if (has && !self->keyboard) {
            self->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self->keyboard, &keyboardListener, self);
        } else if (!has && self->keyboard) {
            wl_keyboard_destroy(self->keyboard);
            self->keyboard = nullptr;
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    // The descriptor belongs to this client once the event arrives, so it is closed on every path,
    // also for an unknown format or a failed mapping. In those cases the former text stays in use.
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        auto* self = static_cast<Wayland*>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                // The text ends with its NUL.
                self->keymapText.assign(static_cast<const char*>(text),
                                        ::strnlen(static_cast<const char*>(text), size));
                self->keymapCompiled = false;
                ::munmap(text, size);
            }
        }
        ::close(fd);
    }
    void compileKeymap() {
        // Marked before trying, so a text that does not compile is not tried again on every
        // modifier event. The former mask then stays.
        keymapCompiled = true;
        if (!xkb) xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap* map = xkb ? xkb_keymap_new_from_string(xkb, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                           XKB_KEYMAP_COMPILE_NO_FLAGS)
                              : nullptr;
        if (!map) return;
        const xkb_mod_index_t logo = xkb_keymap_mod_get_index(map, XKB_MOD_NAME_LOGO);
        // The index becomes a bit to test against the modifier state: index 6 gives 1 << 6 = 64. A
        // keymap without a logo modifier gives 0, which switches Super detection off.
        logoMask = logo == XKB_MOD_INVALID ? 0 : 1u << logo;
        xkb_keymap_unref(map);
    }
    static void enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
        static_cast<Wayland*>(data)->owner->focusChanged(surface, true);
    }
    static void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface) {
        static_cast<Wayland*>(data)->owner->focusChanged(surface, false);
    }
    static void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t,
                          std::uint32_t, std::uint32_t) {
        auto* self = static_cast<Wayland*>(data);
        if (depressed && !self->keymapCompiled) self->compileKeymap();
        // Only the press is reported, not the hold. With a mask of 64, depressed going 0, 64, 65,
        // 0 calls superDown once, at the first 64; 65 is the same hold with another modifier
        // added.
        const bool down = self->logoMask && (depressed & self->logoMask);
        if (down && !self->logoDown) self->owner->superDown();
        self->logoDown = down;
    }
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;

    wl_seat* seat() const {
        // Qt's seat is the one its windows get their keys from; ours stands in before Qt has one.
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        if (void* qtSeat = native ? native->nativeResourceForIntegration("wl_seat") : nullptr)
            return static_cast<wl_seat*>(qtSeat);
        return ownSeat;
    }
};

// What is followed for one window, tied to the surface it had at the time. The inhibitor is null
// while the window is only watched. The Request's address is the inhibitor's listener data, which
// is why the map holds it by pointer.
struct WaylandShortcutsInhibit::Request {
    WaylandShortcutsInhibit* owner = nullptr;
    QWindow* window = nullptr;
    wl_surface* surface = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
    Answer answer = Answer::waiting;

    // Destroying the inhibitor is also how the compositor learns that the shortcuts are its own
    // again.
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
        // A repeated answer is neither logged nor passed on; the first one differs from waiting
        // and gets through.
        if (answer == now) return;
        answer = now;
        debugLog(now == Answer::active
                     ? "The desktop's shortcuts come to the show now (shortcuts inhibited)"
                     : "The desktop keeps its own shortcuts over the show (inhibit not active)");
        if (owner->onAnswer_) owner->onAnswer_(window, now);
    }
};

// Matched to events by position, so the order here must follow the protocol's.
const wl_seat_listener WaylandShortcutsInhibit::Wayland::seatListener = {&capabilities, &seatName};
const wl_keyboard_listener WaylandShortcutsInhibit::Wayland::keyboardListener = {
    &keymap, &enter, &leave, &key, &modifiers, &repeatInfo};

namespace {
const wl_registry_listener kRegistryListener = {&WaylandShortcutsInhibit::Wayland::global,
                                                &WaylandShortcutsInhibit::Wayland::globalRemove};
const zwp_keyboard_shortcuts_inhibitor_v1_listener kInhibitorListener = {
    &WaylandShortcutsInhibit::Request::active, &WaylandShortcutsInhibit::Request::inactive};
} // namespace

WaylandShortcutsInhibit::WaylandShortcutsInhibit() {
    // Each early return leaves wayland_ null, which the other methods take as "not available".
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return;
    wayland_ = std::make_unique<Wayland>();
    wayland_->display = display;
    wayland_->owner = this;
    // The globals arrive through Qt's own event dispatch, long before the first show.
    wayland_->registry = wl_display_get_registry(display);
    wl_registry_add_listener(wayland_->registry, &kRegistryListener, wayland_.get());
    wl_display_flush(display);
}

WaylandShortcutsInhibit::~WaylandShortcutsInhibit() {
    // The inhibitors are proxies on the same connection and came from the manager, so they go
    // before it.
    requests_.clear();
    wayland_.reset();
}

void WaylandShortcutsInhibit::seatKeyboardChanged(bool has) {
    if (onSeatKeyboard_) onSeatKeyboard_(has);
}

bool WaylandShortcutsInhibit::keyboardOnSeat() const {
    // Without a seat of our own nothing is known about its keyboard, and the answer is then true,
    // so callers do not take ignorance for a lost keyboard.
    return !wayland_ || !wayland_->ownSeat || wayland_->seatKeyboard;
}

bool WaylandShortcutsInhibit::available() const {
    // The manager arrives with a later event, so this can be false just after construction and
    // turn true afterwards.
    return wayland_ && wayland_->manager && wayland_->seat();
}

void WaylandShortcutsInhibit::inhibit(QWindow* window) {
    follow(window, true);
}

void WaylandShortcutsInhibit::watch(QWindow* window) {
    follow(window, false);
}

// Does the work of both inhibit() and watch(). A window watched first and inhibited later keeps
// its Request: the answer goes from none to waiting when the inhibitor is made, and a second
// inhibit() on the same surface returns early.
void WaylandShortcutsInhibit::follow(QWindow* window, bool ask) {
    if (!window || !available()) return;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (!surface) return;
    auto it = requests_.find(window);
    // A window shown again may have a new surface, and an inhibitor holds only for the surface it
    // was made for. The old Request is then replaced, and its inhibitor destroyed with it.
    if (it == requests_.end() || it->second->surface != surface) {
        auto request = std::make_unique<Request>();
        request->owner = this;
        request->window = window;
        request->surface = surface;
        request->answer = Answer::none;
        it = requests_.insert_or_assign(window, std::move(request)).first;
    }
    Request& request = *it->second;
    if (!ask || request.inhibitor) return;
    request.answer = Answer::waiting;
    request.inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
        wayland_->manager, surface, wayland_->seat());
    zwp_keyboard_shortcuts_inhibitor_v1_add_listener(request.inhibitor, &kInhibitorListener, &request);
    // Sent now, not whenever Qt next flushes the connection.
    wl_display_flush(wayland_->display);
}

void WaylandShortcutsInhibit::focusChanged(wl_surface* surface, bool has) {
    // Recorded for any surface of this client, followed or not, so a window followed later while
    // it already has the focus still gets its Super key. A leave clears it only if it names the
    // surface held.
    if (has)
        focus_ = surface;
    else if (focus_ == surface)
        focus_ = nullptr;
    for (auto& [window, request] : requests_)
        if (request->surface == surface) {
            if (onFocus_) onFocus_(window, has);
            // Returning straight after the callback means the loop does not go on over a map the
            // callback may have changed, for instance through release().
            return;
        }
}

void WaylandShortcutsInhibit::superDown() {
    for (auto& [window, request] : requests_)
        if (request->surface == focus_ && focus_) {
            if (onSuper_) onSuper_(window);
            return;
        }
}

void WaylandShortcutsInhibit::release(QWindow* window) {
    // Erasing the Request destroys its inhibitor; the flush sends that at once, and is skipped
    // when the window was not followed.
    if (requests_.erase(window) && wayland_) wl_display_flush(wayland_->display);
}

WaylandShortcutsInhibit::Answer WaylandShortcutsInhibit::answer(QWindow* window) const {
    auto it = requests_.find(window);
    // A window that is only watched has a Request too, but its answer is still none.
    return it == requests_.end() ? Answer::none : it->second->answer;
}
