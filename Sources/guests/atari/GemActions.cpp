// SPDX-License-Identifier: GPL-2.0-or-later
// Menu items, alert buttons and the desktop's deferred actions.
#include <algorithm>
#include <string_view>

#include "GemGeometry.hpp"
#include "GemSession.hpp"
#include "GemTexts.hpp"
#include "GuestContext.hpp"

namespace {

// Ties the desktop's menu texts, alert buttons and icons to what they do to the session. A menu
// item is found by its text in a fixed table, whose rule says whether it is enabled, whether it is
// checked and what it does. Quick effects change the session at once or open an alert, while those
// that take time are left in pending as a GemPending. runPending plays such an action with its
// pointer, rattle and growing box, and hands back an exit if one of these steps ends the session.
// Opening by selection takes the same route through openDeskIcon and openEntry.
struct MenuRule {
    std::string_view item;
    bool (*enabled)(const GemSession&);
    bool (*checked)(const GemSession&);
    void (*action)(GemSession&);
};

bool always(const GemSession&) {
    return true;
}
bool never(const GemSession&) {
    return false;
}
bool selection(const GemSession& s) {
    return s.hasSelection();
}
bool windowOpen(const GemSession& s) {
    return !s.windows.empty();
}
void nothing(GemSession&) {}

// One instance per order, because the table holds plain function pointers that cannot carry the
// order with them.
template <GemSort Order> bool sortedBy(const GemSession& s) {
    return s.sort == Order;
}
template <GemSort Order> void sortBy(GemSession& s) {
    s.sort = Order;
}

// The items by their text; a text not here (the separator) is never enabled and does nothing.
constexpr MenuRule kMenuRules[] = {
    {"Desktop Info...", always, never,
     [](GemSession& s) {
         s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
     }},
    {"Control Panel", always, never,
     [](GemSession& s) {
         s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
     }},
    {"VT52 Emulator", always, never, [](GemSession& s) { s.openAlert(GemAlerts::vt52()); }},
    {"Open", selection, never, [](GemSession& s) { s.openSelection(); }},
    {"Show Info...", selection, never, [](GemSession& s) { s.showInfo(); }},
    {"New Folder...", windowOpen, never, [](GemSession& s) { s.openAlert(GemAlerts::writeProtect()); }},
    {"Close", windowOpen, never, [](GemSession& s) { s.pending = GemPendings::Parent{s.windows.back().id}; }},
    {"Close Window", windowOpen, never, [](GemSession& s) { s.windows.pop_back(); }},
    {"Format...", always, never, [](GemSession& s) { s.openAlert(GemAlerts::format()); }},
    {"Show as Icons", always, [](const GemSession& s) { return !s.viewAsText; },
     [](GemSession& s) {
         s.viewAsText = false;
         s.resetScrolls();
     }},
    {"Show as Text", always, [](const GemSession& s) { return s.viewAsText; },
     [](GemSession& s) {
         s.viewAsText = true;
         s.resetScrolls();
     }},
    {"Sort by Name", always, sortedBy<GemSort::name>, sortBy<GemSort::name>},
    {"Sort by Date", always, sortedBy<GemSort::date>, sortBy<GemSort::date>},
    {"Sort by Size", always, sortedBy<GemSort::size>, sortBy<GemSort::size>},
    {"Sort by Type", always, sortedBy<GemSort::type>, sortBy<GemSort::type>},
    {"Install Disk Drive...", never, never, nothing},
    {"Install Application...", never, never, nothing},
    {"Set Preferences...", never, never, nothing},
    {"Save Desktop", always, never, [](GemSession& s) { s.pending = GemPendings::SaveDesktop{}; }},
    {"Print Screen", always, never, [](GemSession& s) { s.openAlert(GemAlerts::printer()); }},
};

// Turns a menu and row position into its text and answers the first rule with that text. A
// position out of range or a text without a rule gives null, which the callers take as disabled,
// unchecked and without action.
const MenuRule* ruleFor(int menu, int row) {
    const auto& menus = gemMenus();
    if (menu < 0 || menu >= static_cast<int>(menus.size())) return nullptr;
    const auto& items = menus[static_cast<std::size_t>(menu)].items;
    if (row < 0 || row >= static_cast<int>(items.size())) return nullptr;
    for (const MenuRule& rule : kMenuRules)
        if (rule.item == items[static_cast<std::size_t>(row)]) return &rule;
    return nullptr;
}

// The picture sits 20 pixels in from the icon's left edge: an icon at x 40 has it from x 60 to 92.
// Growing boxes start from this rectangle.
GemRect pictureOf(const GemDeskIcon& icon) {
    return {icon.x + 20, icon.y, 32, 32};
}

} // namespace

bool GemSession::menuItemEnabled(int menu, int row) const {
    const MenuRule* rule = ruleFor(menu, row);
    return rule && rule->enabled(*this);
}

bool GemSession::menuItemChecked(int menu, int row) const {
    const MenuRule* rule = ruleFor(menu, row);
    return rule && rule->checked(*this);
}

// Does not ask whether the item is enabled. Close and Close Window use the last window, so the
// caller must have checked menuItemEnabled first.
void GemSession::menuAction(int menu, int row) {
    if (const MenuRule* rule = ruleFor(menu, row)) rule->action(*this);
}

// The alert is centred in 400 lines, with its buttons 36 above its lower edge. Three lines of text
// give a height of 134, a top of 133 and buttons at 231; one line would give 98, so the minimum of
// 116 applies, with the top at 142 and buttons at 222.
std::vector<GemRect> GemSession::alertButtons(const GemAlert& alert) {
    const int h = std::max(18 * static_cast<int>(alert.lines.size()) + 80, 116);
    const int top = (400 - h) / 2;
    const int buttonTop = top + h - 36;
    std::vector<GemRect> rects(alert.buttons.size());
    int right = 476;
    // Buttons are laid out from the right edge leftwards, 12 apart, yet keep their own index. For
    // "OK" and "Cancel", both 80 wide, Cancel spans 396 to 476 and OK 304 to 384. A text of seven
    // characters is the first to exceed the minimum, with 88.
    for (std::size_t i = alert.buttons.size(); i-- > 0;) {
        const int w = std::max(8 * (static_cast<int>(alert.buttons[i].size()) + 4), 80);
        rects[i] = {right - w, buttonTop, w, 22};
        right -= w + 12;
    }
    return rects;
}

// Answers none when the reference does not fit the dialog now open, so a stale reference finds no
// button.
std::optional<GemRect> GemSession::buttonRect(const GemButtonRef& ref) const {
    if (!dialog) return std::nullopt;
    if (ref.kind == GemButtonRef::Kind::deskInfoOK) {
        if (dialog->kind == GemDialog::Kind::deskInfo) return deskInfoOK;
        return std::nullopt;
    }
    if (dialog->kind != GemDialog::Kind::alert) return std::nullopt;
    const std::vector<GemRect> rects = alertButtons(dialog->alert);
    if (ref.index < 0 || ref.index >= static_cast<int>(rects.size())) return std::nullopt;
    return rects[static_cast<std::size_t>(ref.index)];
}

// Takes the place of whatever dialog is open; there is only one at a time.
void GemSession::openAlert(GemAlert alert) {
    dialog = GemDialog{GemDialog::Kind::alert, std::move(alert)};
    sceneDirty = true;
}

// Any button closes the dialog; only an alert's button can then do something more.
void GemSession::activate(const GemButtonRef& ref) {
    sceneDirty = true;
    if (ref.kind == GemButtonRef::Kind::deskInfoOK || !dialog || dialog->kind != GemDialog::Kind::alert) {
        dialog.reset();
        return;
    }
    // The alert is moved out before the dialog is reset, since the action is read from it
    // afterwards and may itself open a new alert.
    const GemAlert alert = std::move(dialog->alert);
    dialog.reset();
    // A button without an action of its own just closes the alert.
    if (ref.index < 0 || ref.index >= static_cast<int>(alert.actions.size())) return;
    const GemAlertAction& action = alert.actions[static_cast<std::size_t>(ref.index)];
    switch (action.kind) {
    case GemAlertAction::Kind::none:
        break;
    case GemAlertAction::Kind::openDriveB:
        // The box grows from the second desktop icon, or from an empty rectangle if there is none.
        pending = GemPendings::OpenDrive{'B', icons.size() > 1 ? pictureOf(icons[1]) : GemRect{}};
        break;
    case GemAlertAction::Kind::formatConfirm:
        pending = GemPendings::Format{};
        break;
    case GemAlertAction::Kind::printDocument:
        openAlert(GemAlerts::printer());
        break;
    case GemAlertAction::Kind::showDocument:
        showLines = gemDocumentLines(action.document, ctx.random());
        break;
    }
}

// None means the desktop carries on; a value is the exit the session must take. The waits in
// between can bring such an exit, so each is passed up at once and the rest of the action is
// dropped.
std::optional<GemExit> GemSession::runPending(const GemPending& action) {
    // Whatever happens, the arrow comes back.
    struct ArrowAfter {
        GemSession& s;
        // Runs on each return below, early exits included, so no branch has to reset the pointer
        // itself.
        ~ArrowAfter() {
            s.pointer = GemPointer::arrow;
            s.frameDirty = true;
        }
    } arrowAfter{*this};

    if (const auto* open = std::get_if<GemPendings::OpenDrive>(&action)) {
        // Four windows are the limit, tested before any animation starts.
        if (windows.size() >= 4) {
            openAlert(GemAlerts::windowLimit());
            return std::nullopt;
        }
        pointer = GemPointer::bee;
        if (auto exit = rattle(900, std::nullopt)) return exit;
        // The frame depends on how many windows are already open, so it is taken before the new
        // one is added.
        const GemRect target = GemGeometry::newWindowFrame(static_cast<int>(windows.size()));
        if (auto exit = growBox(open->from, target)) return exit;
        GemWindow w;
        // Deferred actions name a window by this id, because its index and address can change as
        // windows open and close.
        w.id = nextWindowId++;
        w.path = std::string(1, open->letter) + ":\\";
        w.frame = target;
        windows.push_back(std::move(w));
        sceneDirty = true;
        return std::nullopt;
    }
    if (const auto* folder = std::get_if<GemPendings::OpenFolder>(&action)) {
        if (!windowById(folder->windowId)) return std::nullopt;
        pointer = GemPointer::bee;
        if (auto exit = rattle(600, std::nullopt)) return exit;
        // Looked up again after the wait: a pointer into windows must not be kept across it, and
        // the window may be gone.
        if (!windowById(folder->windowId)) return std::nullopt;
        if (auto exit = growBox(folder->from, windowById(folder->windowId)->frame)) return exit;
        if (GemWindow* w = windowById(folder->windowId)) {
            // Paths always end in a backslash: "A:\" with the folder GAMES becomes "A:\GAMES\".
            w->path += folder->name + "\\";
            w->scroll = 0;
            w->selected.clear();
        }
        sceneDirty = true;
        return std::nullopt;
    }
    if (const auto* parent = std::get_if<GemPendings::Parent>(&action)) {
        GemWindow* w = windowById(parent->windowId);
        if (!w) return std::nullopt;
        std::vector<std::string> parts;
        std::string part;
        // The added backslash closes the last part, and empty parts are skipped. "A:\GAMES\" gives
        // "A:" and "GAMES".
        for (char c : w->path + "\\") {
            if (c != '\\') {
                part += c;
            } else if (!part.empty()) {
                parts.push_back(part);
                part.clear();
            }
        }
        sceneDirty = true;
        // At the drive's root there is no parent, so the window closes. The pointer is still good
        // here because windows has not changed since the lookup.
        if (parts.size() <= 1) {
            windows.erase(windows.begin() + (w - windows.data()));
            return std::nullopt;
        }
        pointer = GemPointer::bee;
        if (auto exit = rattle(400, std::nullopt)) return exit;
        // Dropping the last part and joining the rest turns "A:\GAMES\OLD\" into "A:\GAMES\".
        parts.pop_back();
        std::string path;
        for (const std::string& p : parts)
            path += p + "\\";
        if (GemWindow* again = windowById(parent->windowId)) {
            again->path = path;
            again->scroll = 0;
            again->selected.clear();
        }
        sceneDirty = true;
        return std::nullopt;
    }
    if (const auto* launch = std::get_if<GemPendings::Launch>(&action)) {
        pointer = GemPointer::bee;
        if (auto exit = rattle(1200 + ctx.random().uniformInt(0, 600), std::nullopt)) return exit;
        if (auto exit = growBox(launch->from, GemGeometry::fullFrame)) return exit;
        // These two types get a white screen and a short wait first; every launch that is not cut
        // short then ends in bombSequence.
        if (launch->file.ext == "TOS" || launch->file.ext == "TTP") {
            bg = GemBackground::white;
            sceneDirty = true;
            if (auto exit = gemMappedExit(wait(400, GemTickMode::busy))) return exit;
        }
        return bombSequence();
    }
    // Only the pointer and the rattle are played; nothing is written.
    if (std::holds_alternative<GemPendings::SaveDesktop>(action)) {
        pointer = GemPointer::bee;
        return rattle(800, std::nullopt);
    }
    // The attempt ends in the write-protect alert, so no listing or window changes.
    if (std::holds_alternative<GemPendings::Format>(action)) {
        pointer = GemPointer::bee;
        if (auto exit = rattle(700, std::nullopt)) return exit;
        openAlert(GemAlerts::writeProtect());
    }
    return std::nullopt;
}

// The letter is optional, and an icon without one is the trash. Drive A opens through pending,
// drive B brings an alert first, and other letters do nothing.
void GemSession::openDeskIcon(int index) {
    if (index < 0 || index >= static_cast<int>(icons.size())) return;
    const GemDeskIcon& icon = icons[static_cast<std::size_t>(index)];
    if (icon.letter == 'A') {
        pending = GemPendings::OpenDrive{'A', pictureOf(icon)};
    } else if (icon.letter == 'B') {
        openAlert(GemAlerts::diskB());
    } else if (!icon.letter) {
        openAlert(GemAlerts::trash());
    }
}

// The window is an index here and matters only for a folder, where it is turned into the id that
// OpenFolder keeps.
void GemSession::openEntry(const VornFile& file, int window, const GemRect& from) {
    if (file.isDir) {
        if (window < 0 || window >= static_cast<int>(windows.size())) return;
        pending = GemPendings::OpenFolder{windows[static_cast<std::size_t>(window)].id, file.name, from};
    } else if (gemIsProgram(file)) {
        pending = GemPendings::Launch{file, from};
    } else {
        openAlert(GemAlerts::document(file));
    }
}

namespace {

// The first entry of the top window's listing named by its selection.
std::optional<std::pair<VornFile, int>> selectedEntry(const GemSession& s) {
    if (s.windows.empty() || s.windows.back().selected.empty()) return std::nullopt;
    const std::string& name = *s.windows.back().selected.begin();
    // The selection holds full names, so it is matched against the listing; the index found is the
    // entry's place there, which entryRect needs. A name no longer listed gives none.
    const std::vector<VornFile> list = s.listing(s.windows.back().path);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].fullName() == name) return std::make_pair(list[i], static_cast<int>(i));
    return std::nullopt;
}

} // namespace

void GemSession::openSelection() {
    // A selected desktop icon comes before any selection in the top window, and only the first one
    // is opened.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        if (!icons[i].selected) continue;
        openDeskIcon(static_cast<int>(i));
        return;
    }
    const auto found = selectedEntry(*this);
    if (!found) return;
    const GemWindow& top = windows.back();
    // An entry without a rectangle lets the box grow from the window's whole work area instead.
    const GemRect from = entryRect(top, found->second).value_or(GemGeometry::workArea(top.frame));
    openEntry(found->first, static_cast<int>(windows.size()) - 1, from);
}

// Looks for its subject in the same order as openSelection, so both menu items act on the same
// thing.
void GemSession::showInfo() {
    for (const GemDeskIcon& icon : icons) {
        if (!icon.selected) continue;
        openAlert(icon.letter ? GemAlerts::driveInfo(*icon.letter) : GemAlerts::trashInfo());
        return;
    }
    const auto found = selectedEntry(*this);
    if (!found) return;
    openAlert(found->first.isDir ? GemAlerts::folderInfo(found->first) : GemAlerts::fileInfo(found->first));
}

// Clears every window, not just the top one that hasSelection looks at.
void GemSession::clearSelection() {
    for (GemDeskIcon& icon : icons)
        icon.selected = false;
    for (GemWindow& w : windows)
        w.selected.clear();
}

// Selections in lower windows do not count, which matches what openSelection and showInfo can
// reach.
bool GemSession::hasSelection() const {
    if (std::any_of(icons.begin(), icons.end(), [](const GemDeskIcon& i) { return i.selected; })) return true;
    return !windows.empty() && !windows.back().selected.empty();
}
