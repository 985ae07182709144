// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemTexts.hpp"

// Supplies the desktop's fixed wording and the geometry that follows from it. The menu table,
// title rectangles and information lines are built on first use and then shared by reference,
// while each alert is built anew as a value. Separators take up a row of their own, so adding or
// removing one shifts the index of the items below it. In every alert here the actions stand in
// the same order as the buttons, one for each, and both must be changed together.
const std::vector<GemMenu>& gemMenus() {
    static const std::vector<GemMenu> menus = {
        {"Desk", {"Desktop Info...", "-", "Control Panel", "VT52 Emulator"}},
        {"File", {"Open", "Show Info...", "-", "New Folder...", "Close", "Close Window", "-", "Format..."}},
        {"View",
         {"Show as Icons", "Show as Text", "-", "Sort by Name", "Sort by Date", "Sort by Size",
          "Sort by Type"}},
        {"Options",
         {"Install Disk Drive...", "Install Application...", "-", "Set Preferences...", "Save Desktop",
          "Print Screen"}},
    };
    return menus;
}

const std::vector<GemRect>& gemMenuLayout() {
    static const std::vector<GemRect> layout = [] {
        std::vector<GemRect> rects;
        int x = 16;
        for (const GemMenu& m : gemMenus()) {
            // Desk, File and View come out 48 wide at x 16, 64 and 112, and Options 72 wide at
            // 160. Each title starts where the one before ends, so a longer word moves all that
            // follow.
            const int w = (static_cast<int>(m.title.size()) + 2) * 8;
            rects.push_back({x, 0, w, 19});
            x += w;
        }
        return rects;
    }();
    return layout;
}

namespace GemAlerts {
namespace {

using Action = GemAlertAction;

// Builds an alert with a single OK button, which is also the default. Unless an action is given,
// OK carries none.
GemAlert ok(std::vector<std::string> lines, Action::Kind action = Action::Kind::none) {
    return {std::move(lines), {"OK"}, 0, {Action{action, {}}}};
}

} // namespace

GemAlert vt52() {
    return ok({"No terminal device on", "the RS232 port."});
}
GemAlert writeProtect() {
    return ok({"The disk in drive A: is", "write-protected."});
}
// The default is index 1, Cancel, so formatting needs a deliberate choice of OK.
GemAlert format() {
    return {{"Formatting erases all data", "on the disk in drive A:."},
            {"OK", "Cancel"},
            1,
            {Action{Action::Kind::formatConfirm, {}}, Action{}}};
}
GemAlert printer() {
    return ok({"The printer is not", "responding."});
}
// OK carries an action here, unlike in the other one-button alerts: it goes on to open drive B.
GemAlert diskB() {
    return ok({"Please insert disk B", "into drive A."}, Action::Kind::openDriveB);
}
GemAlert trash() {
    return ok({"The TRASH cannot be opened.", "Drag files onto it to", "delete them."});
}
// Only Show carries the file; Print has an empty document and Cancel, the default, no action.
GemAlert document(const VornFile& file) {
    return {{"You can only show or print", "this document."},
            {"Show", "Print", "Cancel"},
            2,
            {Action{Action::Kind::showDocument, file}, Action{Action::Kind::printDocument, {}}, Action{}}};
}
GemAlert windowLimit() {
    return ok({"No more windows.", "Close a window first."});
}
// Starting from a std::string makes the plus signs join text instead of doing arithmetic on
// characters. The byte counts are the same for every letter.
GemAlert driveInfo(char letter) {
    return ok({std::string("Disk drive ") + letter + ":", "Bytes used:    232982", "Bytes free:    116736"});
}
GemAlert trashInfo() {
    return ok({"TRASH", "Files dragged here are", "deleted."});
}
GemAlert folderInfo(const VornFile& folder) {
    return ok({"Folder " + folder.name, "Created:  " + folder.date + "  " + folder.time});
}
GemAlert fileInfo(const VornFile& file) {
    // The labels are padded to ten characters so that the values line up.
    return ok({"File " + file.fullName(), "Size:     " + std::to_string(file.size) + " bytes",
               "Created:  " + file.date + "  " + file.time});
}

} // namespace GemAlerts

const std::vector<std::string>& gemDeskInfoLines() {
    static const std::vector<std::string> lines = {
        "GEM, Graphics Environment Manager",
        "Copyright (C) 1985, Atari Corp.",
        "Digital Research, Inc.",
        "All Rights Reserved.",
    };
    return lines;
}
