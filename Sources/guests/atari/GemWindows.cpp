// SPDX-License-Identifier: GPL-2.0-or-later
// The session's windows: scrolling, entries, the full-size toggle and the growing outline.
#include "GemGeometry.hpp"
#include "GemSession.hpp"

// Keeps the windows' scroll positions and frames in step and drives the growing outline, leaving
// the arithmetic to GemGeometry. Limits, slider and entry positions are worked out from the
// current listing and viewAsText on each call, so they follow a change of either. A change of
// frame needs clampScroll after it, as in toggleFull, because the old scroll may lie beyond the
// new limit.
int GemSession::maxScroll(const GemWindow& window) const {
    return GemGeometry::maxScroll(window.frame, static_cast<int>(listing(window.path).size()), viewAsText);
}

void GemSession::clampScroll(int index) {
    if (index < 0 || index >= static_cast<int>(windows.size())) return;
    GemWindow& w = windows[static_cast<std::size_t>(index)];
    w.scroll =
        GemGeometry::clampScroll(w.scroll, w.frame, static_cast<int>(listing(w.path).size()), viewAsText);
}

void GemSession::resetScrolls() {
    for (GemWindow& w : windows)
        w.scroll = 0;
}

GemRect GemSession::vSlider(const GemWindow& window) const {
    return GemGeometry::vSlider(window.frame, window.scroll, static_cast<int>(listing(window.path).size()),
                                viewAsText);
}

std::optional<GemRect> GemSession::entryRect(const GemWindow& window, int i) const {
    return GemGeometry::entryRect(window.frame, window.scroll, i, viewAsText);
}

std::optional<GemSession::EntryHit> GemSession::entry(int x, int y, const GemWindow& window) const {
    const std::vector<VornFile> list = listing(window.path);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::optional<GemRect> rect = entryRect(window, static_cast<int>(i));
        // The first match in listing order wins; an entry without a rectangle cannot be hit.
        if (rect && GemGeometry::hitsEntry(*rect, x, y, viewAsText)) return EntryHit{list[i], *rect};
    }
    return std::nullopt;
}

void GemSession::toggleFull(int index) {
    if (index < 0 || index >= static_cast<int>(windows.size())) return;
    GemWindow& w = windows[static_cast<std::size_t>(index)];
    // An empty restore means the normal frame is showing. It is saved before being overwritten,
    // and the next toggle puts it back and empties restore.
    if (!w.restore) {
        w.restore = w.frame;
        w.frame = GemGeometry::fullFrame;
    } else {
        w.frame = *w.restore;
        w.restore.reset();
    }
    clampScroll(index);
}

std::optional<GemExit> GemSession::growBox(const GemRect& from, const GemRect& to) {
    // Eight steps with one busy tick each; both ways out clear the outline so none stays behind.
    for (int k = 1; k <= 8; ++k) {
        growOutline = GemGeometry::growStep(from, to, k);
        frameDirty = true;
        if (auto exit = gemMappedExit(tick(GemTickMode::busy))) {
            growOutline.reset();
            return exit;
        }
    }
    growOutline.reset();
    frameDirty = true;
    return std::nullopt;
}

// The pointer leads into windows, so adding or removing windows can invalidate it.
GemWindow* GemSession::windowById(int id) {
    for (GemWindow& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}
