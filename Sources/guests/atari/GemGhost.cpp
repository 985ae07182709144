// SPDX-License-Identifier: GPL-2.0-or-later
// The ghost: it glides the pointer to targets and clicks through the same handlers as the user.
#include <algorithm>
#include <cmath>

#include "GemGeometry.hpp"
#include "GemGhostScript.hpp"
#include "GemSession.hpp"
#include "GemTexts.hpp"
#include "GuestContext.hpp"

namespace G = GemGhostSteps;

// Builds one playthrough: a copy of the shared opening steps, in half the runs the text-view
// excursion, then the launch. Copying matters because gemGhostOpening() returns a reference to one
// static list that later sessions read again.
std::vector<GemGhostStep> GemSession::fullScript() {
    std::vector<GemGhostStep> steps = gemGhostOpening();
    if (ctx.random().uniformInt(0, 1) == 1) {
        const auto& textView = gemGhostTextView();
        steps.insert(steps.end(), textView.begin(), textView.end());
    }
    // Both ranges include their ends, so the window moves between 80 pixels left and 40 right, and
    // at least 10 pixels down.
    const int dx = ctx.random().uniformInt(-80, 40);
    const int dy = ctx.random().uniformInt(10, 40);
    const std::vector<GemGhostStep> launch = gemGhostLaunch(dx, dy);
    steps.insert(steps.end(), launch.begin(), launch.end());
    return steps;
}

// Plans the steps from the state at the time of the call and changes nothing itself. What covers
// the desktop is cleared first, because buttonPressed() gives a press to text lines, an open menu
// or a dialog before any window or icon sees it.
std::vector<GemGhostStep> GemSession::resumeScript() const {
    std::vector<GemGhostStep> steps = {G::wait(800)};
    // The spot near the lower right corner leaves no menu row hovered, so the click closes the
    // menu without choosing an item.
    if (menuOpen)
        steps.insert(steps.end(),
                     {G::move(G::plain(GemTarget::Kind::menuCloseSpot)), G::click(), G::wait(400)});
    // No move is needed here: buttonPressed() drops the text lines wherever the pointer stands.
    if (showLines) steps.insert(steps.end(), {G::click(), G::wait(400)});
    if (dialog) {
        GemTarget target;
        switch (dialog->kind) {
        case GemDialog::Kind::deskInfo:
            target = G::dialogButton("OK");
            break;
        case GemDialog::Kind::controlPanel:
            target = G::plain(GemTarget::Kind::controlCloser);
            break;
        case GemDialog::Kind::alert: {
            const GemAlert& a = dialog->alert;
            // The default button is an index into the captions; the range check keeps a value
            // outside the list from reading past its end.
            const bool valid = a.defaultButton >= 0 && a.defaultButton < static_cast<int>(a.buttons.size());
            target =
                G::dialogButton(valid ? a.buttons[static_cast<std::size_t>(a.defaultButton)] : std::string());
            break;
        }
        }
        steps.insert(steps.end(), {G::move(target), G::wait(300), G::click(), G::wait(500)});
    }
    // topProgram resolves to nothing without a window, so desk icon 0 is opened first when none is
    // open.
    if (windows.empty())
        steps.insert(steps.end(), {G::move(G::deskIcon(0)), G::wait(250), G::doubleClick(), G::wait(900)});
    steps.insert(steps.end(),
                 {G::move(G::plain(GemTarget::Kind::topProgram)), G::wait(500), G::doubleClick()});
    return steps;
}

// Stops at the first step that yields anything but next and hands that result up, so next from
// here means that the whole script has run.
GemGhostResult GemSession::performScript(const std::vector<GemGhostStep>& steps) {
    for (const GemGhostStep& step : steps) {
        const GemGhostResult result = ghostStep(step);
        if (result != GemGhostResult::next) return result;
    }
    return GemGhostResult::next;
}

// Plays one step through the handlers that serve the user's mouse. An empty gemGhostResultOf()
// means the wait ran its course and the script goes on.
GemGhostResult GemSession::ghostStep(const GemGhostStep& step) {
    switch (step.kind) {
    case GemGhostStep::Kind::wait:
        return gemGhostResultOf(wait(step.ms, GemTickMode::normal)).value_or(GemGhostResult::next);
    case GemGhostStep::Kind::move: {
        // Targets are looked up only now, so they follow windows and menus as they stand at this
        // moment. One that cannot be found skips the move, and the next step starts from where the
        // pointer is.
        const std::optional<GemPoint> point = resolve(step.target);
        if (!point) return GemGhostResult::next;
        return glide(*point);
    }
    case GemGhostStep::Kind::drag: {
        // The press comes before the glide so that the handler starts its drag at the current
        // position; a preceding move has to put the pointer on the part to be dragged.
        buttonPressed(uptime());
        const GemPoint to{static_cast<int>(px) + step.dx, static_cast<int>(py) + step.dy};
        const GemGhostResult result = glide(to, 1200);
        // Released even when the glide ended early, so the button does not stay down after the
        // ghost stops. The check leaves out a second release if the button is already up.
        if (buttonDown) buttonReleased();
        return result;
    }
    case GemGhostStep::Kind::click:
        return ghostClicks(1);
    case GemGhostStep::Kind::doubleClick:
        return ghostClicks(2);
    }
    return GemGhostResult::next;
}

// Clicks where the pointer stands. With 60 ms held and 70 ms between, two presses are nominally
// 130 ms apart, below the 0.22 s limit of the fastest double-click speed in buttonPressed().
GemGhostResult GemSession::ghostClicks(int count) {
    for (int i = 0; i < count; ++i) {
        buttonPressed(uptime());
        // An interrupted click still gets its release, which ends any drag that the press began.
        if (auto early = gemGhostResultOf(wait(60, GemTickMode::normal))) {
            buttonReleased();
            return *early;
        }
        buttonReleased();
        if (i + 1 < count)
            if (auto early = gemGhostResultOf(wait(70, GemTickMode::normal))) return *early;
    }
    // Handlers only note longer work in pending; it runs here, once the button is up. It is moved
    // out and cleared first, so that the same action cannot run twice.
    if (pending) {
        const GemPending action = std::move(*pending);
        pending.reset();
        // The exit is carried over by its numeric value, so the two types must agree on their
        // numbers.
        if (auto exit = runPending(action)) return static_cast<GemGhostResult>(*exit);
    }
    return takeoverPending ? GemGhostResult::handOver : GemGhostResult::next;
}

// Moves the pointer along a quadratic curve from its present place to the target. Without a given
// duration the time grows with the distance: 300 pixels take 1.1 * 300 + 300 = 630 ms, within
// limits of 350 and 1300 ms.
GemGhostResult GemSession::glide(GemPoint to, std::optional<int> durationMs) {
    // Ends off the screen are pulled to its edge, so a drag may ask for more than the 640 by 400
    // pixels allow.
    const double ex = std::clamp(to.x, 0, 639), ey = std::clamp(to.y, 0, 399);
    const double sx = px, sy = py;
    const double d = std::hypot(ex - sx, ey - sy);
    const int ms = durationMs ? *durationMs : static_cast<int>(std::clamp(1.1 * d + 300, 350.0, 1300.0));
    // The floor of 0.05 s keeps the division by seconds below valid even for a guest scale of 0.
    const double seconds = std::max(ms / 1000.0 * ctx.guestScale(), 0.05);

    // The control point is pushed sideways by up to 18 percent of the distance. From (0, 100) to
    // (200, 100) a bow of 20 puts it at (100, 120), and the curve passes 10 pixels beside the
    // straight line.
    const double bow = ctx.random().uniform(-0.18, 0.18) * d;
    double cx = (sx + ex) / 2, cy = (sy + ey) / 2;
    // A glide to the current position has no direction, and dividing by its length would fail.
    if (d > 0) {
        cx += bow * -(ey - sy) / d;
        cy += bow * (ex - sx) / d;
    }
    // On its way from a title to an item of that menu the pointer keeps off the other titles:
    // touching one would open its menu, and the click would choose from the wrong one.
    std::optional<GemRect> openTitle;
    if (menuOpen && dropdownBox(*menuOpen).contains(static_cast<int>(ex), static_cast<int>(ey)))
        openTitle = gemMenuLayout()[static_cast<std::size_t>(*menuOpen)];
    const Time start = now();
    for (;;) {
        // Progress follows the clock and not the number of ticks, so slow ticks make larger steps
        // but not a longer glide.
        const double elapsed = std::chrono::duration<double>(now() - start).count();
        const double u = std::min(elapsed / seconds, 1.0);
        // Eases in and out: the speed is zero at both ends. At u = 0.5 the weights are 0.25, 0.5
        // and 0.25; at u = 1 they are 0, 0 and 1, which lands exactly on the target.
        const double w = (3 - 2 * u) * u * u;
        const double a = (1 - w) * (1 - w), b = 2 * (1 - w) * w, e = w * w;
        px = std::clamp(a * sx + b * cx + e * ex, 0.0, 639.0);
        py = std::clamp(a * sy + b * cy + e * ey, 0.0, 399.0);
        // Rows up to 18 open menus in pointerMoved(); 19 is the first row below them and the top
        // of the dropdown.
        if (openTitle && py < 19 && !openTitle->contains(static_cast<int>(px), static_cast<int>(py))) py = 19;
        pointerMoved();
        if (auto early = gemGhostResultOf(tick(GemTickMode::normal))) return *early;
        // Tested after the tick, so the final position also passes through pointerMoved() and a
        // tick.
        if (u >= 1) return GemGhostResult::next;
    }
}

// Turns a target into a screen point, slightly scattered by random offsets. The result is empty
// when the target does not exist in the present state, such as an item of a menu that is not open.
std::optional<GemPoint> GemSession::resolve(const GemTarget& target) {
    RandomSource& random = ctx.random();
    auto jitter = [&random](int n) { return random.uniformInt(-n, n); };
    const auto& menus = gemMenus();
    auto menuIndex = [&menus](const std::string& title) -> std::optional<int> {
        for (std::size_t i = 0; i < menus.size(); ++i)
            if (menus[i].title == title) return static_cast<int>(i);
        return std::nullopt;
    };
    const bool panelOpen = dialog && dialog->kind == GemDialog::Kind::controlPanel;

    switch (target.kind) {
    case GemTarget::Kind::deskIcon: {
        if (target.index < 0 || target.index >= static_cast<int>(icons.size())) return std::nullopt;
        const GemDeskIcon& icon = icons[static_cast<std::size_t>(target.index)];
        // The middle of the 32 by 32 picture, which starts 20 pixels into the cell; an offset of 3
        // stays well inside it.
        const int x = icon.x + 36 + jitter(3);
        return GemPoint{x, icon.y + 16 + jitter(3)};
    }
    case GemTarget::Kind::menuTitle: {
        const auto menu = menuIndex(target.text);
        if (!menu) return std::nullopt;
        const GemRect& r = gemMenuLayout()[static_cast<std::size_t>(*menu)];
        return GemPoint{r.x + r.w / 2 + jitter(6), 9};
    }
    case GemTarget::Kind::menuItem: {
        const auto menu = menuIndex(target.text);
        // The pointer must have touched the menu's title before, since that is what opens the
        // menu.
        if (!menu || menuOpen != *menu) return std::nullopt;
        const auto& items = menus[static_cast<std::size_t>(*menu)].items;
        const auto it = std::find(items.begin(), items.end(), target.item);
        if (it == items.end()) return std::nullopt;
        const int row = static_cast<int>(it - items.begin());
        const GemRect box = dropdownBox(*menu);
        // Aims at the middle of the caption: 16 pixels for the two mark characters, then 4 for
        // each character, half its width of 8. Row 2 gives y = 19 + 32 + 9 = 60, which
        // menuItemIndex() maps back to row 2.
        const int x = box.x + 16 + 4 * static_cast<int>(target.item.size()) + jitter(8);
        return GemPoint{x, box.y + 16 * row + 9};
    }
    case GemTarget::Kind::dialogButton: {
        if (!dialog) return std::nullopt;
        if (dialog->kind == GemDialog::Kind::deskInfo) {
            // These fixed points, like those of the control panel below, must stay inside the
            // regions that dialogPressed() tests: here x 280 to 359 and y 286 to 307.
            const int x = 320 + jitter(8);
            return GemPoint{x, 297 + jitter(2)};
        }
        if (dialog->kind != GemDialog::Kind::alert) return std::nullopt;
        const std::vector<GemRect> rects = alertButtons(dialog->alert);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (dialog->alert.buttons[i] != target.text) continue;
            const int x = rects[i].x + rects[i].w / 2 + jitter(8);
            return GemPoint{x, rects[i].y + rects[i].h / 2 + jitter(2)};
        }
        return std::nullopt;
    }
    case GemTarget::Kind::topEntry:
        return entryPoint(target.text);
    case GemTarget::Kind::controlCloser: {
        if (!panelOpen) return std::nullopt;
        const int x = 162 + jitter(2);
        return GemPoint{x, 94 + jitter(2)};
    }
    case GemTarget::Kind::controlKeyClick: {
        if (!panelOpen) return std::nullopt;
        const int x = 178 + jitter(2);
        return GemPoint{x, 162 + jitter(2)};
    }
    case GemTarget::Kind::topMover: {
        if (windows.empty()) return std::nullopt;
        const GemRect& f = windows.back().frame;
        return GemPoint{f.x + 40 + random.uniformInt(0, 30), f.y + 10};
    }
    case GemTarget::Kind::topProgram: {
        if (windows.empty()) return std::nullopt;
        std::vector<std::string> programs;
        for (const VornFile& f : listing(windows.back().path))
            if (gemIsProgram(f)) programs.push_back(f.fullName());
        // Without this test the random range below would run from 0 to -1.
        if (programs.empty()) return std::nullopt;
        const std::string chosen =
            programs[static_cast<std::size_t>(random.uniformInt(0, static_cast<int>(programs.size()) - 1))];
        return entryPoint(chosen);
    }
    case GemTarget::Kind::menuCloseSpot: {
        const int x = 600 + jitter(10);
        return GemPoint{x, 390 + jitter(4)};
    }
    }
    return std::nullopt;
}

// Finds an entry of the top window by its full name and returns a point on it. This can change the
// window: an entry out of view is scrolled into it first.
std::optional<GemPoint> GemSession::entryPoint(const std::string& name) {
    if (windows.empty()) return std::nullopt;
    const int top = static_cast<int>(windows.size()) - 1;
    const std::vector<VornFile> list = listing(windows.back().path);
    const auto it =
        std::find_if(list.begin(), list.end(), [&name](const VornFile& f) { return f.fullName() == name; });
    if (it == list.end()) return std::nullopt;
    const int index = static_cast<int>(it - list.begin());
    if (!entryRect(windows.back(), index)) {
        const int cols = GemGeometry::columns(windows.back().frame, false);
        // Puts the entry's row at the top: with 5 columns, entry 7 lies in row 1. clampScroll()
        // then limits the value near the end of the list.
        windows.back().scroll = viewAsText ? index : index / cols;
        clampScroll(top);
        sceneDirty = true;
    }
    // Asked again because the scrolling above moved the entry.
    const std::optional<GemRect> rect = entryRect(windows.back(), index);
    if (!rect) return std::nullopt;
    if (viewAsText) return GemPoint{rect->x + 40 + ctx.random().uniformInt(0, 30), rect->y + rect->h / 2};
    const int x = rect->x + 36 + ctx.random().uniformInt(-3, 3);
    return GemPoint{x, rect->y + 16 + ctx.random().uniformInt(-3, 3)};
}
