// SPDX-License-Identifier: GPL-2.0-or-later
// What the desktop tests need of the X server beyond xdotool.
//   x11_probe grab-keyboard   holds the keyboard, as a screen locker does, until it is ended;
//                             prints "grabbed" once it holds it
//   x11_probe saver-state     prints the X screen saver's state: on, off or disabled
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <X11/Xlib.h>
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

} // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "grab-keyboard") == 0) return grabKeyboard(display);
    if (argc == 2 && std::strcmp(argv[1], "saver-state") == 0) return saverState(display);
    std::fprintf(stderr, "usage: x11_probe grab-keyboard|saver-state\n");
    return 2;
}
