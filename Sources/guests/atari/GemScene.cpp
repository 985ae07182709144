// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop scene, rebuilt from the session's state whenever it is marked dirty.
#include <algorithm>

#include "GemArt.hpp"
#include "GemGeometry.hpp"
#include "GemSession.hpp"
#include "GemTexts.hpp"

namespace {

constexpr std::uint8_t kBlack = GemCanvas::black;
constexpr std::uint8_t kWhite = GemCanvas::white;

const GemSprite& spriteOf(GemIconKind kind) {
    switch (kind) {
    case GemIconKind::floppy:
        return gemArtFloppy();
    case GemIconKind::trash:
        return gemArtTrash();
    case GemIconKind::folder:
        return gemArtFolder();
    case GemIconKind::document:
        return gemArtDocument();
    case GemIconKind::program:
        return gemArtProgram();
    }
    // Reached only by a value outside the cases above, which then gets the document picture.
    return gemArtDocument();
}

// Makes a column of exactly the given width: longer text is cut, shorter text is padded, so
// "README" at width 9 gets three blanks.
std::string fitted(const std::string& s, std::size_t width) {
    std::string out = s.substr(0, std::min(s.size(), width));
    out.resize(width, ' ');
    return out;
}

} // namespace

// Paints from back to front, since later parts cover earlier ones: desktop, icons, windows,
// dialog, dropdown. This is the reverse of the order in which buttonPressed() offers a press to
// them.
void GemSession::renderScene() {
    ++sceneRenders_;
    GemCanvas& c = scene;
    c.clear();
    switch (bg) {
    case GemBackground::black:
        c.fill({0, 0, GemCanvas::width, GemCanvas::height}, kBlack);
        break;
    case GemBackground::white:
        break;
    case GemBackground::desktop:
        if (showLines) {
            const std::size_t shown = std::min<std::size_t>(showLines->size(), 24);
            for (std::size_t k = 0; k < shown; ++k)
                c.text((*showLines)[k], 8, 8 + 16 * static_cast<int>(k), kBlack);
            break;
        }
        c.dither({0, 20, 640, 380});
        c.fill({0, 0, 640, 19}, kWhite);
        c.hline(0, 639, 19, kBlack);
        if (menuTitlesVisible) {
            const auto& menus = gemMenus();
            const auto& layout = gemMenuLayout();
            // Titles and layout belong together by index, so both lists must keep the same order
            // and length.
            for (std::size_t i = 0; i < menus.size(); ++i)
                c.text(" " + menus[i].title + " ", layout[i].x, 2, kBlack);
            if (menuOpen && *menuOpen >= 0 && *menuOpen < static_cast<int>(layout.size()))
                c.invert(layout[static_cast<std::size_t>(*menuOpen)]);
        }
        if (iconsVisible)
            for (const GemDeskIcon& icon : icons)
                drawIcon(c, icon.kind, icon.label, icon.letter, icon.x, icon.y, icon.selected);
        // The last window in the list is drawn last and is the only active one.
        for (std::size_t i = 0; i < windows.size(); ++i)
            drawWindow(c, windows[i], i + 1 == windows.size());
        if (dialog) drawDialog(c, *dialog);
        drawDropdown(c);
        break;
    }
    // Drawn over any background, 32 pixels apart from the left edge: three of them stand at x = 0,
    // 32 and 64.
    for (int i = 0; i < bombs; ++i)
        c.blit(gemArtBomb(), 32 * i, 184, false, 2);
    c.resetClip();
}

// Paints an icon in a cell 72 pixels wide, for the desktop and for windows alike. Hit tests and
// the ghost's aim rely on these offsets.
void GemSession::drawIcon(GemCanvas& c, GemIconKind kind, const std::string& label,
                          std::optional<char> letter, int x, int y, bool selected) {
    c.blit(spriteOf(kind), x + 20, y, selected, 1);
    // The cast comes first because char may be signed: a code above 127 would otherwise be
    // negative and pass the test.
    if (letter && static_cast<unsigned char>(*letter) < 128)
        c.glyph(static_cast<std::uint8_t>(*letter), x + 32, y + 14, selected ? kWhite : kBlack);
    c.fill({x, y + 33, 72, 10}, selected ? kBlack : kWhite);
    const int n = static_cast<int>(label.size());
    // Centres the label at 6 pixels a character: 5 characters start at (73 - 30) / 2 = 21. Twelve
    // just fill the cell; longer ones start left of it.
    c.small(label, x + (73 - 6 * n) / 2, y + 35, selected ? kWhite : kBlack);
}

// Builds a line of fixed columns: mark 3, name 9, extension 3, size 8, then date and time. Folders
// leave the size blank so that their dates still line up.
std::string GemSession::textLine(const VornFile& entry) {
    std::string line = entry.isDir ? std::string(" \x04 ") : std::string("   ");
    line += fitted(entry.name, 9);
    line += fitted(entry.ext, 3);
    if (entry.isDir) {
        line += std::string(8, ' ');
    } else {
        const std::string size = std::to_string(entry.size);
        // Sizes are set to the right: 1234 gets four blanks in front. From 8 digits on the number
        // is written whole, without padding.
        line += size.size() <= 7 ? std::string(8 - size.size(), ' ') + size : size;
    }
    line += "  " + entry.date + "  " + entry.time;
    return line;
}

// Paints the frame and its controls first and the entries last. Each clip region is lifted again,
// so that it does not cut off the part drawn next.
void GemSession::drawWindow(GemCanvas& c, const GemWindow& window, bool active) const {
    const int x = window.frame.x, y = window.frame.y, w = window.frame.w, h = window.frame.h;
    const int R = x + w, B = y + h;
    c.resetClip();
    c.fill(window.frame, kWhite);
    c.frame(window.frame, kBlack, 1);

    c.hline(x, R - 1, y + 19, kBlack);
    c.vline(x + 19, y, y + 19, kBlack);
    c.vline(R - 20, y, y + 19, kBlack);
    c.blit(gemArtCloser(), x + 2, y + 2);
    c.blit(gemArtFuller(), R - 18, y + 2);
    if (active) c.dots({x + 20, y + 1, w - 40, 18});

    const std::string title = " " + window.path + "*.* ";
    const int t = 8 * static_cast<int>(title.size());
    // A title too wide for its bar starts at the left edge and is cut on the right by the clip.
    // With w = 320 and 8 characters the offset is (280 - 64) / 2 = 108.
    const int offset = w - 40 - t < -1 ? 0 : (w - 40 - t) / 2;
    c.setClip({x + 20, y + 1, w - 40, 18});
    // Clears a strip behind the title, which would otherwise stand on the dots of an active
    // window.
    c.fill({x + 20 + offset, y + 1, t, 18}, kWhite);
    c.text(title, x + 20 + offset, y + 2, kBlack);
    c.resetClip();

    const std::vector<VornFile> list = listing(window.path);
    long long bytes = 0;
    // Folders count as items in the line below but add no bytes.
    for (const VornFile& f : list)
        if (!f.isDir) bytes += f.size;
    c.setClip({x + 1, y + 20, w - 2, 18});
    c.text("  " + std::to_string(bytes) + " bytes used in " + std::to_string(list.size()) + " items.", x + 1,
           y + 21, kBlack);
    c.resetClip();
    c.hline(x, R - 1, y + 38, kBlack);

    c.vline(R - 20, y + 38, B - 1, kBlack);
    c.hline(R - 20, R - 1, y + 57, kBlack);
    c.blit(gemArtUp(), R - 18, y + 40);
    c.hline(R - 20, R - 1, B - 39, kBlack);
    c.blit(gemArtDown(), R - 18, B - 37);
    // Covers y + 58 to B - 40, the same rows in which windowPressed() scrolls by pages.
    c.dither({R - 19, y + 58, 18, h - 97});
    const GemRect thumb = vSlider(window);
    c.fill(thumb, kWhite);
    // The thumb gets a line above and below only where it does not already touch the end of the
    // track.
    if (thumb.y > y + 58) c.hline(R - 20, R - 1, thumb.y - 1, kBlack);
    if (thumb.y + thumb.h < B - 39) c.hline(R - 20, R - 1, thumb.y + thumb.h, kBlack);

    c.hline(x, R - 1, B - 20, kBlack);
    c.vline(x + 19, B - 20, B - 1, kBlack);
    c.blit(gemArtLeft(), x + 2, B - 18);
    c.vline(R - 39, B - 20, B - 1, kBlack);
    c.blit(gemArtRight(), R - 37, B - 18);
    c.fill({x + 20, B - 19, w - 59, 18}, kWhite);
    c.blit(gemArtSizer(), R - 18, B - 18);

    // Cells that reach past the work area are cut here, so they do not paint over the controls
    // drawn before.
    c.setClip(GemGeometry::workArea(window.frame));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::optional<GemRect> rect = entryRect(window, static_cast<int>(i));
        if (!rect) continue;
        const VornFile& f = list[i];
        // The selection holds names and not positions, so it does not depend on the order of the
        // listing.
        const bool selected = window.selected.count(f.fullName()) > 0;
        if (viewAsText) {
            c.text(textLine(f), x + 5, rect->y, kBlack);
            // Inverting comes after the text, because it turns the pixels already there.
            if (selected) c.invert({x + 1, rect->y, w - 21, 16});
        } else {
            const GemIconKind kind = f.isDir
                                         ? GemIconKind::folder
                                         : (gemIsProgram(f) ? GemIconKind::program : GemIconKind::document);
            drawIcon(c, kind, f.fullName(), std::nullopt, rect->x, rect->y, selected);
        }
    }
    c.resetClip();
}

// Gives the box used both for drawing and for finding the row under the pointer. With a longest
// item of 15 characters the width is 8 * 19 + 2 = 154, and the box moves left if it would pass x =
// 640. An unknown menu gives an empty box.
GemRect GemSession::dropdownBox(int menu) {
    const auto& menus = gemMenus();
    if (menu < 0 || menu >= static_cast<int>(menus.size())) return {};
    const auto& items = menus[static_cast<std::size_t>(menu)].items;
    std::size_t longest = 0;
    for (const std::string& item : items)
        longest = std::max(longest, item.size());
    const int w = 8 * (static_cast<int>(longest) + 4) + 2;
    const int x = std::min(640 - w, gemMenuLayout()[static_cast<std::size_t>(menu)].x);
    return {x, 19, w, 16 * static_cast<int>(items.size()) + 2};
}

void GemSession::drawDropdown(GemCanvas& c) const {
    if (!menuOpen || *menuOpen < 0 || *menuOpen >= static_cast<int>(gemMenus().size())) return;
    const int menu = *menuOpen;
    const GemRect box = dropdownBox(menu);
    c.fill(box, kWhite);
    c.frame(box, kBlack, 1);
    const auto& items = gemMenus()[static_cast<std::size_t>(menu)].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = static_cast<int>(i);
        const int ty = box.y + 1 + 16 * row;
        const GemRect rowRect{box.x + 1, ty, box.w - 2, 16};
        // A lone dash stands for a separator and is widened to fill the row: a box 154 pixels wide
        // takes 152 / 8 = 19 dashes.
        if (items[i] == "-") {
            c.text(std::string(static_cast<std::size_t>(std::max(0, (box.w - 2) / 8)), '-'), box.x + 1, ty,
                   kBlack);
            c.grey(rowRect);
            continue;
        }
        // Marked and unmarked rows both start with two characters, which keeps the captions in
        // line.
        const std::string mark = menuItemChecked(menu, row) ? " \xFB" : "  ";
        c.text(mark + items[i], box.x + 1, ty, kBlack);
        if (!menuItemEnabled(menu, row)) c.grey(rowRect);
        // menuItemIndex() reports only rows that can be chosen, so a greyed row is not inverted by
        // pointing at it.
        if (menuHover == row) c.invert(rowRect);
    }
}
