// SPDX-License-Identifier: GPL-2.0-or-later
// The ghost mouse: scripted glides and clicks through the same operations as the user's
// mouse, watching for a takeover at every frame.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "DebugLog.hpp"
#include "W95Session.hpp"

// Builds the script and alternates its ending from run to run. The first ending is a coin toss
// kept in memory.
std::vector<W95GhostStep> W95Session::ghostScriptWithEnding(bool idleRun) {
    auto& endsWithBluescreen = memory.ghostEndsWithBluescreen;
    if (!endsWithBluescreen) endsWithBluescreen = ctx.random().uniformInt(0, 1) == 1;
    std::vector<W95GhostStep> steps = idleRun ? W95GhostScripts::idle() : W95GhostScripts::boot();
    const auto& ending = *endsWithBluescreen ? W95GhostScripts::shutDownEnding()
                         : idleRun           ? W95GhostScripts::idleLaunchEnding()
                                             : W95GhostScripts::bootLaunchEnding();
    steps.insert(steps.end(), ending.begin(), ending.end());
    // Flipped when the script is built, not when it ends, so a run cut short by a takeover counts
    // as well. If true was stored, this run gets the shut-down ending and the next one a launch.
    endsWithBluescreen = !*endsWithBluescreen;
    return steps;
}

// Plays the steps in order and turns every way out into a result: the script's end, a takeover, or
// an exit thrown from somewhere inside a frame or an action.
W95GhostResult W95Session::runGhost(const std::vector<W95GhostStep>& steps) {
    using R = W95GhostResult::Kind;
    try {
        for (const W95GhostStep& step : steps) {
            // Asked before each step, so input that came during a glide or a click keeps the next
            // step from starting.
            if (takeoverPending) return {R::takeover};
            switch (step.kind) {
            case W95GhostStep::Kind::wait:
                quietFrames(now() + scaled(step.ms));
                if (takeoverPending) return {R::takeover};
                break;
            case W95GhostStep::Kind::move:
                // The target is looked up only now, in the layout the earlier steps have left. If
                // it isn't there, the pointer stays and the script goes on.
                if (const auto p = resolve(step.target)) glide(p->x, p->y);
                break;
            case W95GhostStep::Kind::click:
                ghostClick();
                break;
            // The two presses lie about 0.06 + 0.07 = 0.13 s apart at the same spot, well inside
            // the 0.5 s that buttonDownAt allows for a double click.
            case W95GhostStep::Kind::doubleClick: {
                ghostClick();
                holdFrames(0.07);
                ghostClick();
                break;
            }
            case W95GhostStep::Kind::escape:
                // The same order and the same button choice as the Escape key has in key().
                if (!menus.empty()) {
                    menus.clear();
                    sceneDirty = true;
                } else if (dialog) {
                    if (dialog->kind == W95Dialog::Kind::message)
                        dialogButton(static_cast<int>(dialog->buttons.size()) - 1);
                    else if (dialog->kind != W95Dialog::Kind::progress)
                        dialogButton(1);
                }
                break;
            }
        }
    } catch (const W95Signal& signal) {
        // The signal carries the chosen exit up through the nested frames. Other errors are logged
        // and end the session as stopped.
        return {R::exit, signal.exit};
    } catch (const std::exception& error) {
        debugLog(std::string("W95Session: ghost stopped by an error: ") + error.what());
        return {R::exit, W95SessionExit::stopped};
    }
    // Input during the last step still counts as a takeover, although the script is through.
    return {takeoverPending ? R::takeover : R::finished};
}

// Runs the idle script. An empty result means the user has taken over and the desktop goes on;
// otherwise the session leaves with the exit returned.
std::optional<W95SessionExit> W95Session::idleGhost() {
    ghost = true;
    // Motion or events left from an earlier run would otherwise count against this one and end it
    // too soon.
    takeoverPending = false;
    takeoverMotion = 0;
    takeoverEvents.clear();
    ghostStarted = now();
    const W95GhostResult result = runGhost(ghostScriptWithEnding(true));
    switch (result.kind) {
    case W95GhostResult::Kind::finished:
        shutDownSequence(true);
    case W95GhostResult::Kind::takeover:
        becomeInteractive();
        return std::nullopt;
    case W95GhostResult::Kind::exit:
        // Input that came while an exit was under way doesn't cancel the exit, but the ghost's
        // state is dropped.
        if (takeoverPending) {
            ghost = false;
            ctx.delayInterrupted() = false;
        }
        return result.exit;
    }
    return result.exit;
}

// Turns a named target into a point on the screen as it is laid out now, or nothing if it can't be
// found. The small random shifts vary the spot from run to run.
std::optional<W95Point> W95Session::resolve(const W95GhostTarget& target) {
    RandomSource& rnd = ctx.random();
    using T = W95GhostTarget::Kind;
    auto frontWindow = [&]() -> const W95Window* {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (!it->minimized) return &*it;
        return nullptr;
    };
    switch (target.kind) {
    case T::dialogButton: {
        const auto labels = dialogButtons();
        const auto rects = dialogButtonRects();
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == target.label) {
                const W95Rect r = rects[i];
                // The middle of the button, up to 6 pixels to either side: for x 100 and width 75
                // that is 131 to 143.
                return W95Point{r.x + r.w / 2 + rnd.uniformInt(-6, 6), r.y + r.h / 2};
            }
        return std::nullopt;
    }
    case T::startItem: {
        if (menus.empty()) return std::nullopt;
        const W95OpenMenu& m = menus.front();
        for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
            if (m.items[static_cast<std::size_t>(i)].label == target.label) {
                const W95Rect r = m.itemRect(i);
                return W95Point{r.x + 50 + rnd.uniformInt(0, 30), r.y + r.h / 2};
            }
        return std::nullopt;
    }
    case T::subItem:
        // Searches from the deepest submenu upwards, so a label found on two levels is taken from
        // the one opened last. Menu 0 is left out; it belongs to startItem.
        for (int k = static_cast<int>(menus.size()) - 1; k >= 1; --k) {
            const W95OpenMenu& m = menus[static_cast<std::size_t>(k)];
            for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
                if (m.items[static_cast<std::size_t>(i)].label == target.label) {
                    const W95Rect r = m.itemRect(i);
                    return W95Point{r.x + 40 + rnd.uniformInt(0, 20), r.y + r.h / 2};
                }
        }
        return std::nullopt;
    case T::desktopIcon: {
        const auto& icons = w95DesktopIcons();
        // Icons stand 75 pixels apart, so the third one is aimed at y 22 + 150 = 172.
        for (std::size_t i = 0; i < icons.size(); ++i)
            if (icons[i].label == target.label)
                return W95Point{39 + rnd.uniformInt(-4, 4), 22 + 75 * static_cast<int>(i)};
        return std::nullopt;
    }
    case T::windowItem: {
        const W95Window* w = frontWindow();
        if (!w) return std::nullopt;
        for (int i = 0; i < static_cast<int>(w->items.size()); ++i)
            if (w->items[static_cast<std::size_t>(i)].label == target.label) {
                const auto o = w->itemOrigin(i);
                if (!o) return std::nullopt;
                return W95Point{o->x + 37 + rnd.uniformInt(-3, 3), o->y + 14};
            }
        return std::nullopt;
    }
    case T::startButton:
        return W95Point{28 + rnd.uniformInt(-6, 6), 467};
    case T::anyProgram: {
        const W95Window* w = frontWindow();
        if (!w) return std::nullopt;
        // The grid that fits the window, at least one by one. A frame of 340 by 260 gives 4
        // columns and 3 rows.
        const int c = std::max(1, (w->frame.w - 32) / 75);
        const int v = std::max(1, (w->frame.h - 73) / 62);
        std::vector<int> candidates;
        for (int i = 0; i < static_cast<int>(w->items.size()); ++i) {
            const W95Action& a = w->items[static_cast<std::size_t>(i)].action;
            if (a.kind != W95Action::Kind::program) continue;
            std::string name = a.name;
            // The name is compared in upper case. The cast to unsigned char is needed because
            // toupper is undefined for negative values.
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (name.starts_with("COMMAND")) continue;
            // Only rows in view qualify. With 4 columns and a scroll of 1, item 9 is in row 2 - 1
            // = 1.
            const int row = i / c - w->scroll;
            if (row >= 0 && row < v) candidates.push_back(i);
        }
        if (candidates.empty()) return std::nullopt;
        const int pick =
            candidates[static_cast<std::size_t>(rnd.uniformInt(0, static_cast<int>(candidates.size()) - 1))];
        const auto o = w->itemOrigin(pick);
        if (!o) return std::nullopt;
        return W95Point{o->x + 37, o->y + 14};
    }
    case T::desktopEmpty:
        return W95Point{560 + rnd.uniformInt(-20, 20), 60 + rnd.uniformInt(0, 20)};
    }
    return std::nullopt;
}

// Moves the pointer along a slightly bent curve, one tick per position, and leaves early on a
// takeover.
void W95Session::glide(int x, int y) {
    const double sx = px, sy = py;
    const double dx = x - sx, dy = y - sy;
    const double dist = std::sqrt(dx * dx + dy * dy);
    // Longer ways take longer, within limits: 100 pixels give 390 ms, no distance 300 and 1000
    // pixels 1200. The lower bound on the next line also keeps the division by duration valid.
    const int nominal = static_cast<int>(std::clamp(1.1 * dist + 280, 300.0, 1200.0));
    const double duration = std::max(scaled(nominal), 0.05);
    const double bow = ctx.random().uniform(-0.15, 0.15);
    double cx = (sx + x) / 2, cy = (sy + y) / 2;
    // The control point moves sideways by up to 15 percent of the distance, so the middle of the
    // path moves by half of that. Without the test, a zero distance would be divided by.
    if (dist > 0) {
        cx += bow * dist * (-dy / dist);
        cy += bow * dist * (dx / dist);
    }
    const double from = now();
    for (;;) {
        // Progress comes from the clock, not from counting frames, so slow frames make larger
        // steps but not a longer glide. The cap at 1 puts the last position exactly on the target.
        const double t = std::min((now() - from) / duration, 1.0);
        // Starts and ends gently: a quarter of the time covers about 16 percent of the curve
        // parameter.
        const double u = (3 - 2 * t) * t * t;
        const double a = 1 - u;
        px = a * a * sx + 2 * a * u * cx + u * u * x;
        py = a * a * sy + 2 * a * u * cy + u * u * y;
        clampPointer();
        pointerMoved();
        tick(false);
        if (t >= 1 || takeoverPending) return;
    }
}

// Holds the button for 0.06 s so that frames show it pressed. The release follows even if a
// takeover comes in between.
void W95Session::ghostClick() {
    buttonDownAt(now());
    holdFrames(0.06);
    buttonUp();
}

// The ghost's pauses change nothing by themselves: their frames rest between the moments
// that do (see endFrame), and input still ends the rest at once.
void W95Session::quietFrames(double until) {
    while (now() < until) {
        // Set again for each round, because tick takes the value out.
        quietUntil_ = until;
        tick(false);
        if (takeoverPending) return;
    }
}

// Draws at least one frame, even for zero seconds, and unlike quietFrames doesn't stop for a
// takeover, so a press keeps its full length.
void W95Session::holdFrames(double seconds) {
    const double from = now();
    do {
        quietUntil_ = from + seconds;
        tick(false);
    } while (now() - from < seconds);
}
