// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11Windows.hpp"

#include <algorithm>
#include <set>
#include <string>

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

namespace X11Windows {

namespace {

Display* display() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The child of the root that holds `window`: the window manager's frame, or the window itself.
Window topLevelOf(Display* d, Window window) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

std::optional<Rect> rootArea(Display* d, Window window, XWindowAttributes* attributes) {
    if (!XGetWindowAttributes(d, window, attributes)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, window, attributes->root, 0, 0, &x, &y, &child)) return std::nullopt;
    return Rect{x, y, attributes->width, attributes->height};
}

bool hasState(Display* d, Window window, Atom wanted) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, atom(d, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success)
        return false;
    bool found = false;
    if (data && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data) XFree(data);
    return found;
}

void sendToRoot(Display* d, Window window, Atom type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace

Verdict judge(const Landing& landing, const Rect& monitor) {
    if (!landing.viewable) return Verdict::notYetMapped;
    if (!(landing.area == monitor)) return Verdict::elsewhere;
    return landing.fullscreen ? Verdict::inPlace : Verdict::notFullScreen;
}

bool available() {
    return display() != nullptr;
}

std::optional<Landing> landing(std::uintptr_t window) {
    Display* d = display();
    if (!d || window == 0) return std::nullopt;
    XWindowAttributes attributes{};
    const auto area = rootArea(d, static_cast<Window>(window), &attributes);
    if (!area) return std::nullopt;
    Landing out;
    out.area = *area;
    out.viewable = attributes.map_state == IsViewable;
    out.fullscreen = hasState(d, static_cast<Window>(window), atom(d, "_NET_WM_STATE_FULLSCREEN"));
    return out;
}

std::optional<int> monitorIndex(const Rect& monitor) {
    Display* d = display();
    if (!d) return std::nullopt;
    int event = 0, error = 0;
    if (!XineramaQueryExtension(d, &event, &error) || !XineramaIsActive(d)) return std::nullopt;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(d, &count);
    std::optional<int> found;
    for (int i = 0; screens && i < count && !found; ++i)
        if (Rect{screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height} == monitor)
            found = screens[i].screen_number;
    if (screens) XFree(screens);
    return found;
}

void presetFullscreenMonitor(std::uintptr_t window, int monitor) {
    Display* d = display();
    if (!d || window == 0) return;
    const long monitors[4] = {monitor, monitor, monitor, monitor};
    XChangeProperty(d, static_cast<Window>(window), atom(d, "_NET_WM_FULLSCREEN_MONITORS"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(monitors), 4);
    XFlush(d);
}

void requestFullscreen(std::uintptr_t window, bool on, std::optional<int> monitor) {
    Display* d = display();
    if (!d || window == 0) return;
    const Window w = static_cast<Window>(window);
    // Source 1: an application's own request.
    if (on && monitor)
        sendToRoot(d, w, atom(d, "_NET_WM_FULLSCREEN_MONITORS"), {*monitor, *monitor, *monitor, *monitor, 1});
    sendToRoot(d, w, atom(d, "_NET_WM_STATE"),
               {on ? 1 : 0, static_cast<long>(atom(d, "_NET_WM_STATE_FULLSCREEN")), 0, 1, 0});
    // Some window managers take the monitors only for a window already full screen.
    if (on && monitor)
        sendToRoot(d, w, atom(d, "_NET_WM_FULLSCREEN_MONITORS"), {*monitor, *monitor, *monitor, *monitor, 1});
    XFlush(d);
}

void moveTo(std::uintptr_t window, const Rect& area) {
    Display* d = display();
    if (!d || window == 0) return;
    XMoveResizeWindow(d, static_cast<Window>(window), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
    XFlush(d);
}

bool coveredByOthers(const std::vector<std::uintptr_t>& ours, const std::vector<std::uintptr_t>& alsoOurs) {
    Display* d = display();
    if (!d) return true;
    std::set<Window> ourTops;
    for (std::uintptr_t w : ours)
        if (Window top = topLevelOf(d, static_cast<Window>(w))) ourTops.insert(top);
    for (std::uintptr_t w : alsoOurs)
        if (w) ourTops.insert(static_cast<Window>(w));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
    std::vector<Window> stack(children, children + count); // bottom first
    if (children) XFree(children);
    for (std::uintptr_t w : ours) {
        XWindowAttributes attributes{};
        const auto area = rootArea(d, static_cast<Window>(w), &attributes);
        if (!area || attributes.map_state != IsViewable) continue; // nothing of it shows
        const Window top = topLevelOf(d, static_cast<Window>(w));
        auto it = std::find(stack.begin(), stack.end(), top);
        if (it == stack.end()) return false;
        bool covered = false;
        for (++it; it != stack.end() && !covered; ++it) {
            if (ourTops.count(*it)) continue;
            XWindowAttributes above{};
            const auto aboveArea = rootArea(d, *it, &above);
            covered = aboveArea && above.map_state == IsViewable && above.c_class == InputOutput &&
                      aboveArea->contains(*area);
        }
        if (!covered) return false;
    }
    return true;
}

namespace {
constexpr int kBackdropSize = 32767; // past any screen the server may grow to
}

namespace {
// A compositing manager keeps a picture of every window: one of the largest size would take
// gigabytes, so under one the backdrop reaches as far beyond the screen as a large monitor
// added beside or below it would (kRoomBeside, kRoomBelow), and follows it.
constexpr int kRoomBeside = 2560, kRoomBelow = 1440;
bool compositing(Display* d) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != None;
}

void backdropSize(Display* d, unsigned& width, unsigned& height) {
    XWindowAttributes root{};
    if (compositing(d) && XGetWindowAttributes(d, DefaultRootWindow(d), &root)) {
        width = static_cast<unsigned>(std::min(root.width + kRoomBeside, kBackdropSize));
        height = static_cast<unsigned>(std::min(root.height + kRoomBelow, kBackdropSize));
        return;
    }
    width = height = kBackdropSize;
}
} // namespace

std::uintptr_t createBackdrop() {
    Display* d = display();
    if (!d) return 0;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(d, &event, &error)) return 0;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, screen);
    unsigned width = 0, height = 0;
    backdropSize(d, width, height);
    const Window w =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(d, w, "Pelmora backdrop");
    // No input of its own: the pointer and clicks go where they went.
    XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(d, w);
    XFlush(d);
    return static_cast<std::uintptr_t>(w);
}

bool stackBelow(std::uintptr_t backdrop, std::uintptr_t window) {
    Display* d = display();
    if (!d || backdrop == 0 || window == 0) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, static_cast<Window>(window), &attributes) ||
        attributes.map_state != IsViewable)
        return false;
    const Window top = topLevelOf(d, static_cast<Window>(window));
    if (!top) return false;
    unsigned width = 0, height = 0;
    backdropSize(d, width, height);
    // Asked only when something changed: every change makes a compositor draw the screen anew.
    XWindowAttributes now{};
    bool inPlace = XGetWindowAttributes(d, static_cast<Window>(backdrop), &now) &&
                   static_cast<unsigned>(now.width) == width && static_cast<unsigned>(now.height) == height;
    if (inPlace) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        inPlace = XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) && count >= 2;
        if (inPlace) {
            const Window* end = children + count;
            const Window* at = std::find(static_cast<const Window*>(children), end, top);
            inPlace = at != end && at != children && *(at - 1) == static_cast<Window>(backdrop);
        }
        if (children) XFree(children);
    }
    if (inPlace) return true;
    XWindowChanges changes{};
    changes.sibling = top;
    changes.stack_mode = Below;
    changes.width = static_cast<int>(width);
    changes.height = static_cast<int>(height);
    XConfigureWindow(d, static_cast<Window>(backdrop), CWSibling | CWStackMode | CWWidth | CWHeight,
                     &changes);
    XFlush(d);
    return true;
}

void destroy(std::uintptr_t window) {
    Display* d = display();
    if (!d || window == 0) return;
    XDestroyWindow(d, static_cast<Window>(window));
    XFlush(d);
}

namespace {
bool stackingAdded = false; // the root's substructure events were ours to ask for
} // namespace

void watchStacking(bool on) {
    Display* d = display();
    if (!d) return;
    XWindowAttributes root{};
    if (!XGetWindowAttributes(d, DefaultRootWindow(d), &root)) return;
    const long mask = root.your_event_mask;
    if (on && !(mask & SubstructureNotifyMask)) {
        XSelectInput(d, DefaultRootWindow(d), mask | SubstructureNotifyMask);
        stackingAdded = true;
    } else if (!on && stackingAdded) {
        XSelectInput(d, DefaultRootWindow(d), mask & ~SubstructureNotifyMask);
        stackingAdded = false;
    }
    XFlush(d);
}

bool stackingChanged(const void* xcbEvent) {
    if (!xcbEvent) return false;
    // Every event of the application passes here: the kind is looked at before anything else.
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    xcb_window_t to = 0;
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY:
        to = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->event;
        break;
    case XCB_MAP_NOTIFY:
        to = reinterpret_cast<const xcb_map_notify_event_t*>(event)->event;
        break;
    case XCB_CIRCULATE_NOTIFY:
        to = reinterpret_cast<const xcb_circulate_notify_event_t*>(event)->event;
        break;
    case XCB_REPARENT_NOTIFY:
        to = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->event;
        break;
    default:
        return false;
    }
    Display* d = display();
    return d && to == static_cast<xcb_window_t>(DefaultRootWindow(d));
}

bool placementChanged(const void* xcbEvent, std::uintptr_t window) {
    if (!xcbEvent || window == 0) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    const auto ours = static_cast<xcb_window_t>(window);
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == ours;
    case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == ours;
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == ours;
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == ours;
    case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (p->window != ours) return false;
        // Looked up once: the user-time property changes with every key press.
        static Atom state = 0;
        if (!state) {
            Display* d = display();
            if (!d) return false;
            state = atom(d, "_NET_WM_STATE");
        }
        return p->atom == state;
    }
    default:
        return false;
    }
}

} // namespace X11Windows
