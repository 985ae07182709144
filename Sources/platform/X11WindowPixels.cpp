// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11WindowPixels.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "DebugLog.hpp"

namespace {

// Xlib's own handler ends the process on any protocol error: errors on our connections (one per
// view that puts its own pixels) are noted and dropped, those of any other Xlib user go where
// they went before. All on the main thread.
struct OurDisplay {
    Display* display;
    bool* refused;
};
std::vector<OurDisplay> ourDisplays;
XErrorHandler previousHandler = nullptr;
bool handlerSet = false;

int onXError(Display* display, XErrorEvent* error) {
    for (const OurDisplay& ours : ourDisplays)
        if (ours.display == display) {
            *ours.refused = true;
            return 0;
        }
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

struct X11WindowPixels::State {
    Display* display = nullptr;
    bool refused = false; // the server refused a request of ours since this was last cleared
    int completion = 0;   // the event type of a finished put
    int puts = 0;         // puts the server has not yet said it read
    unsigned long window = 0;
    GC gc = nullptr;
    GC moveGc = nullptr;    // with graphics exposures: a move tells what it could not copy
    bool shownOnce = false; // a put of these pixels reached the window
    int moves = 0;          // moves whose exposures the server has not yet told
    QRegion exposed;
    std::function<void(const QRegion&)> onExposed;
    std::unique_ptr<QSocketNotifier> readable; // only while a move waits for its answer
    // A move's answer is read at the next repaint, which comes soon while the screen scrolls;
    // when none comes, this reads it.
    std::unique_ptr<QTimer> answerDue;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    QImage pixels;

    void drop() {
        if (image) {
            XShmDetach(display, &segment);
            XSync(display, False);
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
            shmdt(segment.shmaddr);
            segment = {};
        }
        if (gc) XFreeGC(display, gc);
        if (moveGc) XFreeGC(display, moveGc);
        gc = moveGc = nullptr;
        shownOnce = false;
        moves = 0;
        exposed = QRegion();
        if (readable) readable->setEnabled(false);
        if (answerDue) answerDue->stop();
        window = 0;
        pixels = QImage();
        puts = 0;
    }
};

std::unique_ptr<X11WindowPixels> X11WindowPixels::open() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) {
        debugLog("No shared memory with the X server: the show draws through Qt");
        XCloseDisplay(display);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->display = display;
    state->completion = XShmGetEventBase(display) + ShmCompletion;
    if (!handlerSet) {
        previousHandler = XSetErrorHandler(onXError);
        handlerSet = true;
    }
    ourDisplays.push_back({display, &state->refused});
    return std::unique_ptr<X11WindowPixels>(new X11WindowPixels(std::move(state)));
}

X11WindowPixels::X11WindowPixels(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11WindowPixels::~X11WindowPixels() {
    waitForPuts();
    s_->drop();
    s_->readable.reset();
    s_->answerDue.reset();
    XCloseDisplay(s_->display);
    std::erase_if(ourDisplays, [this](const OurDisplay& ours) { return ours.display == s_->display; });
}

void X11WindowPixels::waitForPuts() {
    // With nothing the server still owes us the connection is not read at all: a call into the
    // kernel for each repaint of a typed key.
    if (s_->puts <= 0 && s_->moves <= 0) return;
    // The finished puts are events waiting on our connection, read only now: nobody was woken by
    // them. Should some be missing still, one round trip brings them (or the errors in their place).
    readEvents();
    if (s_->puts <= 0) return;
    XSync(s_->display, False);
    readEvents();
    s_->puts = 0;
}

void X11WindowPixels::readEvents() {
    // One read of the connection, then only what it brought: every further look would be a call
    // into the kernel of its own.
    for (int n = XEventsQueued(s_->display, QueuedAfterReading); n > 0;
         n = XEventsQueued(s_->display, QueuedAlready)) {
        XEvent event;
        XNextEvent(s_->display, &event);
        if (event.type == s_->completion) {
            --s_->puts;
        } else if (event.type == GraphicsExpose) {
            const XGraphicsExposeEvent& e = event.xgraphicsexpose;
            s_->exposed += QRect(e.x, e.y, e.width, e.height);
            if (e.count == 0) --s_->moves;
        } else if (event.type == NoExpose) {
            --s_->moves;
        }
    }
    if (s_->moves <= 0) {
        s_->moves = 0;
        if (s_->readable) s_->readable->setEnabled(false);
        if (s_->answerDue) s_->answerDue->stop();
    }
    if (!s_->exposed.isEmpty()) {
        const QRegion exposed = std::exchange(s_->exposed, QRegion());
        if (s_->onExposed) s_->onExposed(exposed);
    }
}

void X11WindowPixels::setOnExposed(std::function<void(const QRegion&)> handler) {
    s_->onExposed = std::move(handler);
}

bool X11WindowPixels::move(const PixelMove& m) {
    if (!s_->image || !s_->shownOnce || m.rows <= 0 || m.rows >= m.area.height()) return false;
    const QRect from = m.area.adjusted(0, m.rows, 0, 0);
    XCopyArea(s_->display, s_->window, s_->window, s_->moveGc, from.x(), from.y(),
              static_cast<unsigned>(from.width()), static_cast<unsigned>(from.height()), m.area.x(),
              m.area.y());
    ++s_->moves;
    // The server's answer is read with the next repaint's, without a wakeup of its own; should no
    // repaint come soon, it is read then, and from then on as it comes, so that what the move
    // could not copy is drawn.
    if (!s_->answerDue) {
        s_->answerDue = std::make_unique<QTimer>();
        s_->answerDue->setSingleShot(true);
        s_->answerDue->setInterval(kAnswerDueMilliseconds);
        QObject::connect(s_->answerDue.get(), &QTimer::timeout, [this] {
            readEvents();
            if (s_->moves <= 0) return;
            if (!s_->readable) {
                s_->readable =
                    std::make_unique<QSocketNotifier>(ConnectionNumber(s_->display), QSocketNotifier::Read);
                QObject::connect(s_->readable.get(), &QSocketNotifier::activated, [this] { readEvents(); });
            }
            s_->readable->setEnabled(true);
        });
    }
    if (!s_->answerDue->isActive()) s_->answerDue->start();
    return true;
}

QImage* X11WindowPixels::begin(unsigned long window, int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    waitForPuts();
    if (s_->image && s_->window == window && s_->image->width == width && s_->image->height == height)
        return &s_->pixels;
    s_->drop();
    s_->refused = false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(s_->display, window, &attributes) || s_->refused) return nullptr;
    if (attributes.depth != 24 && attributes.depth != 32) return nullptr;
    XImage* image =
        XShmCreateImage(s_->display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                        nullptr, &s_->segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image || image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        if (image) XDestroyImage(image);
        return nullptr;
    }
    const auto bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    s_->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (s_->segment.shmid < 0) {
        XDestroyImage(image);
        debugLog("Shared memory for the show could not be had: the show draws through Qt");
        return nullptr;
    }
    s_->segment.shmaddr = static_cast<char*>(shmat(s_->segment.shmid, nullptr, 0));
    // Gone with the last user, whatever becomes of us.
    shmctl(s_->segment.shmid, IPC_RMID, nullptr);
    if (s_->segment.shmaddr == reinterpret_cast<char*>(-1)) {
        XDestroyImage(image);
        s_->segment = {};
        return nullptr;
    }
    s_->segment.readOnly = True;
    image->data = s_->segment.shmaddr;
    XShmAttach(s_->display, &s_->segment);
    XSync(s_->display, False);
    if (s_->refused) {
        debugLog("The X server refused the show's shared memory: the show draws through Qt");
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(s_->segment.shmaddr);
        s_->segment = {};
        return nullptr;
    }
    s_->image = image;
    s_->window = window;
    XGCValues values;
    values.graphics_exposures = False;
    s_->gc = XCreateGC(s_->display, window, GCGraphicsExposures, &values);
    values.graphics_exposures = True;
    s_->moveGc = XCreateGC(s_->display, window, GCGraphicsExposures, &values);
    s_->pixels = QImage(reinterpret_cast<uchar*>(image->data), width, height, image->bytes_per_line,
                        QImage::Format_RGB32);
    s_->pixels.fill(Qt::black);
    return &s_->pixels;
}

void X11WindowPixels::put(const QRegion& region) {
    if (!s_->image) return;
    const QRect bounds(0, 0, s_->image->width, s_->image->height);
    for (const QRect& asked : region) {
        const QRect r = asked.intersected(bounds);
        if (r.isEmpty()) continue;
        s_->shownOnce = true;
        // A small area (a typed key's cell, the cursor) goes with the request itself: it is copied
        // as it is sent, so the server owes no word of having read it, and nobody waits for one.
        if (static_cast<long long>(r.width()) * r.height() * 4 <= kSentWithRequest) {
            XPutImage(s_->display, s_->window, s_->gc, s_->image, r.x(), r.y(), r.x(), r.y(),
                      static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
            continue;
        }
        XShmPutImage(s_->display, s_->window, s_->gc, s_->image, r.x(), r.y(), r.x(), r.y(),
                     static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()), True);
        ++s_->puts;
    }
    XFlush(s_->display);
}

void X11WindowPixels::release() {
    waitForPuts();
    s_->drop();
}
