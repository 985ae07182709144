// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A window's pixels put on its X window straight from shared memory, over a connection of our
// own. Qt's backing store asks the server for a round trip before each repaint that touches what
// it last put, which wakes two threads for every cursor blink; here the server's word that it has
// read a put comes as an event, read only at the next repaint, so a repaint waits only when the
// server is still reading the last one.
#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>

#include "PixelMove.hpp"

class X11WindowPixels {
  public:
    // How long what a move could not copy may wait for a repaint before it is drawn anyway.
    static constexpr int kAnswerDueMilliseconds = 100;
    // Bytes of an area put up to which its pixels travel in the request rather than through the
    // shared memory.
    static constexpr long long kSentWithRequest = 64 * 1024;

    // Null when this is not an X11 desktop or the server shares no memory with us.
    static std::unique_ptr<X11WindowPixels> open();
    ~X11WindowPixels();
    X11WindowPixels(const X11WindowPixels&) = delete;
    X11WindowPixels& operator=(const X11WindowPixels&) = delete;

    // The pixels of X window `window`, `width` x `height`, to draw into once the server is done
    // with the last put; they keep what was drawn before while the size stays. Null when they
    // cannot be had: the caller draws some other way from then on.
    QImage* begin(unsigned long window, int width, int height);
    // Moves pixels the window shows, on the server, before the next put; false when it has
    // nothing of ours to move (a first put since begin made the pixels anew). What the server
    // could not move, because other windows covered it, comes to the exposed handler.
    bool move(const PixelMove& move);
    void setOnExposed(std::function<void(const QRegion&)> handler);
    // Puts `region` of the pixels on the window.
    void put(const QRegion& region);
    // Lets the shared memory go; the next begin makes it again.
    void release();

  private:
    struct State;
    explicit X11WindowPixels(std::unique_ptr<State> state);
    void waitForPuts();
    // Reads what the server sent: finished puts, and the parts of moves it could not make.
    void readEvents();
    std::unique_ptr<State> s_;
};
