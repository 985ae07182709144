// SPDX-License-Identifier: GPL-2.0-or-later
// What the desktop tests need of the X server beyond xdotool.
//   x11_probe grab-keyboard   holds the keyboard, as a screen locker does, until it is ended;
//                             prints "grabbed" once it holds it
//   x11_probe saver-state     prints the X screen saver's state: on, off or disabled
//   x11_probe cover           a black window over the whole screen, above every other, as a
//                             screen locker puts up, until it is ended; prints "covered" once up
//   x11_probe unfullscreen WINDOW
//                             asks the window manager to take the window (an id) out of full
//                             screen, as some do by themselves after a change of the screens
//   x11_probe snapshot FILE   keeps the screen as it is now (the desktop) in FILE, for frames
//   x11_probe frames RRGGBB [MONITORS]
//                             every 50 ms until it is ended, a line "<ms> <pixels>": the wall
//                             clock's milliseconds and how many pixels have that colour (the
//                             desktop's; "lit": every pixel that is not black; "desktop:FILE":
//                             every lit pixel as it was in FILE's snapshot), on the monitors
//                             the file MONITORS lists at that moment ("WxH+X+Y" a line) or on the
//                             whole screen
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/scrnsaver.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

int grabKeyboard(Display* display) {
    // The server may refuse while another client (a window manager) holds it: asked again.
    for (int i = 0; XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) != GrabSuccess;
         ++i) {
        if (i == 50) {
            std::fprintf(stderr, "keyboard grab refused\n");
            return 1;
        }
        usleep(100000);
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

int saverState(Display* display) {
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        std::fprintf(stderr, "no screen-saver extension\n");
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) return 1;
    std::printf("%s\n", info->state == ScreenSaverOn    ? "on"
                        : info->state == ScreenSaverOff ? "off"
                                                        : "disabled");
    XFree(info);
    return 0;
}

int cover(Display* display) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                      DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            XSync(display, False);
            std::printf("covered\n");
            std::fflush(stdout);
        }
    }
}

struct Area {
    long x = 0, y = 0, width = 0, height = 0;
};

// "WxH+X+Y" a line; none (or no file): the whole screen.
std::vector<Area> readAreas(const char* file) {
    std::vector<Area> areas;
    if (FILE* f = file ? std::fopen(file, "r") : nullptr) {
        Area a;
        while (std::fscanf(f, "%ldx%ld+%ld+%ld", &a.width, &a.height, &a.x, &a.y) == 4)
            areas.push_back(a);
        std::fclose(f);
    }
    return areas;
}

// The root window's picture through shared memory: a whole screen every 50 ms, where a plain
// XGetImage of two monitors takes longer than that.
class Shot {
  public:
    ~Shot() { drop(); }
    XImage* take(Display* display, Window root, int width, int height) {
        if (!image_ || image_->width != width || image_->height != height) {
            drop();
            display_ = display;
            const int screen = DefaultScreen(display);
            image_ = XShmCreateImage(display, DefaultVisual(display, screen),
                                     static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                     &info_, static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (!image_) return nullptr;
            info_.shmid =
                shmget(IPC_PRIVATE,
                       static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height),
                       IPC_CREAT | 0600);
            info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
            info_.readOnly = False;
            if (!XShmAttach(display, &info_)) return nullptr;
            XSync(display, False);
            shmctl(info_.shmid, IPC_RMID, nullptr); // gone once both ends let go
        }
        return XShmGetImage(display, root, image_, 0, 0, AllPlanes) ? image_ : nullptr;
    }

  private:
    void drop() {
        if (!image_) return;
        XShmDetach(display_, &info_);
        XDestroyImage(image_);
        shmdt(info_.shmaddr);
        image_ = nullptr;
    }
    Display* display_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
};

// A snapshot file: width and height as two 32-bit numbers, then the pixels row by row.
int snapshot(Display* display, const char* file) {
    XWindowAttributes attributes{};
    const Window root = DefaultRootWindow(display);
    if (!XGetWindowAttributes(display, root, &attributes)) return 1;
    Shot shot;
    XImage* image = shot.take(display, root, attributes.width, attributes.height);
    FILE* f = std::fopen(file, "wb");
    if (!image || !f || image->bits_per_pixel != 32) return 1;
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(attributes.width),
                                   static_cast<std::uint32_t>(attributes.height)};
    std::fwrite(size, sizeof size, 1, f);
    for (int y = 0; y < attributes.height; ++y)
        std::fwrite(image->data + y * image->bytes_per_line, 4, static_cast<std::size_t>(attributes.width),
                    f);
    std::fclose(f);
    return 0;
}

int frames(Display* display, const char* colour, const char* monitorsFile) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Shot shot;
    const bool lit = std::strcmp(colour, "lit") == 0;
    std::vector<std::uint32_t> desktop;
    std::uint32_t desktopSize[2] = {0, 0};
    if (std::strncmp(colour, "desktop:", 8) == 0) {
        FILE* f = std::fopen(colour + 8, "rb");
        if (!f || std::fread(desktopSize, sizeof desktopSize, 1, f) != 1) return 1;
        desktop.resize(static_cast<std::size_t>(desktopSize[0]) * desktopSize[1]);
        if (std::fread(desktop.data(), 4, desktop.size(), f) != desktop.size()) return 1;
        std::fclose(f);
    }
    const unsigned long wanted = lit || !desktop.empty() ? 0 : std::strtoul(colour, nullptr, 16);
    const auto counts = [&](unsigned long pixel, long x, long y) {
        pixel &= 0xffffff;
        if (!desktop.empty()) {
            if (x >= static_cast<long>(desktopSize[0]) || y >= static_cast<long>(desktopSize[1]))
                return false;
            const std::uint32_t was =
                desktop[static_cast<std::size_t>(y) * desktopSize[0] + static_cast<std::size_t>(x)] &
                0xffffff;
            return was != 0 && pixel == was;
        }
        return lit ? pixel != 0 : pixel == wanted;
    };
    const Window root = DefaultRootWindow(display);
    for (auto next = std::chrono::steady_clock::now();; next += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_until(next);
        // The screen may have grown or shrunk since the last frame.
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, root, &attributes)) return 1;
        const int width = attributes.width, height = attributes.height;
        std::vector<Area> areas = readAreas(monitorsFile);
        if (areas.empty()) areas.push_back({0, 0, width, height});
        // The screen changing size under the request makes it fail: the next frame is taken.
        XImage* image = shot.take(display, root, width, height);
        if (!image) continue;
        long count = 0;
        for (const Area& a : areas)
            for (long y = std::max(0L, a.y); y < std::min<long>(height, a.y + a.height); ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
                for (long x = std::max(0L, a.x); x < std::min<long>(width, a.x + a.width); ++x) {
                    const unsigned long pixel =
                        image->bits_per_pixel == 32
                            ? row[x]
                            : XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                    if (counts(pixel, x, y)) ++count;
                }
            }
        // The wall clock, so the lines can be laid beside a script's moments.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        std::printf("%lld %ld\n", static_cast<long long>(ms), count);
        std::fflush(stdout);
        // A frame that took longer than the period is followed at once by the next.
        if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(50))
            next = std::chrono::steady_clock::now();
    }
}

int unfullscreen(Display* display, const char* window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(window, nullptr, 0));
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 2; // as a pager would
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "grab-keyboard") == 0) return grabKeyboard(display);
    if (argc == 2 && std::strcmp(argv[1], "saver-state") == 0) return saverState(display);
    if (argc == 2 && std::strcmp(argv[1], "cover") == 0) return cover(display);
    if (argc == 3 && std::strcmp(argv[1], "unfullscreen") == 0) return unfullscreen(display, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "snapshot") == 0) return snapshot(display, argv[2]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "frames") == 0)
        return frames(display, argv[2], argc == 4 ? argv[3] : nullptr);
    std::fprintf(stderr, "usage: x11_probe grab-keyboard|saver-state|cover|unfullscreen WINDOW|snapshot "
                         "FILE|frames RRGGBB [MONITORS]\n");
    return 2;
}
