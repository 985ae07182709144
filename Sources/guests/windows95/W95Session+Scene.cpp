// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop drawn from the session: icons, windows back to front, the taskbar, the menus
// and the dialog on top.
#include <cstdio>
#include <ctime>

#include "W95Session.hpp"
#include "W95Texts.hpp"

namespace {

int tw(std::string_view s) {
    return w95TextWidth(s);
}

// Label lines under an icon centred on column cx, with the selection's boxes and dotted ring.
void drawLabel(W95Canvas& c, const std::string& label, int cx, int top, bool selected, std::uint8_t ink) {
    const auto lines = w95Wrap(label, 70);
    int widest = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int box = tw(lines[k]) + 4;
        widest = std::max(widest, box);
        const int bx = cx - box / 2, by = top + 12 * static_cast<int>(k);
        if (selected) c.fill({bx, by, box, 12}, 4);
        c.text(lines[k], bx + 2, by, selected ? 15 : ink);
    }
    if (selected) c.dotted({cx - widest / 2, top, widest, 12 * static_cast<int>(lines.size())}, 11);
}

} // namespace

std::string W95Session::clockText(int hour, int minute) {
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h12, minute, hour < 12 ? "AM" : "PM");
    return buf;
}

void W95Session::renderScene() {
    ++sceneRenders_;
    W95Canvas c;
    c.fill({0, 0, 640, 480}, 6);
    const auto& icons = w95DesktopIcons();
    for (int i = 0; i < static_cast<int>(icons.size()); ++i) {
        const W95Item& icon = icons[static_cast<std::size_t>(i)];
        const bool selected = selectedIcon == icon.label;
        c.blit(W95Art::get(icon.icon), 23, 6 + 75 * i, selected);
        drawLabel(c, icon.label, 39, 41 + 75 * i, selected, 15);
    }
    int active = -1;
    if (!dialog)
        for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i)
            if (!windows[static_cast<std::size_t>(i)].minimized) {
                active = i;
                break;
            }
    for (int i = 0; i < static_cast<int>(windows.size()); ++i)
        if (!windows[static_cast<std::size_t>(i)].minimized)
            drawWindow(c, windows[static_cast<std::size_t>(i)], i == active);
    drawTaskbar(c);
    for (const W95OpenMenu& menu : menus)
        drawMenu(c, menu);
    if (dialog) drawDialog(c, *dialog);
    scene = std::move(c);
}

void W95Session::drawTaskbar(W95Canvas& c) const {
    c.fill({0, 452, 640, 28}, 7);
    c.fill({0, 453, 640, 1}, 15);
    const W95Rect start{2, 456, 54, 22};
    int s = 0;
    if (!menus.empty()) {
        c.pressed(start);
        s = 1;
    } else {
        c.raised(start, true);
    }
    c.blit(W95Art::get("flag16"), 5 + s, 459 + s);
    c.text("Start", 23 + s, 461 + s, 0, true);

    std::optional<int> activeId;
    for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i)
        if (!windows[static_cast<std::size_t>(i)].minimized) {
            activeId = windows[static_cast<std::size_t>(i)].id;
            break;
        }
    const auto tasks = taskWindows();
    const auto rects = taskButtonRects();
    for (std::size_t k = 0; k < tasks.size() && k < rects.size(); ++k) {
        const W95Window& w = tasks[k];
        const W95Rect r = rects[k];
        const bool lit = activeId == w.id && !w.minimized;
        if (lit) {
            c.pressed(r);
            for (int y = r.y + 2; y <= r.y + r.h - 2; ++y)
                for (int x = r.x + ((y & 1) ? 3 : 2); x <= r.x + r.w - 2; x += 2)
                    c.set(x, y, 15);
        } else {
            c.raised(r, true);
        }
        c.blit(W95Art::get(w.icon16), r.x + 4, r.y + 3);
        std::string title = w.title;
        while (w95TextWidth(title, lit) > r.w - 28 && title.size() >= 2)
            title.pop_back();
        c.text(title, r.x + 23, r.y + 5, 0, lit);
    }

    c.thinSunken({573, 456, 65, 22});
    const std::time_t t = ctx.clock().wallTime();
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::string clock = clockText(tm.tm_hour, tm.tm_min);
    c.text(clock, 606 - tw(clock) / 2, 461, 0);
}

void W95Session::drawWindow(W95Canvas& c, const W95Window& win, bool active) const {
    const int x = win.frame.x, y = win.frame.y, w = win.frame.w, h = win.frame.h;
    c.fill(win.frame, 7);
    c.raised(win.frame, false);
    c.frame({x + 2, y + 2, w - 4, h - 4}, 7);
    c.caption({x + 3, y + 3, w - 6, 18}, win.title, win.icon16, active, {"min", "max", "close"});
    int mx = x + 9;
    for (const char* word : W95Texts::menuBar) {
        c.text(word, mx, y + 25, 0);
        mx += tw(word) + 12;
    }
    c.sunken({x + 3, y + 41, w - 6, h - 65}, 15);
    const int cols = win.columns(), visible = win.visibleRows(), total = win.rows();
    if (win.hasScroll())
        c.scrollbar(x + w - 21, y + 43, h - 69, static_cast<double>(visible) / total,
                    static_cast<double>(win.scroll) / std::max(1, total - visible));
    for (int n = 0; n < static_cast<int>(win.items.size()); ++n) {
        const int row = n / cols - win.scroll, col = n % cols;
        if (row < 0 || row >= visible) continue;
        const int cx = x + 8 + 75 * col, cy = y + 47 + 62 * row;
        if (cy + 50 > y + h - 24) continue;
        const W95Item& item = win.items[static_cast<std::size_t>(n)];
        const bool selected = win.selected == item.label;
        c.blit(W95Art::get(item.icon), cx + 21, cy, selected);
        drawLabel(c, item.label, cx + 37, cy + 35, selected, 0);
    }
    c.thinSunken({x + 3, y + h - 22, w - 6, 19});
    c.text(win.status, x + 8, y + h - 18, 0);
}

void W95Session::drawMenu(W95Canvas& c, const W95OpenMenu& menu) const {
    const int x = menu.rect.x, y = menu.rect.y, w = menu.rect.w, h = menu.rect.h;
    c.raised(menu.rect, true);
    if (menu.large) {
        c.fill({x + 3, y + 3, 21, h - 6}, 8);
        const W95Sprite& b = banner();
        c.blit(b, x + 3, y + h - 4 - b.h);
    }
    for (int i = 0; i < static_cast<int>(menu.items.size()); ++i) {
        const W95MenuItem& item = menu.items[static_cast<std::size_t>(i)];
        const W95Rect row = menu.itemRect(i);
        const int ty = row.y;
        if (item.separator) {
            for (int cx = row.x + 1; cx <= row.x + row.w - 2; ++cx) {
                c.set(cx, ty + 3, 8);
                c.set(cx, ty + 4, 15);
            }
            continue;
        }
        const bool lit = menu.hover == i && !item.disabled;
        if (lit) c.fill(row, 4);
        const std::uint8_t ink = lit ? 15 : (item.disabled && !menu.large ? 8 : 0);
        if (menu.large) {
            c.blit(W95Art::get(item.icon), x + 28, ty);
            c.text(item.label, x + 66, ty + 11, ink);
        } else {
            c.blit(W95Art::get(item.icon), x + 6, ty + 2);
            if (item.disabled) c.text(item.label, x + 29, ty + 5, 15);
            c.text(item.label, x + 28, ty + 4, ink);
        }
        if (item.sub)
            c.paint(W95Art::get("glyph_arrow"), x + w - 12, ty + (menu.large ? 12 : 6), lit ? 15 : 0);
    }
}

const W95Sprite& W95Session::banner() {
    static const W95Sprite sprite = [] {
        W95Canvas c;
        c.fill({0, 0, 200, 24}, 8);
        c.text("Windows", 4, 5, 7, true);
        const int a = w95TextWidth("Windows", true);
        c.text("95", a + 7, 1, 15, true, 2);
        const int height = a + 2 * w95TextWidth("95", true) + 11;
        std::vector<std::string> rows;
        for (int k = 0; k < height; ++k) {
            std::string row;
            for (int j = 0; j < 22; ++j) {
                const std::uint8_t v = c.at(height - 1 - k, j);
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", v);
                row += v == 8 ? ".." : pair;
            }
            rows.push_back(std::move(row));
        }
        return W95Sprite::fromRows(std::span<const std::string>(rows));
    }();
    return sprite;
}
