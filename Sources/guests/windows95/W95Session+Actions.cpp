// SPDX-License-Identifier: GPL-2.0-or-later
// What activating an icon or a menu entry does, and the contents of each kind of window.
#include <algorithm>
#include <cctype>

#include "W95Session.hpp"
#include "W95Tables.hpp"
#include "W95Texts.hpp"

namespace {

using A = W95Action::Kind;
using K = W95WinKind::Kind;

// Carries out the action behind an icon or menu entry and fills the windows that open. perform
// turns an action into a window, a dialog or the end of the session, often after a busyWait;
// openWindow sets up a window by its kind and leaves folders to folderWindow, which lists the
// drive. Results go into the shared window list and dialog, with sceneDirty asking for a redraw.
// The cases that finish with exit have no break and rely on it not returning.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

W95Dialog errorMessage(std::string title, std::vector<std::string> lines) {
    return W95Dialog::message(std::move(title), "error", std::move(lines), {"OK"}, {W95DialogAction::close});
}

} // namespace

void W95Session::perform(W95Action action) {
    auto openIndex = [&](const W95WinKind& kind) {
        const auto it =
            std::find_if(windows.begin(), windows.end(), [&](const W95Window& w) { return w.kind == kind; });
        return it == windows.end() ? -1 : static_cast<int>(it - windows.begin());
    };
    switch (action.kind) {
    case A::openWindow: {
        if (const int i = openIndex(action.window); i >= 0) {
            activate(i);
            return;
        }
        busyWait(600, false);
        // The wait runs frames: the same window may have been opened meanwhile.
        if (const int i = openIndex(action.window); i >= 0) {
            activate(i);
            return;
        }
        // Only a newly opened window can crash the session, since one already open has returned
        // above. Under the ghost the chance is not even drawn.
        if (!ghost && ctx.random().uniformInt(0, 11) == 0) exit(W95SessionExit::bluescreen);
        openWindow(action.window);
        sceneDirty = true;
        return;
    }
    case A::program:
        busyWait(700, false);
        // Starting any program ends the session: names beginning with COMMAND, in either case,
        // lead to DOS and the rest to the blue screen.
        exit(upper(action.name).starts_with("COMMAND") ? W95SessionExit::dosPrompt
                                                       : W95SessionExit::bluescreen);
    case A::document:
        dialog = errorMessage("Notepad", W95Texts::cannotFind(W95Texts::notepadPath));
        break;
    case A::cannotFind:
        // The message is set after the wait, so it does not show while the hourglass is still up.
        busyWait(300, false);
        dialog = errorMessage(action.title, W95Texts::cannotFind(action.path));
        break;
    case A::none:
        break;
    case A::floppy:
        busyWait(1500, true);
        // Buttons and actions are matched by position: Retry, at index 0, performs the floppy
        // action again.
        dialog =
            W95Dialog::message(W95Texts::floppyTitle, "error", W95Texts::floppyLines, {"Retry", "Cancel"},
                               {W95DialogAction::retryFloppy, W95DialogAction::close});
        break;
    case A::network:
        busyWait(700, false);
        dialog = errorMessage("Network Neighborhood", W95Texts::networkLines);
        break;
    case A::dosPrompt:
        exit(W95SessionExit::dosPrompt);
    case A::run:
        dialog = W95Dialog::of(W95Dialog::Kind::run);
        break;
    case A::shutDown:
        dialog = W95Dialog::of(W95Dialog::Kind::shutDown);
        break;
    case A::newHardware:
        dialog = W95Dialog::of(W95Dialog::Kind::newHardware);
        break;
    }
    sceneDirty = true;
}

void W95Session::folderWindow(const std::string& path, W95Window& w) const {
    std::vector<VornFile> dirs, files;
    int hidden = 0;
    for (VornFile& f : ctx.drive().getFiles(path)) {
        if (f.name == "." || f.name == "..") continue;
        const std::string full = f.fullName();
        // These two files are only counted, for the status line. The test applies in every folder,
        // but a directory with such a name is still listed.
        if (!f.isDir && (full == "IO.SYS" || full == "MSDOS.SYS")) {
            ++hidden;
            continue;
        }
        (f.isDir ? dirs : files).push_back(std::move(f));
    }
    // Folders and files are sorted apart so that all folders come first.
    std::sort(dirs.begin(), dirs.end(), [](const VornFile& a, const VornFile& b) { return a.name < b.name; });
    std::sort(files.begin(), files.end(),
              [](const VornFile& a, const VornFile& b) { return a.fullName() < b.fullName(); });
    // The root already ends in a backslash: "C:\" stays as it is, while "C:\DOS" gains one before
    // a name is joined to it.
    const std::string base = path.ends_with('\\') ? path : path + "\\";
    for (const VornFile& d : dirs)
        w.items.push_back(
            {w95Capitalised(d.name), "folder", W95Action::open(W95WinKind::folder(base + d.name))});
    for (const VornFile& f : files) {
        // Batch files get the program icon but the document action, so opening one brings up the
        // Notepad message instead of ending the session.
        if (f.ext == "EXE" || f.ext == "COM")
            w.items.push_back({winName(f), "program", W95Action::program(f.fullName())});
        else if (f.ext == "BAT")
            w.items.push_back({winName(f), "program", W95Action::document(f.fullName())});
        else
            w.items.push_back({winName(f), "document", W95Action::document(f.fullName())});
    }
    if (path == "C:\\") {
        w.title = "Ms-dos (C:)";
    } else {
        std::string last;
        // Keeps the last non-empty part of the path, so a trailing backslash does no harm:
        // "C:\DOS\" still gives "DOS".
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t end = std::min(path.find('\\', at), path.size());
            if (end > at) last = path.substr(at, end - at);
            at = end + 1;
        }
        w.title = w95Capitalised(last);
    }
    w.status = std::to_string(w.items.size()) + " object(s)";
    if (hidden > 0) w.status += " (plus " + std::to_string(hidden) + " hidden)";
}

void W95Session::openWindow(const W95WinKind& kind) {
    W95Window w;
    w.kind = kind;
    int width = 420, height = 300;
    switch (kind.kind) {
    case K::myComputer:
        w.title = "My Computer";
        w.icon16 = "myComputer16";
        width = 330, height = 230;
        w.items = w95MyComputerItems();
        break;
    case K::folder:
        w.icon16 = kind.path == "C:\\" ? "hardDrive16" : "folder16";
        folderWindow(kind.path, w);
        break;
    case K::controlPanel:
        w.title = "Control Panel";
        w.icon16 = "program16";
        w.items = w95ControlPanelItems();
        break;
    case K::printers:
        w.title = "Printers";
        w.icon16 = "folder16";
        width = 300, height = 200;
        w.items = w95PrinterItems();
        break;
    case K::recycleBin:
        w.title = "Recycle Bin";
        w.icon16 = "recycleBin16";
        width = 300, height = 200;
        break;
    }
    // folderWindow has already written a status, perhaps with a hidden count, which must not be
    // overwritten.
    if (w.status.empty()) w.status = std::to_string(w.items.size()) + " object(s)";
    const int n = static_cast<int>(windows.size());
    // Each window opens 24 pixels further right and down, held within the screen and above row
    // 452. At 420 by 300, with six windows open, x is 40 + 144 = 184, while y would be 174 and is
    // held at 152.
    w.frame = {std::max(0, std::min(40 + 24 * n, 640 - width)),
               std::max(0, std::min(30 + 24 * n, 452 - height)), width, height};
    w.id = nextId++;
    windows.push_back(std::move(w));
    selectedIcon.reset();
    sceneDirty = true;
}
