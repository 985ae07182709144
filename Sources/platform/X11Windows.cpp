// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11Windows.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

namespace X11Windows {

namespace {

// Puts windows full screen on a chosen monitor, checks where they landed, and keeps a black
// backdrop directly beneath one, all over Qt's own X connection. requestFullscreen and moveTo only
// send requests; landing reads the outcome later and judge turns it into a verdict.
// placementChanged and stackingChanged pick out the events after which it is worth asking again,
// the latter once the root's events are selected through watchStacking. The id from createBackdrop
// goes to stackBelow, which sizes and restacks it, and in the end to destroy.
Display* display() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// False makes the server create a name it does not know yet, so the atom can be used even if no
// other client has mentioned it.
Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

xcb_connection_t* connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The answer to a question sent before, freed with it; null when the server refused (a window
// gone), which is ours to drop rather than the toolkit's to report.
template <typename Reply> using Answer = std::unique_ptr<Reply, decltype(&std::free)>;
// Waits for the reply belonging to `asked`. xcb gives either a reply or an error, both from
// malloc, so the error is freed here and the reply by its holder; freeing a null error does
// nothing.
auto answer(auto reply, xcb_connection_t* c, auto asked) {
    xcb_generic_error_t* error = nullptr;
    auto* got = reply(c, asked, &error);
    std::free(error);
    return Answer<std::remove_pointer_t<decltype(got)>>(got, &std::free);
}

// The child of the root that holds `window`: the window manager's frame, or the window itself.
Window topLevelOf(Display* d, Window window) {
    // Climbs one parent per round trip. For a client inside a frame the first query gives the
    // frame, the second gives the root as parent, and the frame is returned. A parent of 0 means
    // `window` was the root itself; a failed query returns 0.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// The attributes give a position relative to the parent, which inside a frame is just the offset
// in that frame, so the window's own corner is translated to root coordinates instead. The caller
// also gets the filled attributes, for the map state and class.
std::optional<Rect> rootArea(Display* d, Window window, XWindowAttributes* attributes) {
    if (!XGetWindowAttributes(d, window, attributes)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, window, attributes->root, 0, 0, &x, &y, &child)) return std::nullopt;
    return Rect{x, y, attributes->width, attributes->height};
}

// A window manager listens on the root for these masks, so the message goes there while `window`
// names the one it is about. With format 32 Xlib takes each item as a long, even where a long has
// 64 bits.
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

// The order matters: the area of an unmapped window says nothing yet, and full screen on the wrong
// monitor is still wrong. A full-screen window at 0,0 1920x1080 judged against a monitor at 1920,0
// 1920x1080 is `elsewhere`, not `inPlace`.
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
    xcb_connection_t* c = connection();
    if (!d || !c || window == 0) return std::nullopt;
    // The questions go out together and their answers come back in one round trip: a check
    // wakes the toolkit's reading thread and ours once, not once a question.
    const auto w = static_cast<xcb_window_t>(window);
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(d));
    // Both atoms are fetched before the first question: a name not yet known to Xlib costs a wait
    // of its own, which would otherwise split the batch.
    const xcb_atom_t state = static_cast<xcb_atom_t>(atom(d, "_NET_WM_STATE"));
    const xcb_atom_t fullscreen = static_cast<xcb_atom_t>(atom(d, "_NET_WM_STATE_FULLSCREEN"));
    const auto attributesAsked = xcb_get_window_attributes(c, w);
    const auto geometryAsked = xcb_get_geometry(c, w);
    const auto placeAsked = xcb_translate_coordinates(c, w, root, 0, 0);
    // The length counts 32-bit units, so up to 64 states are read. A property of a type other than
    // ATOM comes back without a value and then counts as no states.
    const auto stateAsked = xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64);
    const auto attributes = answer(xcb_get_window_attributes_reply, c, attributesAsked);
    const auto geometry = answer(xcb_get_geometry_reply, c, geometryAsked);
    const auto place = answer(xcb_translate_coordinates_reply, c, placeAsked);
    const auto states = answer(xcb_get_property_reply, c, stateAsked);
    // A missing state property is no failure: the window exists, and `fullscreen` merely keeps its
    // default. Without one of the other three answers there is no landing to describe.
    if (!attributes || !geometry || !place) return std::nullopt;
    Landing out;
    out.area = Rect{place->dst_x, place->dst_y, geometry->width, geometry->height};
    out.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    if (states && states->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
        // The length is in bytes and an atom takes four: 12 bytes are 3 states.
        const int count = xcb_get_property_value_length(states.get()) / 4;
        out.fullscreen = std::find(atoms, atoms + count, fullscreen) != atoms + count;
    }
    return out;
}

// Finds the Xinerama number that the full-screen monitor hint expects. The rectangle must match
// exactly, and where mirrored monitors share one the first listed wins; no match, or Xinerama
// inactive, gives nullopt.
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

// Writes the hint on the window itself instead of messaging the window manager, so it is already
// there for a manager that reads it when the window is mapped.
void presetFullscreenMonitor(std::uintptr_t window, int monitor) {
    Display* d = display();
    if (!d || window == 0) return;
    // The four entries name the monitors for the top, bottom, left and right edges; the same
    // number in each keeps the window on one monitor. Xlib wants longs for format 32, and the
    // count passed is of items, not bytes.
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
    // The first item adds the state (1) or removes it (0), the third says there is no second state
    // to change, and the fourth is the source.
    sendToRoot(d, w, atom(d, "_NET_WM_STATE"),
               {on ? 1 : 0, static_cast<long>(atom(d, "_NET_WM_STATE_FULLSCREEN")), 0, 1, 0});
    // Some window managers take the monitors only for a window already full screen.
    if (on && monitor)
        sendToRoot(d, w, atom(d, "_NET_WM_FULLSCREEN_MONITORS"), {*monitor, *monitor, *monitor, *monitor, 1});
    XFlush(d);
}

// For a managed window the window manager receives this as a request and may place it differently,
// so the result has to be read back with landing.
void moveTo(std::uintptr_t window, const Rect& area) {
    Display* d = display();
    if (!d || window == 0) return;
    XMoveResizeWindow(d, static_cast<Window>(window), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height));
    XFlush(d);
}

// True when each viewable window in `ours` lies wholly behind one foreign window; unmapped ones
// are passed over, so an empty or fully hidden list also gives true. If the stack cannot be read,
// or a window is not found in it, the answer is false, as if something still showed.
bool coveredByOthers(const std::vector<std::uintptr_t>& ours, const std::vector<std::uintptr_t>& alsoOurs) {
    Display* d = display();
    if (!d) return true;
    std::set<Window> ourTops;
    for (std::uintptr_t w : ours)
        if (Window top = topLevelOf(d, static_cast<Window>(w))) ourTops.insert(top);
    // These are taken as they are, with no climb to a frame, so they must already be children of
    // the root, as the override-redirect backdrop is.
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
        // Only what is stacked higher can hide it. One window must contain the whole area: two
        // halves side by side over a 1920x1080 window hide it together, yet count as not covering.
        // Input-only windows paint nothing and are skipped.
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
// Also the largest value of the signed 16-bit numbers X uses for coordinates.
constexpr int kBackdropSize = 32767; // past any screen the server may grow to
}

namespace {
// A compositing manager keeps a picture of every window: one of the largest size would take
// gigabytes, so under one the backdrop reaches as far beyond the screen as a large monitor
// added beside or below it would (kRoomBeside, kRoomBelow), and follows it.
constexpr int kRoomBeside = 2560, kRoomBelow = 1440;
// A compositing manager announces itself by owning a selection named after its screen, such as
// _NET_WM_CM_S0 for screen 0; no owner means none is running.
bool compositing(Display* d) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != None;
}

// The backdrop's size, over a root of the size given where a compositor runs.
std::pair<unsigned, unsigned> backdropSize(bool composited, int rootWidth, int rootHeight) {
    // With a compositor a 1920x1080 root gives 4480x2520, and a root 31000 wide is held at 32767
    // rather than 33560. Without one the root's size is ignored and may be zero.
    if (!composited) return {kBackdropSize, kBackdropSize};
    return {static_cast<unsigned>(std::min(rootWidth + kRoomBeside, kBackdropSize)),
            static_cast<unsigned>(std::min(rootHeight + kRoomBelow, kBackdropSize))};
}
} // namespace

// Returns 0 without a display or the shape extension, since a window this large that could not let
// input through would swallow every click. The caller keeps the id and ends it with destroy.
std::uintptr_t createBackdrop() {
    Display* d = display();
    if (!d) return 0;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(d, &event, &error)) return 0;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    // Keeps the window manager from framing or placing it, so it stays a direct child of the root,
    // where stackBelow looks for it.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, screen);
    XWindowAttributes root{};
    const bool composited = compositing(d) && XGetWindowAttributes(d, DefaultRootWindow(d), &root);
    const auto [width, height] = backdropSize(composited, root.width, root.height);
    const Window w =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(d, w, "Pelmora backdrop");
    // No input of its own: the pointer and clicks go where they went.
    XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // It starts on top of everything, the window it is to back included, until stackBelow puts it
    // in its place.
    XMapRaised(d, w);
    XFlush(d);
    return static_cast<std::uintptr_t>(w);
}

// True means the backdrop was in place or the request to put it there was sent; false means
// `window` is not viewable or could not be found, and nothing was changed.
bool stackBelow(std::uintptr_t backdrop, std::uintptr_t window) {
    Display* d = display();
    xcb_connection_t* c = connection();
    if (!d || !c || backdrop == 0 || window == 0) return false;
    // Asked every few seconds and at every restack: all questions go out together and are
    // answered in one round trip.
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(d));
    static const xcb_atom_t manager =
        static_cast<xcb_atom_t>(atom(d, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(d))).c_str()));
    const auto attributesAsked = xcb_get_window_attributes(c, static_cast<xcb_window_t>(window));
    const auto treeAsked = xcb_query_tree(c, root);
    const auto managerAsked = xcb_get_selection_owner(c, manager);
    const auto rootSizeAsked = xcb_get_geometry(c, root);
    const auto sizeAsked = xcb_get_geometry(c, static_cast<xcb_window_t>(backdrop));
    const auto attributes = answer(xcb_get_window_attributes_reply, c, attributesAsked);
    const auto tree = answer(xcb_query_tree_reply, c, treeAsked);
    const auto owner = answer(xcb_get_selection_owner_reply, c, managerAsked);
    const auto rootSize = answer(xcb_get_geometry_reply, c, rootSizeAsked);
    const auto size = answer(xcb_get_geometry_reply, c, sizeAsked);
    // Only these two answers are indispensable. Without the backdrop's size it counts as out of
    // place, and without the root's size the full-size backdrop is used.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !tree) return false;
    // The window's top level is one of the root's children: the window itself, or a frame the
    // window manager put it in, found once (and again should it change).
    static std::pair<std::uintptr_t, Window> known{0, 0};
    const auto* children = xcb_query_tree_children(tree.get());
    const auto* end = children + xcb_query_tree_children_length(tree.get());
    // The remembered top level saves a climb of one round trip per level. It holds only for the
    // same window and while it is still a child of the root; once a frame is put around the
    // window, it is looked up again.
    auto at = known.first == window ? std::find(children, end, static_cast<xcb_window_t>(known.second)) : end;
    if (at == end) {
        known = {window, topLevelOf(d, static_cast<Window>(window))};
        if (!known.second) return false;
        // The tree was read before the climb, so a frame made in between may be absent. `at` then
        // stays at the end, which counts as out of place, and the restack is sent regardless.
        at = std::find(children, end, static_cast<xcb_window_t>(known.second));
    }
    const Window top = known.second;
    const auto [width, height] =
        backdropSize(owner && owner->owner != XCB_NONE && rootSize, rootSize ? rootSize->width : 0,
                     rootSize ? rootSize->height : 0);
    // Changed only when something is out of place: every change makes a compositor draw the
    // screen anew.
    const bool inPlace = size && size->width == width && size->height == height && at != end &&
                         at != children && *(at - 1) == static_cast<xcb_window_t>(backdrop);
    // Children are listed bottom first, so directly beneath means the entry just before `top`.
    // When `top` is the lowest there is no such entry, and the check against `children` keeps from
    // reading ahead of the list.
    if (inPlace) return true;
    XWindowChanges changes{};
    // The server accepts only a sibling with the same parent, hence the top level and not
    // `window`, which may sit inside a frame.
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

// Selecting events replaces this connection's whole mask on the root, and Qt shares the
// connection, so the present mask is read first and one bit changed. Otherwise Qt would lose the
// root events it relies on.
void watchStacking(bool on) {
    Display* d = display();
    if (!d) return;
    XWindowAttributes root{};
    if (!XGetWindowAttributes(d, DefaultRootWindow(d), &root)) return;
    const long mask = root.your_event_mask;
    // Where the bit was already set, nothing is noted as added, and switching off later leaves it
    // alone. A second call with true changes nothing either.
    if (on && !(mask & SubstructureNotifyMask)) {
        XSelectInput(d, DefaultRootWindow(d), mask | SubstructureNotifyMask);
        stackingAdded = true;
    } else if (!on && stackingAdded) {
        XSelectInput(d, DefaultRootWindow(d), mask & ~SubstructureNotifyMask);
        stackingAdded = false;
    }
    XFlush(d);
}

// Compares the window the event was reported to, not the one that changed: the root there means
// one of its children moved, was mapped or was restacked.
bool stackingChanged(const void* xcbEvent) {
    if (!xcbEvent) return false;
    // Every event of the application passes here: the kind is looked at before anything else.
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    xcb_window_t to = 0;
    // The top bit marks events sent by another client; without it 150 becomes 22, a configure
    // event.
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

// Here the changed window itself is compared, so it does not matter through which window the event
// was reported. True only says that asking landing again is worthwhile; the place may be the same.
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
        // Zero means not looked up yet, so without a display the next property event tries again.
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
