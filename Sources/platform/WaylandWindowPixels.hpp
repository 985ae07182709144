// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A native child window's pixels put on its Wayland surface straight from shared memory. Qt's
// backing store copies its whole previous buffer into the next one whenever the compositor still
// holds it, and asks for a frame callback at every flush; here each buffer learns the areas it
// missed and takes only those from the one shown, the surface is told only the damaged
// rectangles, and nothing but a change wakes anybody. The compositor's word that it let a buffer
// go is an event on a queue of our own, read only at the next repaint; yet any event wakes Qt's
// event threads and its main thread, so a blink (a small area flipping between two pictures)
// flips a subsurface of ours instead, which brings no event back.
#include <QImage>
#include <QRegion>
#include <memory>

#include "PixelMove.hpp"

class QWindow;

class WaylandWindowPixels {
  public:
    // Null when this is not a Wayland desktop or the compositor offers no shared memory. Pixels
    // that `scrolls` (see begin's move) get room for that in their buffers' memory at once.
    static std::unique_ptr<WaylandWindowPixels> open(bool scrolls = false);
    ~WaylandWindowPixels();
    WaylandWindowPixels(const WaylandWindowPixels&) = delete;
    WaylandWindowPixels& operator=(const WaylandWindowPixels&) = delete;

    // The pixels of `window`'s surface, `width` x `height` device pixels, to draw into; they
    // hold what was put last while the size stays. Null when they cannot be had (no surface, a
    // compositor scale of its own): the caller draws some other way from then on.
    // With a `move`, the pixels shown move first (see moved): the buffer slides down a pool of
    // its own by the rows moved, so that only the rows beside the moved part are copied.
    QImage* begin(QWindow* window, int width, int height, const PixelMove& move = {});
    // The next begin need not bring `area` up to date from the buffer shown: the caller draws
    // every pixel of it afresh and puts it. Not with a move.
    void drawsAnew(const QRegion& area);
    // Whether the last begin made its move: the moved part is then put as well.
    bool moved() const;
    // Puts `drawn` of the pixels on the surface, and the part the last begin moved.
    void put(const QRegion& drawn);
    // Lets the buffers go; the next begin makes them again.
    void release();

  private:
    struct State;
    explicit WaylandWindowPixels(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};
