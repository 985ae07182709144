// SPDX-License-Identifier: GPL-2.0-or-later
// What the desktop tests need of the X server beyond xdotool.
//   x11_probe grab-keyboard   holds the keyboard, as a screen locker does, until it is ended;
//                             prints "grabbed" once it holds it
//   x11_probe saver-state     prints the X screen saver's state: on, off or disabled
//   x11_probe cover           a black window over the whole screen, above every other, as a
//                             screen locker puts up, until it is ended; prints "covered" once up
//   x11_probe frames RRGGBB   every 50 ms until it is ended, a line "<ms> <pixels>": how many
//                             pixels of the whole screen have that colour (the desktop's)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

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
    std::printf("%s\n", info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled");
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

int frames(Display* display, const char* colour) {
    const unsigned long wanted = std::strtoul(colour, nullptr, 16);
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start;; next += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_until(next);
        XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return 1;
        long count = 0;
        for (int y = 0; y < height; ++y) {
            if (image->bits_per_pixel == 32) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
                for (int x = 0; x < width; ++x)
                    if ((row[x] & 0xffffff) == wanted) ++count;
            } else {
                for (int x = 0; x < width; ++x)
                    if ((XGetPixel(image, x, y) & 0xffffff) == wanted) ++count;
            }
        }
        XDestroyImage(image);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("%lld %ld\n", static_cast<long long>(ms), count);
        std::fflush(stdout);
        // A frame that took longer than the period is followed at once by the next.
        if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(50)) next = std::chrono::steady_clock::now();
    }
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
    if (argc == 3 && std::strcmp(argv[1], "frames") == 0) return frames(display, argv[2]);
    std::fprintf(stderr, "usage: x11_probe grab-keyboard|saver-state|cover|frames RRGGBB\n");
    return 2;
}
