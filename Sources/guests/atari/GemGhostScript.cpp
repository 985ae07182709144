// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemGhostScript.hpp"

namespace GemGhostSteps {

// The time is in milliseconds; ghostStep() passes it to the session's wait.
GemGhostStep wait(int ms) {
    GemGhostStep s;
    s.kind = GemGhostStep::Kind::wait;
    s.ms = ms;
    return s;
}
// Keeps a description of the target, not a point: the position is worked out when the step runs.
GemGhostStep move(GemTarget target) {
    GemGhostStep s;
    s.kind = GemGhostStep::Kind::move;
    s.target = std::move(target);
    return s;
}
// The distance counts from where the pointer stands when the step runs, so a move to the part to
// be dragged comes before it.
GemGhostStep drag(int dx, int dy) {
    GemGhostStep s;
    s.kind = GemGhostStep::Kind::drag;
    s.dx = dx;
    s.dy = dy;
    return s;
}
// Carries no target; it presses at the pointer's position, as doubleClick() does.
GemGhostStep click() {
    GemGhostStep s;
    s.kind = GemGhostStep::Kind::click;
    return s;
}
GemGhostStep doubleClick() {
    GemGhostStep s;
    s.kind = GemGhostStep::Kind::doubleClick;
    return s;
}

GemTarget deskIcon(int index) {
    GemTarget t;
    t.kind = GemTarget::Kind::deskIcon;
    t.index = index;
    return t;
}
GemTarget menuTitle(const char* title) {
    GemTarget t;
    t.kind = GemTarget::Kind::menuTitle;
    t.text = title;
    return t;
}
// Here text holds the menu's title and item the entry. Both must match the menu tables exactly,
// dots included, or the move is skipped.
GemTarget menuItem(const char* title, const char* item) {
    GemTarget t;
    t.kind = GemTarget::Kind::menuItem;
    t.text = title;
    t.item = item;
    return t;
}
// Takes a string because resumeScript() passes captions read from an alert.
GemTarget dialogButton(const std::string& caption) {
    GemTarget t;
    t.kind = GemTarget::Kind::dialogButton;
    t.text = caption;
    return t;
}
// The name is compared with the entry's full name in the top window.
GemTarget topEntry(const char* name) {
    GemTarget t;
    t.kind = GemTarget::Kind::topEntry;
    t.text = name;
    return t;
}
// For kinds that need neither an index nor a text.
GemTarget plain(GemTarget::Kind kind) {
    GemTarget t;
    t.kind = kind;
    return t;
}

} // namespace GemGhostSteps

using namespace GemGhostSteps;
using K = GemTarget::Kind;

const std::vector<GemGhostStep>& gemGhostOpening() {
    // Built on the first call and shared afterwards. No click stands between a title and its item,
    // because touching a title is enough to open the menu.
    static const std::vector<GemGhostStep> steps = {
        wait(1500), move(deskIcon(0)),
        wait(250),  doubleClick(),
        wait(900),  move(menuTitle("Desk")),
        wait(500),  move(menuItem("Desk", "Desktop Info...")),
        wait(350),  click(),
        wait(3000), move(dialogButton("OK")),
        wait(300),  click(),
        wait(700),  move(menuTitle("Desk")),
        wait(400),  move(menuItem("Desk", "Control Panel")),
        wait(300),  click(),
        wait(1200), move(plain(K::controlKeyClick)),
        wait(300),  click(),
        wait(1500), move(plain(K::controlCloser)),
        wait(300),  click(),
        wait(600),
    };
    return steps;
}

// Ends with the icon view switched on again, so the launch that follows finds the view the opening
// left.
const std::vector<GemGhostStep>& gemGhostTextView() {
    static const std::vector<GemGhostStep> steps = {
        move(menuTitle("View")),
        wait(400),
        move(menuItem("View", "Show as Text")),
        wait(300),
        click(),
        wait(2200),
        move(menuTitle("View")),
        wait(400),
        move(menuItem("View", "Show as Icons")),
        wait(300),
        click(),
        wait(800),
    };
    return steps;
}

// Returned by value, since the distance differs from run to run. The script ends on the double
// click, with no wait after it.
std::vector<GemGhostStep> gemGhostLaunch(int dx, int dy) {
    return {
        move(plain(K::topMover)),   wait(250), drag(dx, dy),  wait(800),
        move(topEntry("GAMES")),    wait(300), doubleClick(), wait(1200),
        move(plain(K::topProgram)), wait(500), doubleClick(),
    };
}
