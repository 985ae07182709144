// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The plain value records of the desktop: windows with their icon items, the actions icons and
// menu entries carry, start-menu entries, open menus and dialogs, with the grid and row
// geometry that the pointer, the ghost and the renderer share.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VornFilesystem.hpp"
#include "W95Graphics.hpp"

struct W95WinKind {
    enum class Kind { folder, myComputer, controlPanel, printers, recycleBin };
    Kind kind = Kind::myComputer;
    std::string path; // folder only

    static W95WinKind folder(std::string path) { return {Kind::folder, std::move(path)}; }
    static W95WinKind of(Kind k) { return {k, {}}; }
    bool operator==(const W95WinKind& o) const {
        return kind == o.kind && (kind != Kind::folder || path == o.path);
    }
};

struct W95Action {
    enum class Kind {
        openWindow,
        program,
        document,
        cannotFind,
        none,
        floppy,
        network,
        dosPrompt,
        run,
        shutDown,
        newHardware
    };
    Kind kind = Kind::none;
    W95WinKind window; // openWindow
    std::string name;  // program, document: the full file name
    std::string title; // cannotFind
    std::string path;  // cannotFind

    static W95Action open(W95WinKind k) { return {Kind::openWindow, std::move(k), {}, {}, {}}; }
    static W95Action program(std::string n) { return {Kind::program, {}, std::move(n), {}, {}}; }
    static W95Action document(std::string n) { return {Kind::document, {}, std::move(n), {}, {}}; }
    static W95Action cannotFind(std::string t, std::string p) {
        return {Kind::cannotFind, {}, {}, std::move(t), std::move(p)};
    }
    static W95Action of(Kind k) { return {k, {}, {}, {}, {}}; }
    bool operator==(const W95Action&) const = default;
};

struct W95Item {
    std::string label;
    std::string icon;
    W95Action action;
};

struct W95Point {
    int x = 0, y = 0;
    bool operator==(const W95Point&) const = default;
};

struct W95Window {
    int id = 0;
    W95WinKind kind;
    std::string title;
    std::string icon16;
    W95Rect frame;
    std::optional<W95Rect> restore;
    bool minimized = false;
    std::optional<std::string> selected;
    int scroll = 0;
    std::vector<W95Item> items;
    std::string status;

    int columns() const { return frame.w - 32 < 75 ? 1 : (frame.w - 32) / 75; }
    int rows() const { return (static_cast<int>(items.size()) + columns() - 1) / columns(); }
    int visibleRows() const { return frame.h - 73 < 62 ? 1 : (frame.h - 73) / 62; }
    bool hasScroll() const { return visibleRows() < rows(); }
    int maxScroll() const { return std::max(rows() - visibleRows(), 0); }
    // Top-left of item i's 75 by 62 cell; none while it is scrolled out of view.
    std::optional<W95Point> itemOrigin(int i) const;
    // The first item whose icon or label box holds the point.
    std::optional<int> item(int x, int y) const;
};

struct W95MenuItem {
    std::string label;
    std::string icon;
    std::optional<std::vector<W95MenuItem>> sub;
    W95Action action;
    bool disabled = false;
    bool separator = false;
};

struct W95OpenMenu {
    std::vector<W95MenuItem> items;
    W95Rect rect;
    bool large = false;
    std::optional<int> hover;

    W95Rect itemRect(int i) const;
    std::optional<int> index(int x, int y) const;
};

enum class W95DialogAction { close, retryFloppy, insertDisk };

struct W95Dialog {
    enum class Kind { message, newHardware, progress, run, shutDown };
    Kind kind = Kind::message;
    // message
    std::string title;
    std::string icon;
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
    int defaultButton = 0;
    std::vector<W95DialogAction> actions;
    // newHardware, shutDown
    int choice = 0;
    // progress: seconds on the machine's clock
    double started = 0;
    // run
    std::string text;

    // The widest line of a message: its box (80 pixels more) then fits the screen with room.
    static constexpr int kMessageTextWidth = 480;
    static W95Dialog message(std::string title, std::string icon, std::vector<std::string> lines,
                             std::vector<std::string> buttons, std::vector<W95DialogAction> actions,
                             int defaultButton = 0) {
        W95Dialog d;
        d.title = std::move(title);
        d.icon = std::move(icon);
        d.lines = w95FitLines(std::move(lines), kMessageTextWidth);
        d.buttons = std::move(buttons);
        d.actions = std::move(actions);
        d.defaultButton = defaultButton;
        return d;
    }
    static W95Dialog of(Kind k) {
        W95Dialog d;
        d.kind = k;
        return d;
    }
};

// The three desktop icons in their column order.
const std::vector<W95Item>& w95DesktopIcons();
// The hit cell of desktop icon i.
inline W95Rect w95DesktopIconCell(int i) {
    return {8, 6 + 75 * i, 58, 60};
}
// The start menu's tree, a fresh value at every call.
std::vector<W95MenuItem> w95StartItems();
// The display name of a file of drive C: ("Config.sys", "Readme", "Windows").
std::string winName(const VornFile& file);
std::string w95Capitalised(const std::string& name);
