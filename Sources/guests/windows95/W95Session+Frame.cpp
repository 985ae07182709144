// SPDX-License-Identifier: GPL-2.0-or-later
// One frame of the desktop, the takeover watch, the keys and the hand-over of frames.
#include <algorithm>
#include <ctime>
#include <utility>

#include "Cp437.hpp"
#include "W95Session.hpp"
#include "W95Texts.hpp"

namespace {
// Rounded up, so that a loop waiting for that moment sees it passed when the rest ends.
Clock::Nanos atSeconds(double seconds) {
    return std::chrono::ceil<Clock::Nanos>(std::chrono::duration<double>(seconds)) +
           std::chrono::microseconds(1);
}
} // namespace

// The minute, 0 to 59 in local time, serves tick only as a test for change, so the step from 59
// back to 0 counts like the others.
int W95Session::currentMinute() const {
    const std::time_t t = ctx.clock().wallTime();
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_min;
}

// Runs one frame: stop check, input, timed dialogs, taskbar clock, drawing, then the rest. In busy
// mode the pointer still moves, but presses are dropped and a release starts nothing, so no second
// action begins inside the running one.
void W95Session::tick(bool busyMode) {
    // Frames of sequences started from inside this one keep their pace.
    const std::optional<double> quietUntil = std::exchange(quietUntil_, std::nullopt);
    checkStop();
    if (ghost) {
        watchForTakeover();
    } else {
        while (const auto k = ctx.keyboard().tryReadkey()) {
            lastInput = now();
            key(*k);
        }
        const auto events = ctx.mouse().drain();
        // The idle countdown in endFrame starts from here. While the ghost works this branch is
        // skipped, so its own clicks don't count as input.
        if (!events.empty()) lastInput = now();
        for (const DOSMouseEvent& e : events) {
            if (e.kind == DOSMouseEvent::Kind::button) {
                if (e.down) {
                    if (!busyMode) buttonDownAt(e.time);
                } else if (busyMode) {
                    // Only the flag falls here, because buttonUp could run a dialog button in the
                    // middle of the busy sequence.
                    buttonDown = false;
                } else {
                    buttonUp();
                }
            } else {
                px += e.dx;
                py += e.dy;
                clampPointer();
                pointerMoved();
            }
        }
    }
    // The dialog waits while another dialog or a menu is open and comes up in the first frame
    // after they are gone. Clearing the moment keeps it from opening again in the next frame.
    if (hardwareAt && !hardwareDone && !dialog && menus.empty() && now() >= *hardwareAt) {
        hardwareAt.reset();
        dialog = W95Dialog::of(W95Dialog::Kind::newHardware);
        sceneDirty = true;
    }
    // This dialog is redrawn every frame because it moves by itself. When its scaled 6500 ms are
    // over, a message with two buttons takes its place.
    if (dialog && dialog->kind == W95Dialog::Kind::progress) {
        if (now() - dialog->started > scaled(6500))
            dialog =
                W95Dialog::message(W95Texts::insertDiskTitle, "question", W95Texts::insertDiskLines,
                                   {"OK", "Cancel"}, {W95DialogAction::insertDisk, W95DialogAction::close});
        sceneDirty = true;
    }
    if (const int minute = currentMinute(); minute != lastMinute) {
        lastMinute = minute;
        sceneDirty = true;
    }
    present();
    endFrame(quietUntil);
}

// Chooses the rest after a frame. Without a quiet deadline it is one sixtieth of a second, about
// 16.7 ms; with one it lasts until the earliest moment at which tick would have something to do.
void W95Session::endFrame(std::optional<double> quietUntil) {
    constexpr double kFrameSeconds = 1.0 / 60.0;
    // The progress dialog moves by itself and a takeover ends the ghost's pause; otherwise only
    // input, the taskbar clock, the New Hardware moment, the idle rule and the end of the
    // caller's quiet change the desktop.
    if (!quietUntil || takeoverPending || (dialog && dialog->kind == W95Dialog::Kind::progress)) {
        ctx.sleepMs(kFrameSeconds * 1000.0);
        return;
    }
    double due = *quietUntil;
    // The condition must match the one in tick. If a moment that tick can't act on yet were
    // counted, it would soon lie in the past and turn the long rest into a string of short ones.
    if (hardwareAt && !hardwareDone && !dialog && menus.empty()) due = std::min(due, *hardwareAt);
    if (const auto limit = idleLimit(); limit && !ghost) due = std::min(due, lastInput + *limit);
    const Clock::Nanos until = std::min(ctx.nextShownMinute(), atSeconds(due));
    // A moment less than a frame away, or already past, gets a normal frame's sleep, so the
    // calling loop doesn't spin. With 5 ms left it still sleeps about 16.7 ms.
    if (until <= ctx.clock().now() + msToNanos(kFrameSeconds * 1000.0)) {
        ctx.sleepMs(kFrameSeconds * 1000.0);
        return;
    }
    ctx.restUntil(until);
}

// Seconds without input before the idle rule applies; empty means it never does. After an autorun
// start the setting counts, but at least 5: a value of 3 gives 5, and 20 gives 20. Otherwise it is
// 60.
std::optional<double> W95Session::idleLimit() const {
    const MachineSettings& s = ctx.settings();
    if (!s.autorunEnabled) return std::nullopt;
    return fromAutorun ? std::max(5.0, static_cast<double>(s.autoTypeStart)) : 60.0;
}

// Waits without calling tick, so nothing is drawn and no input is acted on. A takeover noticed
// here is only recorded; the wait still runs to its end. The loop is needed because input can end
// a rest early.
void W95Session::idle(double seconds) {
    const double until = now() + seconds;
    while (now() < until) {
        checkStop();
        if (ghost) {
            watchForTakeover();
        } else {
            // Mouse events are thrown away, while keys stay queued for the next tick.
            ctx.mouse().drain();
        }
        // Keys left queued for the desktop would end every rest at once.
        if (!ghost && ctx.keyboard().count() > 0)
            ctx.sleepMs(15);
        else
            ctx.restUntil(atSeconds(until));
    }
}

// Only records the wish to take over. The running script notices the flag and stops, and
// becomeInteractive then does the hand-over.
void W95Session::watchForTakeover() {
    // A key while the ghost works is never typed; it and enough pointer motion hand over.
    if (ctx.keyboard().count() > 0) {
        ctx.keyboard().flush();
        takeoverPending = true;
    }
    if (auto events = ctx.mouse().drain(); !events.empty()) detectTakeover(events);
}

void W95Session::detectTakeover(const std::vector<DOSMouseEvent>& events) {
    // Mouse events from the first 0.4 s are lost, as the caller has already drained them. A hand
    // still moving when the ghost starts doesn't stop it; a key does, even then.
    if (now() - ghostStarted <= 0.4) return;
    for (const DOSMouseEvent& e : events) {
        takeoverEvents.push_back(e);
        if (e.kind == DOSMouseEvent::Kind::button)
            takeoverPending = true;
        else
            takeoverMotion += std::abs(e.dx) + std::abs(e.dy);
    }
    // Motion adds up over frames: moves of (2,1) and (1,1) make 5 and hand over, while a jitter of
    // 4 in total does not.
    if (takeoverMotion > 4) takeoverPending = true;
}

void W95Session::becomeInteractive() {
    // The ghost's held button, drag and pressed dialog button go before the replay below.
    // Otherwise the user's first release would finish what the ghost had begun.
    buttonDown = false;
    drag.reset();
    dialogPressed.reset();
    ghost = false;
    ctx.setGhostActive(false);
    ctx.delayInterrupted() = false;
    // The events move to a local list first, since replaying a press can start an action that runs
    // further frames. The clear makes the moved-from vector surely empty.
    const std::vector<DOSMouseEvent> events = std::move(takeoverEvents);
    takeoverEvents.clear();
    takeoverPending = false;
    lastInput = now();
    // Replayed in their order, so a click that took over lands where the motion before it had
    // brought the pointer.
    for (const DOSMouseEvent& e : events) {
        if (e.kind == DOSMouseEvent::Kind::button) {
            if (e.down)
                buttonDownAt(e.time);
            else
                buttonUp();
        } else {
            px += e.dx;
            py += e.dy;
            clampPointer();
            pointerMoved();
        }
    }
}

void W95Session::key(const DOSKey& k) {
    using DK = DOSKey::Kind;
    using Kind = W95Dialog::Kind;
    const bool radioDialog = dialog && (dialog->kind == Kind::newHardware || dialog->kind == Kind::shutDown);
    switch (k.kind) {
    case DK::ctrlC:
        exit(W95SessionExit::dosPrompt);
    case DK::escape:
        // Escape closes one layer at a time, menus before the dialog. A message answers with its
        // last button, which is index 1, Cancel, for OK and Cancel; a progress dialog ignores the
        // key.
        if (!menus.empty()) {
            menus.clear();
            sceneDirty = true;
        } else if (dialog) {
            if (dialog->kind == Kind::message)
                dialogButton(static_cast<int>(dialog->buttons.size()) - 1);
            else if (dialog->kind != Kind::progress)
                dialogButton(1);
        }
        return;
    case DK::enter: {
        // While the hourglass shows, Enter would start a second action inside the first.
        if (busy) return;
        if (dialog) {
            if (dialog->kind == Kind::message)
                dialogButton(dialog->defaultButton);
            else if (dialog->kind != Kind::progress)
                dialogButton(0);
            return;
        }
        // The back of the list is the front window. Only the first one not minimized is asked; if
        // it has no selected item, Enter goes to the selected desktop icon.
        for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
            const W95Window& w = windows[static_cast<std::size_t>(i)];
            if (w.minimized) continue;
            if (w.selected) {
                for (const W95Item& item : w.items)
                    if (item.label == *w.selected) {
                        // A copy, because perform may change the window list and leave the item's
                        // reference dangling.
                        const W95Action action = item.action;
                        perform(action);
                        return;
                    }
            }
            break;
        }
        if (selectedIcon)
            for (const W95Item& icon : w95DesktopIcons())
                if (icon.label == *selectedIcon) {
                    perform(icon.action);
                    return;
                }
        return;
    }
    case DK::extended:
        if (radioDialog && k.isExtended(DOSExtendedKey::up))
            dialog->choice = std::max(dialog->choice - 1, 0);
        else if (radioDialog && k.isExtended(DOSExtendedKey::down))
            dialog->choice = std::min(dialog->choice + 1, 3);
        sceneDirty = true;
        return;
    case DK::backspace:
        if (dialog && dialog->kind == Kind::run && !dialog->text.empty()) {
            dialog->text.pop_back();
            sceneDirty = true;
        }
        return;
    case DK::tab:
        return;
    case DK::character:
        // Tested before adding, so the text ends at 40 characters. A letter like é fits Latin-1,
        // while a shading block at U+2591 becomes a question mark.
        if (dialog && dialog->kind == Kind::run && dialog->text.size() <= 39) {
            // Keys come as code page 437; the desktop's texts are Latin-1.
            const char32_t u = Cp437::toUnicode(k.value);
            dialog->text.push_back(u < 256 ? static_cast<char>(u) : '?');
            sceneDirty = true;
        }
        return;
    }
}

void W95Session::present() {
    if (sceneDirty) {
        renderScene();
        sceneDirty = false;
        frameDirty = true;
    }
    const int x = static_cast<int>(px);
    const int y = static_cast<int>(py);
    // Positions are compared as whole pixels, so a glide that moved less than one pixel presents
    // nothing.
    if (!frameDirty && x == lastPX && y == lastPY && busy == lastBusy) return;
    W95Canvas& frame = frame_;
    DOSScreen& screen = ctx.screen();
    // The old frame can be patched only if the scene hasn't been rendered again and nobody else
    // has drawn on the screen since. Generation 0 never counts as a base.
    const bool sameBase = presentedScene_ == sceneRenders_ &&
                          presentedGeneration_ == screen.pixelGeneration() && presentedGeneration_ != 0;
    const DOSPixelBox all{0, 0, W95Canvas::kWidth, W95Canvas::kHeight};
    DOSPixelBox changed = all;
    if (sameBase) {
        // The frame still holds the last one: only where its outline and pointer lay does the
        // scene come back.
        changed = {};
        for (const W95Rect& r : overlays_) {
            // Clipping keeps the row copy inside the canvas. With the pointer at x 2 the hourglass
            // starts at -3, and the copy begins at 0.
            const DOSPixelBox box = DOSPixelBox{r.x, r.y, r.w, r.h}.intersected(all);
            for (int y = box.y; y < box.y + box.height; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * W95Canvas::kWidth + box.x;
                std::copy_n(scene.px.begin() + static_cast<std::ptrdiff_t>(at), box.width,
                            frame.px.begin() + static_cast<std::ptrdiff_t>(at));
            }
            // The old places count as changed too, or the pointer would leave a trail on the
            // screen.
            changed = changed.united({r.x, r.y, r.w, r.h});
        }
    } else {
        frame.px = scene.px;
    }
    overlays_.clear();
    if (drag) {
        frame.dragOutline(drag->outline);
        // Two rings of dots: only the edges two pixels deep change.
        const W95Rect& o = drag->outline;
        // For an outline of 300 by 200 the next frame copies back about 2000 pixels instead of
        // 60000.
        overlays_.insert(overlays_.end(), {W95Rect{o.x, o.y, o.w, 2}, W95Rect{o.x, o.y + o.h - 2, o.w, 2},
                                           W95Rect{o.x, o.y, 2, o.h}, W95Rect{o.x + o.w - 2, o.y, 2, o.h}});
    }
    if (showPointer) {
        const W95Sprite& sprite = W95Art::get(busy ? "hourglass" : "pointer");
        const int sx = busy ? x - 5 : x, sy = busy ? y - 8 : y;
        frame.blit(sprite, sx, sy);
        overlays_.push_back({sx, sy, sprite.w, sprite.h});
    }
    if (sameBase)
        for (const W95Rect& r : overlays_)
            changed = changed.united({r.x, r.y, r.w, r.h});
    screen.presentPixels(sameBase ? frames_.make(frame.px, W95Canvas::kWidth, changed)
                                  : frames_.make(frame.px),
                         W95Canvas::kWidth, W95Canvas::kHeight, changed);
    presentedScene_ = sceneRenders_;
    // Read after presenting, so that this frame's own effect on the counter isn't taken for
    // foreign drawing.
    presentedGeneration_ = screen.pixelGeneration();
    frameDirty = false;
    lastPX = x;
    lastPY = y;
    lastBusy = busy;
}
