// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandWindowPixels.hpp"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "DebugLog.hpp"

namespace {

// One buffer shown, one drawn, one the compositor may still hold.
constexpr std::size_t kMostBuffers = 3;
// Windows kept onto one pool: more than the offsets a text screen's scroll visits, a row at a
// time, between two wraps to the pool's top (where it visits the same ones again).
constexpr std::size_t kMostWindows = 64;

// Rows a pool holds beyond one picture, once it has scrolled: so many rows scroll by sliding the
// buffer down the pool before it wraps to the top with one copy. That copy, of the whole picture
// in each buffer, costs about what the slides between two of them cost when the slack is a
// picture's height: less makes scrolling dearer, more buys little for its memory.
int slackRows(int height) {
    return height;
}

} // namespace

struct WaylandWindowPixels::State {
    // Each buffer is a window of `rows` lines at `offset` into a pool of its own: a scroll slides
    // the window down by the rows scrolled, so the rows moved are in place already.
    struct Buffer {
        int fd = -1;
        wl_shm_pool* pool = nullptr;
        wl_buffer* buffer = nullptr; // the window at `offset`
        char* data = nullptr;
        std::size_t bytes = 0;
        int poolRows = 0;
        int offset = 0; // the first pool row the buffer shows
        int slide = 0;  // rows the picture moved up since this buffer was last brought up to date
        QImage image;
        bool busy = false;
        QRegion stale; // what it misses of the buffer shown last
        // The pool's windows made so far, by offset, the one used last first: a scroll comes
        // back to the same offsets, and a window made once costs no requests, and no answer of
        // the compositor's to read, at each scroll.
        std::vector<std::pair<int, wl_buffer*>> windows;

        ~Buffer() {
            image = QImage();
            for (const auto& [at, window] : windows)
                wl_buffer_destroy(window);
            if (pool) wl_shm_pool_destroy(pool);
            if (data) munmap(data, bytes);
            if (fd >= 0) close(fd);
        }
    };

    // A small area that flips between two pictures (a blinking cursor): one of them lies in a
    // subsurface of its own, shown above the surface or hidden below it. A flip is then a commit
    // of the surface alone, with no buffer the compositor would have to give back, which would
    // wake Qt's event threads and through them the main thread.
    struct Blink {
        QRect rect;
        int fd = -1;
        wl_shm_pool* pool = nullptr;
        wl_buffer* buffer = nullptr;
        wl_surface* surface = nullptr;
        wl_subsurface* sub = nullptr;
        void* data = MAP_FAILED;
        std::size_t bytes = 0;
        QImage image; // the picture of `rect` the subsurface shows
        bool above = false;

        ~Blink() {
            image = QImage();
            if (sub) wl_subsurface_destroy(sub);
            if (surface) wl_surface_destroy(surface);
            if (buffer) wl_buffer_destroy(buffer);
            if (pool) wl_shm_pool_destroy(pool);
            if (data != MAP_FAILED) munmap(data, bytes);
            if (fd >= 0) close(fd);
        }
    };

    wl_display* display = nullptr; // Qt's
    wl_event_queue* queue = nullptr;
    wl_display* wrapped = nullptr; // the display as a proxy on our queue
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr;    // Qt's
    wl_compositor* ownCompositor = nullptr; // Qt's, as a proxy on our queue
    wl_subcompositor* subcompositor = nullptr;
    std::unique_ptr<Blink> blink;
    QRect lastRect; // the one rectangle the last put changed
    QImage lastWas; // what it showed there before
    QRect pasted;   // the blink's picture, put into the buffer drawn by begin
    QRegion anew;   // what the next begin's caller draws whole
    QWindow* window = nullptr;
    wl_surface* surface = nullptr; // Qt's, of `window`
    int width = 0, height = 0;
    std::vector<std::unique_ptr<Buffer>> buffers;
    Buffer* shown = nullptr;
    Buffer* drawing = nullptr;
    bool scrolls = false; // the pixels are moved: the pools have room for that from the start
    bool moved = false;
    QRect movedRect;   // what the last begin's move left in place
    QRect blackBeside; // every buffer is black outside this but where it is stale

    ~State() {
        drop();
        if (subcompositor) wl_subcompositor_destroy(subcompositor);
        if (ownCompositor) wl_proxy_wrapper_destroy(ownCompositor);
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (wrapped) wl_proxy_wrapper_destroy(wrapped);
        if (queue) wl_event_queue_destroy(queue);
    }

    void drop() {
        // The surface keeps showing its last buffer's contents only while that buffer lives: the
        // view is hidden by then.
        blink.reset();
        lastRect = QRect();
        lastWas = QImage();
        buffers.clear();
        shown = drawing = nullptr;
        blackBeside = QRect();
        surface = nullptr;
        window = nullptr;
        width = height = 0;
        if (display) wl_display_flush(display);
    }

    std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
    QRect bounds() const { return QRect(0, 0, width, height); }
    char* row(const Buffer& b, int poolRow) const {
        return b.data + static_cast<std::size_t>(poolRow) * stride();
    }

    // The buffer's window onto its pool at its offset, made once (none of the buffer's windows
    // is held: the compositor holds one buffer's last window only).
    void place(Buffer& b) {
        b.image = QImage();
        auto known = std::find_if(b.windows.begin(), b.windows.end(),
                                  [&](const auto& w) { return w.first == b.offset; });
        if (known == b.windows.end()) {
            if (b.windows.size() >= kMostWindows) {
                wl_buffer_destroy(b.windows.back().second);
                b.windows.pop_back();
            }
            wl_buffer* made = wl_shm_pool_create_buffer(
                b.pool, static_cast<std::int32_t>(b.offset * stride()), width, height,
                static_cast<std::int32_t>(stride()), WL_SHM_FORMAT_XRGB8888);
            static const wl_buffer_listener released = {
                [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};
            wl_buffer_add_listener(made, &released, &b);
            b.windows.insert(b.windows.begin(), {b.offset, made});
        } else {
            std::rotate(b.windows.begin(), known, known + 1);
        }
        b.buffer = b.windows.front().second;
        b.image = QImage(reinterpret_cast<uchar*>(row(b, b.offset)), width, height,
                         static_cast<qsizetype>(stride()), QImage::Format_RGB32);
    }

    Buffer* make() {
        auto b = std::make_unique<Buffer>();
        b->poolRows = scrolls ? height + slackRows(height) : height;
        b->bytes = stride() * static_cast<std::size_t>(b->poolRows);
        b->fd = memfd_create("pelmora-show", MFD_CLOEXEC);
        if (b->fd < 0 || ftruncate(b->fd, static_cast<off_t>(b->bytes)) != 0) return nullptr;
        void* data = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, b->fd, 0);
        if (data == MAP_FAILED) return nullptr;
        b->data = static_cast<char*>(data);
        b->pool = wl_shm_create_pool(shm, b->fd, static_cast<std::int32_t>(b->bytes));
        place(*b);
        // A new buffer misses everything: black at first, then all of what is shown. The whole
        // pool is written now, so that its pages are not found one scroll at a time later.
        for (int y = 0; y < b->poolRows; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(row(*b, y)), width, 0xff000000u);
        if (shown) b->stale = bounds();
        buffers.push_back(std::move(b));
        return buffers.back().get();
    }

    // Room in `b`'s pool for a picture further down; only a buffer the compositor does not hold
    // grows (its pages may move).
    bool grow(Buffer& b) {
        const int rows = height + slackRows(height);
        if (b.poolRows >= rows) return true;
        const std::size_t bytes = stride() * static_cast<std::size_t>(rows);
        if (ftruncate(b.fd, static_cast<off_t>(bytes)) != 0) return false;
        void* data = mremap(b.data, b.bytes, bytes, MREMAP_MAYMOVE);
        if (data == MAP_FAILED) return false;
        b.data = static_cast<char*>(data);
        b.bytes = bytes;
        b.poolRows = rows;
        wl_shm_pool_resize(b.pool, static_cast<std::int32_t>(bytes));
        place(b);
        return true;
    }

    // A buffer the compositor does not hold: the one shown when it let it go (nothing to bring
    // up to date), else one that takes only what it missed from the one shown.
    Buffer* pick() {
        wl_display_dispatch_queue_pending(display, queue);
        if (shown && !shown->busy) return shown;
        for (auto& b : buffers)
            if (!b->busy) return b.get();
        if (buffers.size() < kMostBuffers) return make();
        // All held: one round trip brings their releases (the compositor lets a buffer go once
        // it has a newer one, so this is rare).
        wl_display_roundtrip_queue(display, queue);
        for (auto& b : buffers)
            if (!b->busy) return b.get();
        return nullptr;
    }

    // Copies pool rows within `b`: each part's rows `y` (buffer rows at `to`) take the pool's rows
    // `from + y + shift`, in an order that reads every row before it is written over.
    struct Part {
        QRegion region;
        int shift = 0;
    };
    void copyWithin(Buffer& b, int to, int from, const std::vector<Part>& parts) {
        const bool upwards = to > from; // writing lower in memory than reading goes bottom up
        for (int i = 0; i < height; ++i) {
            const int y = upwards ? height - 1 - i : i;
            for (const Part& p : parts) {
                if (to == from + p.shift) continue;
                for (const QRect& r : p.region) {
                    if (y < r.top() || y > r.bottom()) continue;
                    const std::size_t left = static_cast<std::size_t>(r.left()) * 4;
                    std::memmove(row(b, to + y) + left, row(b, from + y + p.shift) + left,
                                 static_cast<std::size_t>(r.width()) * 4);
                }
            }
        }
    }

    // Whether every pixel of `b` in `region` is black.
    bool allBlack(const Buffer& b, const QRegion& region) const {
        for (const QRect& r : region)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* p = reinterpret_cast<const std::uint32_t*>(row(b, b.offset + y)) + r.left();
                if (!std::all_of(p, p + r.width(), [](std::uint32_t v) { return (v & 0xffffffu) == 0; }))
                    return false;
            }
        return true;
    }

    // `b` takes the pixels it shows moved as `m` says: the buffer slides down its pool by the rows
    // moved, so only what lies beside the moved part is copied (until the pool's end, when it
    // starts at the top again with one copy of everything). The other buffers learn the move to
    // make it the same way when they are next drawn into.
    bool shift(Buffer& b, const PixelMove& m) {
        const QRect into = m.moved();
        if (m.rows <= 0 || into.isEmpty() || !bounds().contains(m.area)) return false;
        // Around the moved area there are black bars as a rule: slid, they stay black but where
        // they take rows of the area or rows from beyond the buffer's end.
        if (blackBeside != m.area && allBlack(b, QRegion(bounds()) - m.area)) blackBeside = m.area;
        const bool black = blackBeside == m.area;
        const QRegion beside = QRegion(bounds()) - m.area;
        const QRegion reach =
            QRegion(m.area.translated(0, -m.rows)) + QRect(0, height - m.rows, width, m.rows);
        const int from = b.offset;
        if (grow(b) && b.offset + m.rows + height <= b.poolRows) {
            b.offset += m.rows;
            copyWithin(b, b.offset, from, {{black ? beside & reach : beside, 0}});
        } else {
            b.offset = 0;
            copyWithin(b, 0, from, {{beside, 0}, {into, m.rows}});
        }
        if (b.offset != from) place(b);
        const QRegion drawnAnew = QRegion(m.area) - into;
        for (auto& other : buffers) {
            if (other.get() == &b) continue;
            const QRegion slid = other->stale.translated(0, -m.rows);
            other->stale = (slid & into) + drawnAnew + (black ? beside & (slid + reach) : beside);
            other->slide += m.rows;
        }
        movedRect = into;
        return true;
    }

    // `b`'s pixels in `r`, as an image of their own.
    QImage part(const Buffer& b, const QRect& r) const { return b.image.copy(r); }
    bool same(const Buffer& b, const QImage& picture, const QRect& r) const {
        for (int y = 0; y < r.height(); ++y)
            if (std::memcmp(b.image.constScanLine(r.top() + y) + static_cast<std::size_t>(r.left()) * 4,
                            picture.constScanLine(y), static_cast<std::size_t>(r.width()) * 4) != 0)
                return false;
        return true;
    }

    // A subsurface over `r` showing `picture`, hidden below the surface until the next commit of
    // the surface shows it.
    std::unique_ptr<Blink> makeBlink(const QRect& r, const QImage& picture) {
        if (!subcompositor || !ownCompositor) return nullptr;
        auto k = std::make_unique<Blink>();
        k->rect = r;
        const int stride = r.width() * 4;
        k->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(r.height());
        k->fd = memfd_create("pelmora-blink", MFD_CLOEXEC);
        if (k->fd < 0 || ftruncate(k->fd, static_cast<off_t>(k->bytes)) != 0) return nullptr;
        k->data = mmap(nullptr, k->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, k->fd, 0);
        if (k->data == MAP_FAILED) return nullptr;
        k->image = QImage(static_cast<uchar*>(k->data), r.width(), r.height(), stride, QImage::Format_RGB32);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(k->image.scanLine(y), picture.constScanLine(y), static_cast<std::size_t>(stride));
        k->pool = wl_shm_create_pool(shm, k->fd, static_cast<std::int32_t>(k->bytes));
        k->buffer =
            wl_shm_pool_create_buffer(k->pool, 0, r.width(), r.height(), stride, WL_SHM_FORMAT_XRGB8888);
        k->surface = wl_compositor_create_surface(ownCompositor);
        k->sub = wl_subcompositor_get_subsurface(subcompositor, k->surface, surface);
        if (!k->buffer || !k->surface || !k->sub) return nullptr;
        wl_subsurface_set_position(k->sub, r.x(), r.y());
        wl_subsurface_place_below(k->sub, surface);
        wl_region* none = wl_compositor_create_region(ownCompositor);
        wl_surface_set_input_region(k->surface, none);
        wl_region_destroy(none);
        wl_surface_attach(k->surface, k->buffer, 0, 0);
        wl_surface_damage(k->surface, 0, 0, r.width(), r.height());
        wl_surface_commit(k->surface);
        return k;
    }

    // Whether the put of `changed` drawn into `b` is a flip of the blink: then it is made so.
    bool flip(Buffer& b, const QRegion& changed) {
        if (!blink || moved || &b == shown || !shown || changed != QRegion(blink->rect)) return false;
        bool above;
        if (same(b, blink->image, blink->rect))
            above = true;
        else if (same(b, part(*shown, blink->rect), blink->rect))
            above = false;
        else
            return false;
        if (above != blink->above) {
            if (above)
                wl_subsurface_place_above(blink->sub, surface);
            else
                wl_subsurface_place_below(blink->sub, surface);
            blink->above = above;
        }
        const QRect& r = blink->rect;
        wl_surface_damage(surface, r.x(), r.y(), r.width(), r.height());
        wl_surface_commit(surface);
        // `b` is not shown: it misses the buffer shown there.
        b.stale += r;
        return true;
    }

    // `b` takes what it missed of the buffer shown, but for `anew`, which is drawn afresh.
    void catchUp(Buffer& b, const QRegion& anew = {}) {
        if (!shown || &b == shown) {
            b.stale = QRegion();
            b.slide = 0;
            return;
        }
        if (b.slide > 0) {
            // The moves it missed: slid the same way, or from the top again with all of it.
            if (grow(b) && b.offset + b.slide + height <= b.poolRows) {
                b.offset += b.slide;
            } else {
                b.offset = 0;
                b.stale = bounds();
            }
            b.slide = 0;
            place(b);
        }
        for (const QRect& r : b.stale - anew) {
            const QRect c = r.intersected(bounds());
            const std::size_t left = static_cast<std::size_t>(c.left()) * 4;
            for (int y = c.top(); y <= c.bottom(); ++y)
                std::memcpy(row(b, b.offset + y) + left, row(*shown, shown->offset + y) + left,
                            static_cast<std::size_t>(c.width()) * 4);
        }
        b.stale = QRegion();
    }
};

std::unique_ptr<WaylandWindowPixels> WaylandWindowPixels::open(bool scrolls) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return nullptr;
    auto state = std::make_unique<State>();
    state->scrolls = scrolls;
    state->display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!state->display) return nullptr;
    state->compositor = static_cast<wl_compositor*>(native->nativeResourceForIntegration("compositor"));
    state->queue = wl_display_create_queue(state->display);
    if (state->compositor) {
        // Surfaces of our own have their events on our queue, not on Qt's.
        state->ownCompositor = static_cast<wl_compositor*>(wl_proxy_create_wrapper(state->compositor));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state->ownCompositor), state->queue);
    }
    state->wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(state->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state->wrapped), state->queue);
    state->registry = wl_display_get_registry(state->wrapped);
    static const wl_registry_listener globals = {
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            auto* s = static_cast<State*>(data);
            if (!s->shm && std::string_view(interface) == wl_shm_interface.name)
                s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            if (!s->subcompositor && std::string_view(interface) == wl_subcompositor_interface.name)
                s->subcompositor = static_cast<wl_subcompositor*>(
                    wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(state->registry, &globals, state.get());
    // Once, when the view is made: the compositor's globals.
    if (wl_display_roundtrip_queue(state->display, state->queue) < 0 || !state->shm) {
        debugLog("The compositor shares no memory with us: the show draws through Qt");
        return nullptr;
    }
    return std::unique_ptr<WaylandWindowPixels>(new WaylandWindowPixels(std::move(state)));
}

WaylandWindowPixels::WaylandWindowPixels(std::unique_ptr<State> state) : s_(std::move(state)) {}

WaylandWindowPixels::~WaylandWindowPixels() = default;

bool WaylandWindowPixels::moved() const {
    return s_->moved;
}

QImage* WaylandWindowPixels::begin(QWindow* window, int width, int height, const PixelMove& move) {
    s_->moved = false;
    const QRegion anew = move.rows != 0 ? QRegion() : std::exchange(s_->anew, QRegion());
    if (!window || width < 1 || height < 1) return nullptr;
    // A compositor scale of its own wants buffers of another size than the device pixels Qt
    // counts; Qt's backing store knows it.
    if (!window->handle() || window->handle()->devicePixelRatio() != 1) return nullptr;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (!surface) return nullptr;
    if (surface != s_->surface || width != s_->width || height != s_->height) {
        s_->drop();
        s_->window = window;
        s_->surface = surface;
        s_->width = width;
        s_->height = height;
        if (s_->compositor) {
            // The pointer goes through to the show window under it.
            wl_region* none = wl_compositor_create_region(s_->compositor);
            wl_surface_set_input_region(surface, none);
            wl_region_destroy(none);
        }
    }
    State::Buffer* b = s_->pick();
    if (!b) return nullptr;
    s_->catchUp(*b, anew);
    s_->pasted = QRect();
    if (s_->blink && s_->blink->above) {
        // What shows there is the blink's picture.
        const QRect& r = s_->blink->rect;
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(b->image.scanLine(r.top() + y) + static_cast<std::size_t>(r.left()) * 4,
                        s_->blink->image.constScanLine(y), static_cast<std::size_t>(r.width()) * 4);
        s_->pasted = r;
        for (auto& other : s_->buffers)
            if (other.get() != b) other->stale += r;
    }
    s_->moved = s_->shift(*b, move);
    s_->drawing = b;
    return &b->image;
}

void WaylandWindowPixels::drawsAnew(const QRegion& area) {
    s_->anew = area;
}

void WaylandWindowPixels::put(const QRegion& drawn) {
    State::Buffer* b = s_->drawing;
    if (!b || !s_->surface) return;
    s_->drawing = nullptr;
    const QRegion changed = drawn.intersected(s_->bounds());
    // What is drawn beside the picture is its black bars as a rule (a repaint's margin): only
    // what is not black there ends the bars' blackness.
    if (!s_->blackBeside.isEmpty()) {
        const QRegion beside = changed - s_->blackBeside;
        if (!beside.isEmpty() && !s_->allBlack(*b, beside)) s_->blackBeside = QRect();
    }
    if (s_->flip(*b, changed)) {
        wl_display_flush(s_->display);
        return;
    }
    // One small rectangle that takes back what it showed before last time is a blink.
    const QRect one = changed.rectCount() == 1 ? changed.boundingRect() : QRect();
    const bool small = !one.isEmpty() && one.width() * one.height() <= 128 * 128;
    if (small && s_->shown && !s_->moved && one == s_->lastRect && s_->lastWas.size() == one.size() &&
        s_->same(*b, s_->lastWas, one)) {
        s_->blink = s_->makeBlink(one, s_->part(*s_->shown, one));
    }
    if (small && s_->shown) {
        s_->lastRect = one;
        s_->lastWas = s_->part(*s_->shown, one);
    } else {
        s_->lastRect = QRect();
    }
    if (s_->blink && s_->blink->above) {
        // The buffer put has all of what shows.
        wl_subsurface_place_below(s_->blink->sub, s_->surface);
        s_->blink->above = false;
    }
    for (auto& other : s_->buffers)
        if (other.get() != b) other->stale += changed;
    QRegion damaged = s_->moved ? changed + s_->movedRect : changed;
    damaged += s_->pasted;
    wl_surface_attach(s_->surface, b->buffer, 0, 0);
    // Buffer and surface coordinates are one at scale 1; older surfaces know only the latter.
    const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s_->surface)) >= 4;
    for (const QRect& r : damaged) {
        if (inBuffer)
            wl_surface_damage_buffer(s_->surface, r.x(), r.y(), r.width(), r.height());
        else
            wl_surface_damage(s_->surface, r.x(), r.y(), r.width(), r.height());
    }
    wl_surface_commit(s_->surface);
    b->busy = true;
    s_->shown = b;
    wl_display_flush(s_->display);
}

void WaylandWindowPixels::release() {
    s_->drop();
}
