// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The values the GEM desktop is made of: exits, frame results, icons, windows, drags, dialogs,
// deferred actions and the ghost's steps.
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "GemCanvas.hpp"
#include "VornFilesystem.hpp"

// How a session ends, and what the shell does next.
enum class GemExit {
    reboot = 0,   // bombs ran to their end: the PC starts again
    quit = 1,     // Escape or Ctrl+C while the user had the desktop: back to the prompt
    takeover = 2, // a key while the ghost drove (the key stays queued)
    stop = 3,     // the machine is stopping
};

enum class GemTickResult { proceed = 0, stop = 1, quit = 2, keyTakeover = 3, mouseTakeover = 4 };

// busy: presses and Enter are ignored and a takeover by the user's mouse is only recorded.
enum class GemTickMode { normal, busy };

enum class GemBackground { black, white, desktop };

// The arrow is drawn from its tip; bee and hand from their centre.
enum class GemPointer { arrow, bee, hand };

enum class GemIconKind { floppy, trash, folder, document, program };

struct GemDeskIcon {
    GemIconKind kind = GemIconKind::floppy;
    std::string label;
    std::optional<char> letter;
    int x = 0, y = 0;
    bool selected = false;
};

struct GemWindow {
    int id = 0;
    std::string path;               // "A:\", "A:\GAMES\"
    GemRect frame;                  // the outer rectangle
    std::optional<GemRect> restore; // present only while at full size
    std::set<std::string> selected; // full names
    int scroll = 0;                 // first visible row
};

// A dialog button that can be held down.
struct GemButtonRef {
    enum class Kind { alert, deskInfoOK };
    Kind kind = Kind::deskInfoOK;
    int index = 0; // alert button
    static GemButtonRef alert(int i) { return {Kind::alert, i}; }
    static GemButtonRef deskInfoOK() { return {Kind::deskInfoOK, 0}; }
    bool operator==(const GemButtonRef&) const = default;
};

namespace GemDrags {
struct None {};
struct Move {
    int windowId = 0;
    int grabX = 0, grabY = 0;
    GemRect outline;
};
struct Size {
    int windowId = 0;
    GemRect outline;
};
struct Button {
    GemButtonRef ref;
};
struct Slider {
    int which = 0; // 0 repeat delay, 1 repeat rate
};
} // namespace GemDrags
using GemDrag =
    std::variant<GemDrags::None, GemDrags::Move, GemDrags::Size, GemDrags::Button, GemDrags::Slider>;

struct GemAlertAction {
    enum class Kind { none, showDocument, openDriveB, formatConfirm, printDocument };
    Kind kind = Kind::none;
    VornFile document; // showDocument
};

struct GemAlert {
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
    int defaultButton = 0;
    std::vector<GemAlertAction> actions;
};

struct GemDialog {
    enum class Kind { alert, deskInfo, controlPanel };
    Kind kind = Kind::alert;
    GemAlert alert; // kind alert
};

namespace GemPendings {
struct OpenDrive {
    char letter = 'A';
    GemRect from;
};
struct OpenFolder {
    int windowId = 0;
    std::string name;
    GemRect from;
};
struct Parent {
    int windowId = 0;
};
struct Launch {
    VornFile file;
    GemRect from;
};
struct SaveDesktop {};
struct Format {};
} // namespace GemPendings
using GemPending = std::variant<GemPendings::OpenDrive, GemPendings::OpenFolder, GemPendings::Parent,
                                GemPendings::Launch, GemPendings::SaveDesktop, GemPendings::Format>;

// Where a ghost's move goes.
struct GemTarget {
    enum class Kind {
        deskIcon,
        menuTitle,
        menuItem,
        dialogButton,
        topEntry,
        controlCloser,
        controlKeyClick,
        topMover,
        topProgram,
        menuCloseSpot
    };
    Kind kind = Kind::menuCloseSpot;
    int index = 0;    // deskIcon
    std::string text; // menuTitle, menuItem (the title), dialogButton, topEntry
    std::string item; // menuItem
    bool operator==(const GemTarget&) const = default;
};

struct GemGhostStep {
    enum class Kind { wait, move, drag, click, doubleClick };
    Kind kind = Kind::wait;
    int ms = 0;         // wait
    GemTarget target;   // move
    int dx = 0, dy = 0; // drag
    bool operator==(const GemGhostStep&) const = default;
};

// 0 to 3 are the exits of the same number.
enum class GemGhostResult { reboot = 0, quit = 1, takeover = 2, stop = 3, next = 4, handOver = 5 };

struct GemPoint {
    int x = 0, y = 0;
    bool operator==(const GemPoint&) const = default;
};
