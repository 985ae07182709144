// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandWindowPixels.hpp"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <cstring>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "DebugLog.hpp"

namespace {

// One buffer shown, one drawn, one the compositor may still hold.
constexpr std::size_t kMostBuffers = 3;

} // namespace

struct WaylandWindowPixels::State {
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* data = MAP_FAILED;
        std::size_t bytes = 0;
        QImage image;
        bool busy = false;
        QRegion stale; // what it misses of the buffer shown last

        ~Buffer() {
            image = QImage();
            if (buffer) wl_buffer_destroy(buffer);
            if (data != MAP_FAILED) munmap(data, bytes);
        }
    };

    wl_display* display = nullptr; // Qt's
    wl_event_queue* queue = nullptr;
    wl_display* wrapped = nullptr; // the display as a proxy on our queue
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr; // Qt's
    QWindow* window = nullptr;
    wl_surface* surface = nullptr; // Qt's, of `window`
    int width = 0, height = 0;
    std::vector<std::unique_ptr<Buffer>> buffers;
    Buffer* shown = nullptr;
    Buffer* drawing = nullptr;
    bool moved = false;

    ~State() {
        drop();
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (wrapped) wl_proxy_wrapper_destroy(wrapped);
        if (queue) wl_event_queue_destroy(queue);
    }

    void drop() {
        // The surface keeps showing its last buffer's contents only while that buffer lives: the
        // view is hidden by then.
        buffers.clear();
        shown = drawing = nullptr;
        surface = nullptr;
        window = nullptr;
        width = height = 0;
        if (display) wl_display_flush(display);
    }

    Buffer* make() {
        const int stride = width * 4;
        auto b = std::make_unique<Buffer>();
        b->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        const int fd = memfd_create("pelmora-show", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
            close(fd);
            return nullptr;
        }
        b->data = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (b->data == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(b->bytes));
        b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        static const wl_buffer_listener released = {
            [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};
        wl_buffer_add_listener(b->buffer, &released, b.get());
        b->image = QImage(static_cast<uchar*>(b->data), width, height, stride, QImage::Format_RGB32);
        // A new buffer misses everything: black at first, then all of what is shown.
        b->image.fill(Qt::black);
        if (shown) b->stale = QRegion(0, 0, width, height);
        buffers.push_back(std::move(b));
        return buffers.back().get();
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

    // `b` takes the pixels of the buffer shown moved as `m` says; what it missed of the moved
    // part is made good by that.
    bool shift(Buffer& b, const PixelMove& m) {
        const QRect into = m.moved();
        if (!shown || m.rows <= 0 || into.isEmpty() || !QRect(0, 0, width, height).contains(m.area))
            return false;
        const std::size_t stride = static_cast<std::size_t>(width) * 4,
                          left = static_cast<std::size_t>(into.left()) * 4;
        const auto bytes = static_cast<std::size_t>(into.width()) * 4;
        auto* to = static_cast<char*>(b.data);
        const auto* from = static_cast<const char*>(shown->data);
        // Top down: in the buffer shown itself a row is read before anything is written over it.
        for (int y = into.top(); y <= into.bottom(); ++y)
            std::memmove(to + static_cast<std::size_t>(y) * stride + left,
                         from + static_cast<std::size_t>(y + m.rows) * stride + left, bytes);
        b.stale -= into;
        return true;
    }

    void catchUp(Buffer& b) {
        if (!shown || &b == shown || b.stale.isEmpty()) {
            b.stale = QRegion();
            return;
        }
        const int stride = width * 4;
        for (const QRect& r : b.stale) {
            const QRect c = r.intersected(QRect(0, 0, width, height));
            for (int y = c.top(); y <= c.bottom(); ++y) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(c.left()) * 4;
                std::memcpy(static_cast<char*>(b.data) + at, static_cast<const char*>(shown->data) + at,
                            static_cast<std::size_t>(c.width()) * 4);
            }
        }
        b.stale = QRegion();
    }
};

std::unique_ptr<WaylandWindowPixels> WaylandWindowPixels::open() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return nullptr;
    auto state = std::make_unique<State>();
    state->display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!state->display) return nullptr;
    state->compositor = static_cast<wl_compositor*>(native->nativeResourceForIntegration("compositor"));
    state->queue = wl_display_create_queue(state->display);
    state->wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(state->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state->wrapped), state->queue);
    state->registry = wl_display_get_registry(state->wrapped);
    static const wl_registry_listener globals = {
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            auto* s = static_cast<State*>(data);
            if (!s->shm && std::string_view(interface) == wl_shm_interface.name)
                s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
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
    s_->moved = s_->shift(*b, move);
    s_->catchUp(*b);
    s_->drawing = b;
    return &b->image;
}

void WaylandWindowPixels::put(const QRegion& region) {
    State::Buffer* b = s_->drawing;
    if (!b || !s_->surface) return;
    s_->drawing = nullptr;
    const QRect bounds(0, 0, s_->width, s_->height);
    const QRegion changed = region.intersected(bounds);
    for (auto& other : s_->buffers)
        if (other.get() != b) other->stale += changed;
    wl_surface_attach(s_->surface, b->buffer, 0, 0);
    // Buffer and surface coordinates are one at scale 1; older surfaces know only the latter.
    const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s_->surface)) >= 4;
    for (const QRect& r : changed) {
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
