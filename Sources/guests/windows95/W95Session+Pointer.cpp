// SPDX-License-Identifier: GPL-2.0-or-later
// The window manager: what a move, a press and a release do to menus, windows, icons and the
// taskbar. The user's mouse and the ghost both come through here.
#include <algorithm>
#include <cstdlib>

#include "W95Session.hpp"

namespace {
constexpr W95Rect kStartButton{2, 456, 54, 22};
}

// Reacts to the new position: a drag comes first and keeps menus from following the pointer. The
// window itself stays put until buttonUp; only its outline moves here.
void W95Session::pointerMoved() {
    frameDirty = true;
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    if (drag) {
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [&](const W95Window& w) { return w.id == drag->id; });
        if (it == windows.end()) return;
        const int w = it->frame.w, h = it->frame.h;
        // At least 40 pixels of the window stay reachable at either side, and its top stays 20
        // above the taskbar. For a width of 300, x runs from -260 to 600.
        drag->outline = {std::min(std::max(x - drag->gx, 40 - w), 600),
                         std::min(std::max(y - drag->gy, 0), 432), w, h};
        return;
    }
    if (dialogPressed) sceneDirty = true;
    // The deepest menu is asked first, as submenus can lie over their parents. A pointer outside
    // all of them changes nothing, so open submenus stay.
    for (int m = static_cast<int>(menus.size()) - 1; m >= 0; --m) {
        const auto row = menus[static_cast<std::size_t>(m)].index(x, y);
        if (!row) continue;
        W95OpenMenu& menu = menus[static_cast<std::size_t>(m)];
        // Without this, each small move inside a row would close its submenu and build it again.
        if (menu.hover == row) return;
        menu.hover = row;
        menus.resize(static_cast<std::size_t>(m) + 1);
        // A copy, since openSubmenu appends to menus and may move the entries in memory.
        const W95MenuItem item = menus.back().items[static_cast<std::size_t>(*row)];
        if (item.sub && !item.disabled) openSubmenu(*item.sub, menus.back().itemRect(*row));
        sceneDirty = true;
        return;
    }
}

// A press goes to the first taker: dialog, menus, windows, desktop icons, then the taskbar. An
// open dialog takes them all.
void W95Session::buttonDownAt(double t) {
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    buttonDown = true;
    const bool isDouble =
        t - lastDownTime <= 0.5 && std::abs(x - lastDownX) <= 4 && std::abs(y - lastDownY) <= 4;
    // After a double click the time is set far back, so a third press starts afresh: presses at
    // 1.0, 1.2 and 1.4 s count as single, double, single.
    lastDownTime = isDouble ? -10 : t;
    lastDownX = x;
    lastDownY = y;
    sceneDirty = true;

    if (dialog) {
        dialogDown(x, y);
        return;
    }
    if (!menus.empty()) {
        for (int m = static_cast<int>(menus.size()) - 1; m >= 0; --m) {
            const auto row = menus[static_cast<std::size_t>(m)].index(x, y);
            if (!row) continue;
            // Copied because the menus are cleared before the action runs.
            const W95MenuItem item = menus[static_cast<std::size_t>(m)].items[static_cast<std::size_t>(*row)];
            if (item.disabled || item.separator || item.sub) return;
            menus.clear();
            perform(item.action);
            return;
        }
        // A press outside the menus only closes them and is used up, so pressing the Start button
        // again closes its menu instead of opening it anew.
        menus.clear();
        return;
    }
    if (y < 452) {
        for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
            const W95Window& w = windows[static_cast<std::size_t>(i)];
            if (w.minimized || !w.frame.contains(x, y)) continue;
            // activate moves the window to the back of the list, so its returned index must be
            // used from here on, not i.
            windowDown(activate(i), x, y, isDouble);
            return;
        }
        const auto& icons = w95DesktopIcons();
        for (int k = 0; k < static_cast<int>(icons.size()); ++k) {
            if (!w95DesktopIconCell(k).contains(x, y)) continue;
            const W95Item icon = icons[static_cast<std::size_t>(k)];
            selectedIcon = icon.label;
            if (isDouble) perform(icon.action);
            return;
        }
        selectedIcon.reset();
        return;
    }
    if (kStartButton.contains(x, y)) {
        openStartMenu();
        return;
    }
    const auto rects = taskButtonRects();
    const auto tasks = taskWindows();
    for (std::size_t b = 0; b < rects.size() && b < tasks.size(); ++b) {
        if (!rects[b].contains(x, y)) continue;
        // The task list holds copies in another order, so the real window is found again by its
        // id.
        const int id = tasks[b].id;
        const auto it =
            std::find_if(windows.begin(), windows.end(), [&](const W95Window& w) { return w.id == id; });
        if (it == windows.end()) return;
        const int k = static_cast<int>(it - windows.begin());
        int topVisible = -1;
        for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i)
            if (!windows[static_cast<std::size_t>(i)].minimized) {
                topVisible = i;
                break;
            }
        // The button of the front window minimizes it; other buttons bring their window to the
        // front, restored if it was minimized.
        if (k == topVisible)
            windows[static_cast<std::size_t>(k)].minimized = true;
        else
            activate(k);
        return;
    }
}

void W95Session::buttonUp() {
    buttonDown = false;
    if (drag) {
        // Looked up by id, because positions in the list can change while the drag lasts.
        const int id = drag->id;
        const W95Rect outline = drag->outline;
        drag.reset();
        for (W95Window& w : windows)
            if (w.id == id) {
                w.frame.x = outline.x;
                w.frame.y = outline.y;
                w.restore.reset();
            }
    }
    if (dialogPressed) {
        const int i = *dialogPressed;
        // Cleared before the button acts, since its action can run frames of its own. The index is
        // checked again in case the dialog has changed, and a release away from the button cancels
        // the press.
        dialogPressed.reset();
        const auto rects = dialogButtonRects();
        if (i >= 0 && i < static_cast<int>(rects.size()) &&
            rects[static_cast<std::size_t>(i)].contains(static_cast<int>(px), static_cast<int>(py)))
            dialogButton(i);
    }
    sceneDirty = true;
}

// Expects the index of the window just activated. The small buttons are tested before the caption,
// whose strip includes them. With a right edge at 400, close covers x 379 to 394, maximize 361 to
// 376 and minimize 345 to 360.
void W95Session::windowDown(int i, int x, int y, bool isDouble) {
    W95Window& w = windows[static_cast<std::size_t>(i)];
    const int wx = w.frame.x, wy = w.frame.y, h = w.frame.h, right = wx + w.frame.w;
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    const bool captionRow = in(y, wy + 5, wy + 18);
    if (in(x, right - 21, right - 6) && captionRow) {
        windows.erase(windows.begin() + i);
    } else if (in(x, right - 39, right - 24) && captionRow) {
        toggleMax(i);
    } else if (in(x, right - 55, right - 40) && captionRow) {
        w.minimized = true;
    } else if (in(x, wx + 3, right - 4) && in(y, wy + 3, wy + 20)) {
        if (isDouble)
            toggleMax(i);
        else
            drag = Drag{w.id, x - wx, y - wy, w.frame};
    } else if (w.hasScroll() && in(x, right - 21, right - 6) && in(y, wy + 43, wy + h - 27)) {
        // The largest scroll that still fills the view. The end arrows move one row; between them,
        // a press above or below the middle moves a whole page.
        const int top = w.rows() - w.visibleRows();
        if (y < wy + 59)
            w.scroll = std::max(w.scroll - 1, 0);
        else if (y < wy + h - 42) {
            if (y < wy + 43 + (h - 69) / 2)
                w.scroll = std::max(w.scroll - w.visibleRows(), 0);
            else
                w.scroll = std::min(w.scroll + w.visibleRows(), top);
        } else {
            w.scroll = std::min(w.scroll + 1, top);
        }
    } else if (in(x, wx + 3, right - 4) && in(y, wy + 41, wy + h - 25)) {
        const auto hit = w.item(x, y);
        if (!hit) {
            w.selected.reset();
            return;
        }
        // A copy, as the action may open or close windows and invalidate w.
        const W95Item item = w.items[static_cast<std::size_t>(*hit)];
        w.selected = item.label;
        if (isDouble) perform(item.action);
    }
}

// Brings a window to the front by moving it to the end of the list; those behind its old place
// shift down by one. With three windows, activate(0) returns 2.
int W95Session::activate(int i) {
    W95Window w = std::move(windows[static_cast<std::size_t>(i)]);
    windows.erase(windows.begin() + i);
    w.minimized = false;
    windows.push_back(std::move(w));
    selectedIcon.reset();
    sceneDirty = true;
    return static_cast<int>(windows.size()) - 1;
}

// The saved frame also marks the window as maximized. The height of 452 leaves the taskbar free.
void W95Session::toggleMax(int i) {
    W95Window& w = windows[static_cast<std::size_t>(i)];
    if (!w.restore) {
        w.restore = w.frame;
        w.frame = {0, 0, 640, 452};
    } else {
        w.frame = *w.restore;
        w.restore.reset();
    }
    // A larger frame shows more rows, so the old scroll could lie beyond the new end.
    w.scroll = std::min(w.scroll, w.maxScroll());
}

void W95Session::openStartMenu() {
    std::vector<W95MenuItem> items = startItems();
    // Grows upwards from y 454: seven items and one separator make 6 + 224 + 9 = 239, so the top
    // is at 215.
    int h = 6;
    for (const W95MenuItem& item : items)
        h += item.separator ? 9 : 32;
    menus.clear();
    menus.push_back({std::move(items), {2, 454 - h, 168, h}, true, std::nullopt});
    sceneDirty = true;
}

// Takes the items by value, because appending to menus may move the parent menu they came from.
void W95Session::openSubmenu(std::vector<W95MenuItem> items, W95Rect r) {
    int widest = -1;
    for (const W95MenuItem& item : items)
        widest = std::max(widest, w95TextWidth(item.label));
    const int w = (items.empty() ? 40 : widest) + 56;
    const int h = 20 * static_cast<int>(items.size()) + 6;
    // Opens to the right of the parent row, or further left if it would cross the edge at 640.
    // Five items are 106 high, so the top is at most 346.
    const int x = std::min(r.x + r.w, 640 - w);
    const int y = std::min(std::max(r.y - 3, 0), 452 - h);
    menus.push_back({std::move(items), {x, y, w, h}, false, std::nullopt});
}

// Sorted by id, so the taskbar buttons keep their places when the stacking order changes.
std::vector<W95Window> W95Session::taskWindows() const {
    std::vector<W95Window> sorted = windows;
    std::sort(sorted.begin(), sorted.end(),
              [](const W95Window& a, const W95Window& b) { return a.id < b.id; });
    return sorted;
}

std::vector<W95Rect> W95Session::taskButtonRects() const {
    const int n = static_cast<int>(windows.size());
    std::vector<W95Rect> rects;
    if (n == 0) return rects;
    // Up to three windows get the full 153 pixels; four get 127 each, with buttons 124 wide at x
    // 60, 187, 314 and 441. Minimized windows count too, and the early return avoids dividing by
    // zero.
    const int b = std::min(508 / n, 153);
    for (int i = 0; i < n; ++i)
        rects.push_back({60 + b * i, 456, b - 3, 22});
    return rects;
}
