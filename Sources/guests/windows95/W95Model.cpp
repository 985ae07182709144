// SPDX-License-Identifier: GPL-2.0-or-later
#include "W95Model.hpp"

#include <cctype>

// Works out where icons and menu entries lie, which of them a point hits, and how file names are
// displayed. The hit tests walk the same rectangles that itemOrigin and itemRect return, so a
// change of layout there moves the hit areas along with it. columns() is at least 1, so the
// divisions by it cannot fail.
std::optional<W95Point> W95Window::itemOrigin(int i) const {
    const int c = columns();
    const int col = i % c;
    const int row = i / c - scroll;
    if (row < 0 || row >= visibleRows()) return std::nullopt;
    return W95Point{frame.x + 8 + 75 * col, frame.y + 47 + 62 * row};
}

std::optional<int> W95Window::item(int x, int y) const {
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const auto o = itemOrigin(i);
        if (!o) continue;
        if (W95Rect{o->x + 21, o->y, 32, 32}.contains(x, y) ||
            W95Rect{o->x + 2, o->y + 35, 71, 24}.contains(x, y))
            return i;
    }
    return std::nullopt;
}

W95Rect W95OpenMenu::itemRect(int i) const {
    if (!large) return {rect.x + 3, rect.y + 3 + 20 * i, rect.w - 6, 20};
    int rowY = rect.y + 3;
    // Rows differ in height, so those above are added up: after one entry and one separator, a row
    // starts at 3 + 32 + 9 = 44 pixels below the menu's top.
    for (int k = 0; k < i; ++k)
        rowY += items[static_cast<std::size_t>(k)].separator ? 9 : 32;
    return {rect.x + 25, rowY, rect.w - 28, items[static_cast<std::size_t>(i)].separator ? 9 : 32};
}

std::optional<int> W95OpenMenu::index(int x, int y) const {
    if (!rect.contains(x, y)) return std::nullopt;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (itemRect(i).contains(x, y)) return i;
    return std::nullopt;
}

std::string w95Capitalised(const std::string& name) {
    std::string out = name;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

std::string winName(const VornFile& file) {
    const std::string name = w95Capitalised(file.name);
    if (file.isDir || file.ext.empty()) return name;
    // These four extensions are left out, so README.TXT shows as "Readme" while CONFIG.SYS shows
    // as "Config.sys".
    if (file.ext == "EXE" || file.ext == "COM" || file.ext == "BAT" || file.ext == "TXT") return name;
    std::string ext = file.ext;
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + "." + ext;
}
