// SPDX-License-Identifier: GPL-2.0-or-later
// What the desktop does with the mouse: motion, presses, releases and the ghost's takeover.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "GemGeometry.hpp"
#include "GemSession.hpp"
#include "GemTexts.hpp"
#include "GuestContext.hpp"

namespace {

// The longest time between two presses that makes a double click, for speeds 1 to 5.
constexpr std::array<double, 5> kDoubleClickSeconds = {0.6, 0.5, 0.4, 0.3, 0.22};
// Presses stamped 0.4 s apart can differ from 0.4 in the last bits of a double.
constexpr double kTimeSlack = 1e-9;

// The bounds come as both x values, then both y values, and include the last pixel: {280, 359,
// 286, 307} is 80 pixels wide and 22 high.
struct Region {
    int x0, x1, y0, y1; // inclusive
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

} // namespace

// Keeps the user's events in takeoverEvents and decides whether they end the ghost's run. A button
// event is enough by itself; motion has to add up first.
void GemSession::detectTakeover(const std::vector<DOSMouseEvent>& events) {
    // Events in the first 400 ms after the ghost's start are dropped without being stored or
    // counted.
    if (now() - ghostStarted <= std::chrono::milliseconds(400)) return;
    for (const DOSMouseEvent& event : events) {
        takeoverEvents.push_back(event);
        if (event.kind == DOSMouseEvent::Kind::button)
            takeoverPending = true;
        else
            takeoverMotion += std::fabs(event.dx) + std::fabs(event.dy);
    }
    // The sum is kept between calls, so slow motion counts too: steps of (1, 1) and (1, 2) make 5
    // and pass the limit.
    if (takeoverMotion > 4) takeoverPending = true;
}

// Applies the pointer's new position, whether the user or the ghost moved it. A running drag takes
// the motion for itself; menus react only when there is none. Moving the pointer needs a new
// frame, but only some changes need the scene rebuilt.
void GemSession::pointerMoved() {
    frameDirty = true;
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    if (auto* move = std::get_if<GemDrags::Move>(&drag)) {
        // Only the outline follows the pointer; the window keeps its frame until buttonReleased().
        move->outline = GemGeometry::moveOutline(move->outline, x, y, move->grabX, move->grabY);
    } else if (auto* size = std::get_if<GemDrags::Size>(&drag)) {
        size->outline = GemGeometry::sizeOutline(size->outline, x, y);
    } else if (std::holds_alternative<GemDrags::Button>(drag)) {
        sceneDirty = true;
    } else if (const auto* slider = std::get_if<GemDrags::Slider>(&drag)) {
        // The track runs from x = 288 to 448, so 368 gives 0.5 and anything beyond the ends stays
        // at 0 or 1. dialogPressed() uses the same formula for the first press.
        const double value = std::clamp((x - 288) / 160.0, 0.0, 1.0);
        (slider->which == 0 ? repeatDelay : repeatRate) = value;
        sceneDirty = true;
    } else if (!showLines && !dialog && menuTitlesVisible) {
        // Touching a title opens its menu without a press, and leaving it does not close the menu
        // again; that takes a press.
        if (y <= 18) {
            const auto& layout = gemMenuLayout();
            for (std::size_t i = 0; i < layout.size(); ++i) {
                if (!layout[i].contains(x, y)) continue;
                // Moving about on the title of the open menu changes nothing and so costs no
                // redraw.
                if (menuOpen != static_cast<int>(i)) {
                    menuOpen = static_cast<int>(i);
                    menuHover.reset();
                    sceneDirty = true;
                }
                break;
            }
        }
        if (menuOpen) {
            const std::optional<int> row = menuItemIndex(*menuOpen, x, y);
            if (row != menuHover) {
                menuHover = row;
                sceneDirty = true;
            }
        }
    }
}

// Maps a point to a row of the open menu, or to nothing outside the box and on rows that cannot be
// chosen. With the box at y = 19, rows 20 to 35 give item 0 and 36 gives item 1.
std::optional<int> GemSession::menuItemIndex(int menu, int x, int y) const {
    if (menu < 0 || menu >= static_cast<int>(gemMenus().size())) return std::nullopt;
    const GemRect box = dropdownBox(menu);
    if (x < box.x || x >= box.x + box.w || y < box.y + 1 || y >= box.y + box.h) return std::nullopt;
    const int row = (y - box.y - 1) / 16;
    const int count = static_cast<int>(gemMenus()[static_cast<std::size_t>(menu)].items.size());
    // The lower frame line divides out to one row too many: with 2 items, y = 52 gives 33 - 1 =
    // 32, and 32 / 16 = 2. The count check rejects it.
    if (row < count && menuItemEnabled(menu, row)) return row;
    return std::nullopt;
}

// Handles a press at the pointer's position, with the time in seconds. The first layer that claims
// it ends the handling: text lines, menu, dialog, windows from the top down, then desk icons.
void GemSession::buttonPressed(double time) {
    buttonDown = true;
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    // Speeds 1 to 5 become indexes 0 to 4, so speed 3 allows 0.4 s; the clamp keeps other values
    // inside the table.
    const double threshold = kDoubleClickSeconds[static_cast<std::size_t>(std::clamp(dblClick - 1, 0, 4))];
    const bool doubleClick = time - lastDownTime <= threshold + kTimeSlack && std::abs(x - lastDownX) <= 4 &&
                             std::abs(y - lastDownY) <= 4;
    // After a double click the stored time lies far in the past, so a third quick press starts a
    // new pair and does not count as another double click.
    lastDownTime = doubleClick ? -10.0 : time;
    lastDownX = x;
    lastDownY = y;
    sceneDirty = true;

    if (showLines) {
        showLines.reset();
        return;
    }
    if (menuOpen) {
        // Menu and row are copied and the menu closed before the action runs, so whatever the
        // action sets up is not undone here. A press without a hovered row just closes the menu.
        const int menu = *menuOpen;
        const std::optional<int> row = menuHover;
        menuOpen.reset();
        menuHover.reset();
        if (row) menuAction(menu, *row);
        return;
    }
    if (dialog) {
        // A copy, because a press on the panel's closer resets dialog while dialogPressed() is
        // still using its argument.
        const GemDialog open = *dialog;
        dialogPressed(open, x, y);
        return;
    }
    // The last window in the list is the top one. A press on a lower window only moves it to the
    // end; its buttons and entries respond from the next press on.
    for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
        if (!windows[static_cast<std::size_t>(i)].frame.contains(x, y)) continue;
        if (i == static_cast<int>(windows.size()) - 1) {
            windowPressed(x, y, doubleClick);
        } else {
            GemWindow raised = std::move(windows[static_cast<std::size_t>(i)]);
            windows.erase(windows.begin() + i);
            windows.push_back(std::move(raised));
        }
        return;
    }
    if (!iconsVisible) {
        clearSelection();
        return;
    }
    // These areas match what drawIcon() paints: a picture of 32 by 32 and a label of 72 by 10,
    // with one row between them that belongs to neither.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const GemDeskIcon& icon = icons[i];
        const bool picture = x >= icon.x + 20 && x < icon.x + 52 && y >= icon.y && y < icon.y + 32;
        const bool label = x >= icon.x && x < icon.x + 72 && y >= icon.y + 33 && y < icon.y + 43;
        if (!picture && !label) continue;
        clearSelection();
        icons[i].selected = true;
        if (doubleClick) openDeskIcon(static_cast<int>(i));
        return;
    }
    clearSelection();
}

// Finishes whatever drag the press began: windows take over the outline, and a dialog button acts
// only if the pointer is still on it.
void GemSession::buttonReleased() {
    buttonDown = false;
    if (const auto* move = std::get_if<GemDrags::Move>(&drag)) {
        // The window is looked up by its id, as it may have gone since the press.
        if (GemWindow* w = windowById(move->windowId)) {
            w->frame.x = move->outline.x;
            w->frame.y = move->outline.y;
            w->restore.reset();
        }
        pointer = GemPointer::arrow;
    } else if (const auto* size = std::get_if<GemDrags::Size>(&drag)) {
        if (GemWindow* w = windowById(size->windowId)) {
            w->frame.w = size->outline.w;
            w->frame.h = size->outline.h;
            w->restore.reset();
            // A larger window shows more rows, which can make the old scroll position too high.
            // The pointer difference gives the window's index in the list.
            clampScroll(static_cast<int>(w - windows.data()));
        }
    } else if (const auto* button = std::get_if<GemDrags::Button>(&drag)) {
        // Copied first, because assigning drag destroys the object that button points to.
        const GemButtonRef ref = button->ref;
        drag = GemDrags::None{};
        const std::optional<GemRect> rect = buttonRect(ref);
        if (rect && rect->contains(static_cast<int>(px), static_cast<int>(py))) activate(ref);
    }
    drag = GemDrags::None{};
    sceneDirty = true;
}

// Buttons of the information box and of alerts are only armed here and act on release; the control
// panel's areas act at once.
void GemSession::dialogPressed(const GemDialog& open, int x, int y) {
    switch (open.kind) {
    case GemDialog::Kind::deskInfo:
        if (Region{280, 359, 286, 307}.contains(x, y)) drag = GemDrags::Button{GemButtonRef::deskInfoOK()};
        return;
    case GemDialog::Kind::alert: {
        const std::vector<GemRect> buttons = alertButtons(open.alert);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (!buttons[i].contains(x, y)) continue;
            drag = GemDrags::Button{GemButtonRef::alert(static_cast<int>(i))};
            return;
        }
        return;
    }
    case GemDialog::Kind::controlPanel:
        break;
    }

    struct PanelRegion {
        Region area;
        // A plain function pointer holds only lambdas without captures, so the session is passed
        // in as an argument.
        void (*act)(GemSession&, int x);
    };
    static const PanelRegion regions[] = {
        {{152, 172, 84, 104}, [](GemSession& s, int) { s.dialog.reset(); }},
        {{168, 267, 152, 171},
         [](GemSession& s, int) {
             s.keyClick = !s.keyClick;
             // Tested after the switch, so the sample click is heard when turning it on and not
             // when turning it off.
             if (s.keyClick && s.ctx.playable(SoundEffect::atariKeyClick)) s.ctx.sound().click();
         }},
        {{320, 379, 152, 171},
         [](GemSession& s, int) {
             s.bell = !s.bell;
             if (s.bell && s.ctx.playable(SoundEffect::atariBell)) s.ctx.sound().tone(1400, 120);
         }},
        {{280, 455, 187, 200},
         [](GemSession& s, int x) {
             s.drag = GemDrags::Slider{0};
             // The area reaches 8 pixels left of the track, and the clamp turns a press there into
             // 0. From here on pointerMoved() follows the drag.
             s.repeatDelay = std::clamp((x - 288) / 160.0, 0.0, 1.0);
         }},
        {{280, 455, 213, 226},
         [](GemSession& s, int x) {
             s.drag = GemDrags::Slider{1};
             s.repeatRate = std::clamp((x - 288) / 160.0, 0.0, 1.0);
         }},
        {{280, 307, 240, 263}, [](GemSession& s, int) { s.dblClick = 1; }},
        {{316, 343, 240, 263}, [](GemSession& s, int) { s.dblClick = 2; }},
        {{352, 379, 240, 263}, [](GemSession& s, int) { s.dblClick = 3; }},
        {{388, 415, 240, 263}, [](GemSession& s, int) { s.dblClick = 4; }},
        {{424, 451, 240, 263}, [](GemSession& s, int) { s.dblClick = 5; }},
        {{224, 249, 278, 303}, [](GemSession& s, int) { s.colorSel = 0; }},
        {{256, 281, 278, 303}, [](GemSession& s, int) { s.colorSel = 1; }},
    };
    for (const PanelRegion& region : regions) {
        if (!region.area.contains(x, y)) continue;
        region.act(*this, x);
        sceneDirty = true;
        return;
    }
}

// Sorts a press on the top window by the part it hits. The areas must agree with what drawWindow()
// paints.
void GemSession::windowPressed(int x, int y, bool doubleClick) {
    if (windows.empty()) return;
    const int top = static_cast<int>(windows.size()) - 1;
    GemWindow& w = windows.back();
    const int X = w.frame.x, Y = w.frame.y, W = w.frame.w, H = w.frame.h;
    // R and B lie one past the last pixel: a frame at x = 0 with width 640 has R = 640, and its
    // right-hand buttons cover 621 to 638.
    const int R = X + W, B = Y + H;
    auto scrollBy = [&](int rows) {
        w.scroll += rows;
        clampScroll(top);
    };

    if (Region{X + 1, X + 18, Y + 1, Y + 18}.contains(x, y)) {
        // Only a request is stored; ghostClicks() runs it after the release.
        pending = GemPendings::Parent{w.id};
    } else if (Region{R - 19, R - 2, Y + 1, Y + 18}.contains(x, y)) {
        toggleFull(top);
    } else if (Region{X + 20, R - 21, Y + 1, Y + 18}.contains(x, y)) {
        // The distance from the window's corner is kept, so that the outline stays under the
        // pointer at the spot where it was grabbed.
        drag = GemDrags::Move{w.id, x - X, y - Y, w.frame};
        pointer = GemPointer::hand;
    } else if (Region{R - 19, R - 2, B - 19, B - 2}.contains(x, y)) {
        drag = GemDrags::Size{w.id, w.frame};
    } else if (Region{R - 19, R - 2, Y + 39, Y + 56}.contains(x, y)) {
        scrollBy(-1);
    } else if (Region{R - 19, R - 2, B - 38, B - 21}.contains(x, y)) {
        scrollBy(1);
    } else if (Region{R - 19, R - 2, Y + 58, B - 40}.contains(x, y)) {
        // A press above the thumb goes back one page and one below it goes forward; on the thumb
        // itself nothing happens.
        const GemRect thumb = vSlider(w);
        const int page = GemGeometry::pageRows(w.frame, viewAsText);
        if (y < thumb.y)
            scrollBy(-page);
        else if (y >= thumb.y + thumb.h)
            scrollBy(page);
    } else if (Region{X + 1, R - 21, Y + 39, B - 21}.contains(x, y)) {
        clearSelection();
        const std::optional<EntryHit> hit = entry(x, y, w);
        if (!hit) return;
        // The new selection replaces the old one, so a press leaves just one entry selected. The
        // first press of a double click selects, the second also opens.
        windows.back().selected = {hit->file.fullName()};
        if (doubleClick) openEntry(hit->file, top, hit->rect);
    }
}
