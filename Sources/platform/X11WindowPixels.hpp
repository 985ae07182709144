// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A window's pixels put on its X window straight from shared memory, over a connection of our
// own. Qt's backing store asks the server for a round trip before each repaint that touches what
// it last put, which wakes two threads for every cursor blink; here the server's word that it has
// read a put comes as an event, read only at the next repaint, so a repaint waits only when the
// server is still reading the last one.
#include <QImage>
#include <QRegion>
#include <memory>

class X11WindowPixels {
  public:
    // Null when this is not an X11 desktop or the server shares no memory with us.
    static std::unique_ptr<X11WindowPixels> open();
    ~X11WindowPixels();
    X11WindowPixels(const X11WindowPixels&) = delete;
    X11WindowPixels& operator=(const X11WindowPixels&) = delete;

    // The pixels of X window `window`, `width` x `height`, to draw into once the server is done
    // with the last put; they keep what was drawn before while the size stays. Null when they
    // cannot be had: the caller draws some other way from then on.
    QImage* begin(unsigned long window, int width, int height);
    // Puts `region` of the pixels on the window.
    void put(const QRegion& region);
    // Lets the shared memory go; the next begin makes it again.
    void release();

  private:
    struct State;
    explicit X11WindowPixels(std::unique_ptr<State> state);
    void waitForPuts();
    std::unique_ptr<State> s_;
};
