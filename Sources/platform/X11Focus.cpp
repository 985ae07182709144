// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11Focus.hpp"

#include <QGuiApplication>

#include <X11/Xlib.h>

// Sends the request over Qt's own connection; CurrentTime stands for the server's present time,
// and true means the request was sent, not granted.
bool X11Focus::takeInputFocus(std::uintptr_t window) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || window == 0) return false;
    XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
    XFlush(display);
    return true;
}
