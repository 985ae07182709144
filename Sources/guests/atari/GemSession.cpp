// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemSession.hpp"

#include <algorithm>
#include <utility>

#include "GemArt.hpp"
#include "GuestContext.hpp"

namespace {

// Runs a desktop session as a chain of frames. gemRunSession readies the devices and calls run,
// which plays boot and then either the ghost's script or interactiveLoop. Waiting goes through
// tick, which takes the input, calls present and sleeps in endFrame; a result other than proceed
// ends the running sequence early and is mapped to an exit or a ghost result. A script that
// reaches its last step leads to bombSequence, while a mouse takeover leads through
// becomeInteractive to the user's loop. Code that changes the picture sets sceneDirty or
// frameDirty, since present skips a frame in which nothing it tracks has changed.
constexpr double kFrameMs = 1000.0 / 60.0;

std::vector<GemDeskIcon> startingIcons() {
    return {
        {GemIconKind::floppy, "FLOPPY DISK", 'A', 8, 28, false},
        {GemIconKind::floppy, "FLOPPY DISK", 'B', 8, 92, false},
        {GemIconKind::trash, "TRASH", std::nullopt, 8, 336, false},
    };
}

} // namespace

// A mouse takeover maps to no exit, just like proceed. Fixed sequences run busy frames, in which
// tick only records the takeover, so they play to their end and the next normal frame reports it.
std::optional<GemExit> gemMappedExit(GemTickResult result) {
    switch (result) {
    case GemTickResult::stop:
        return GemExit::stop;
    case GemTickResult::quit:
        return GemExit::quit;
    case GemTickResult::keyTakeover:
        return GemExit::takeover;
    case GemTickResult::proceed:
    case GemTickResult::mouseTakeover:
        break;
    }
    return std::nullopt;
}

// Unlike gemMappedExit, this turns a mouse takeover into handOver, so the script stops and its
// caller can give the desktop to the user.
std::optional<GemGhostResult> gemGhostResultOf(GemTickResult result) {
    switch (result) {
    case GemTickResult::stop:
        return GemGhostResult::stop;
    case GemTickResult::quit:
        return GemGhostResult::quit;
    case GemTickResult::keyTakeover:
        return GemGhostResult::takeover;
    case GemTickResult::mouseTakeover:
        return GemGhostResult::handOver;
    case GemTickResult::proceed:
        break;
    }
    return std::nullopt;
}

GemSession::GemSession(GuestContext& context, bool ghostArg, bool fromAutorunArg)
    : ctx(context), icons(startingIcons()), ghost(ghostArg), fromAutorun(fromAutorunArg) {
    lastInput = now();
    ghostStarted = lastInput;
}

GemSession::Time GemSession::now() const {
    return ctx.clock().now();
}

double GemSession::uptime() const {
    return std::chrono::duration<double>(now()).count();
}

// With a guest scale of 2, a nominal 300 ms becomes 600 ms. A scale of 0 gives an empty duration,
// for which wait still shows one frame and rattle none.
GemSession::Time GemSession::scaled(double ms) const {
    return std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(ms * ctx.guestScale()));
}

GemExit GemSession::run() {
    // Set again here so that the ghost's time counts from the start of the run, not from
    // construction.
    ghostStarted = now();
    if (auto exit = boot()) return *exit;
    if (ghost) {
        const GemGhostResult result = performScript(fullScript());
        if (result == GemGhostResult::handOver) {
            becomeInteractive();
        } else if (result != GemGhostResult::next) {
            // The cast holds because results 0 to 3 share their numbers with GemExit; next and
            // handOver, which have no exit, are sorted out by the other branches.
            return static_cast<GemExit>(result);
        } else {
            return bombSequence();
        }
    }
    return interactiveLoop();
}

// Plays the start-up in fixed stages of 300, 1600, 700, 150 and 400 ms, 3150 ms in all at scale 1.
// Each stage sets its state and marks the scene before waiting, so the change shows in the first
// frame of that wait. An exit from any stage is returned at once and leaves the later state unset.
std::optional<GemExit> GemSession::boot() {
    bg = GemBackground::black;
    pointerVisible = false;
    sceneDirty = true;
    if (auto exit = gemMappedExit(wait(300, GemTickMode::busy))) return exit;

    bg = GemBackground::white;
    sceneDirty = true;
    if (auto exit = rattle(1600, DOSSound::Recording::calibrateLong)) return exit;

    bg = GemBackground::desktop;
    menuTitlesVisible = false;
    iconsVisible = false;
    pointer = GemPointer::bee;
    px = 320;
    py = 200;
    pointerVisible = true;
    sceneDirty = true;
    if (auto exit = rattle(700, std::nullopt)) return exit;

    menuTitlesVisible = true;
    sceneDirty = true;
    if (auto exit = gemMappedExit(wait(150, GemTickMode::busy))) return exit;

    iconsVisible = true;
    sceneDirty = true;
    if (auto exit = gemMappedExit(wait(400, GemTickMode::busy))) return exit;

    pointer = GemPointer::arrow;
    // Only the pointer differs here, so the frame is composed again without rendering the scene.
    frameDirty = true;
    if (ctx.settings().soundEnabled) ctx.sound().stop();
    // The time spent booting must not count towards the idle limit.
    lastInput = now();
    return std::nullopt;
}

void GemSession::userMouseEvent(const DOSMouseEvent& event, GemTickMode mode) {
    lastInput = now();
    if (event.kind == DOSMouseEvent::Kind::button) {
        if (mode == GemTickMode::normal) {
            if (event.down)
                buttonPressed(event.time);
            else
                buttonReleased();
        } else if (!event.down) {
            // A busy frame drops presses but must still note the release, or the button would seem
            // held afterwards. No release action runs.
            buttonDown = false;
        }
        return;
    }
    // Motion over a frozen pointer has already counted as input above; it just moves nothing.
    if (pointerFrozen) return;
    // The position keeps its fractions, so small movements add up across events. The limits are
    // the last pixels of a 640 by 400 screen: from 635, a dx of 10 ends at 639.
    px = std::clamp(px + event.dx, 0.0, 639.0);
    py = std::clamp(py + event.dy, 0.0, 399.0);
    pointerMoved();
}

GemTickResult GemSession::tick(GemTickMode mode) {
    if (ctx.stopping()) return GemTickResult::stop;
    // Frames of sequences started from inside this one keep their pace.
    const bool rest = std::exchange(resting_, false);
    const std::optional<Time> pause = std::exchange(pauseEnd_, std::nullopt);

    if (ghost) {
        // The key stays queued: it is the first one the prompt reads.
        if (!ctx.keyboard().lock().keyBuffer().empty()) return GemTickResult::keyTakeover;
    } else {
        for (;;) {
            // Keys are taken one at a time, so the lock is not held while a key is acted on, which
            // may run further frames.
            const std::optional<DOSKey> key = ctx.keyboard().lock().take();
            if (!key) break;
            lastInput = now();
            // Leaving here keeps later keys in the queue.
            if (key->kind == DOSKey::Kind::escape || key->kind == DOSKey::Kind::ctrlC)
                return GemTickResult::quit;
            if (keyClick && ctx.playable(SoundEffect::atariKeyClick)) ctx.sound().click();
            // While text lines are shown, the next key closes them and does nothing else, even if
            // it is Enter with a dialog present.
            if (showLines) {
                showLines.reset();
                sceneDirty = true;
                continue;
            }
            if (key->kind != DOSKey::Kind::enter || mode != GemTickMode::normal || !dialog) continue;
            if (dialog->kind == GemDialog::Kind::deskInfo) {
                dialog.reset();
                sceneDirty = true;
            } else if (dialog->kind == GemDialog::Kind::alert) {
                // Enter stands for the default button: on the format alert that is index 1,
                // Cancel.
                activate(GemButtonRef::alert(dialog->alert.defaultButton));
            }
        }
    }

    const std::vector<DOSMouseEvent> events = ctx.mouse().drain();
    if (ghost) {
        if (!events.empty()) detectTakeover(events);
        // The frame is presented before returning so that the ghost's last changes are on screen
        // at the handover. Busy frames leave the flag set for a later normal one.
        if (mode == GemTickMode::normal && takeoverPending) {
            present();
            return GemTickResult::mouseTakeover;
        }
    } else {
        for (const DOSMouseEvent& event : events)
            userMouseEvent(event, mode);
    }

    if (dialog && dialog->kind == GemDialog::Kind::controlPanel) {
        // Whole minutes are compared, so the panel is redrawn once when the time goes from 119 to
        // 120 seconds, not on every frame.
        const long long minute = static_cast<long long>(ctx.clock().wallTime()) / 60;
        if (minute != lastClockMinute) {
            lastClockMinute = minute;
            sceneDirty = true;
        }
    }

    // Counted after the input is handled, so that frames shown by sequences started there are not
    // taken for this one's.
    const std::uint64_t handed = handedOver_;
    present();
    endFrame(rest, pause, handedOver_ != handed);
    return GemTickResult::proceed;
}

// Chooses between one frame's sleep and a longer rest. A long rest is allowed only when no
// deferred action waits, and for the ghost only in a pause whose current frame showed nothing new.
void GemSession::endFrame(bool rest, std::optional<Time> pauseEnd, bool handedOver) {
    const Time frame = std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(kFrameMs));
    if (ghost && pauseEnd && !handedOver && !pending) {
        Time due = *pauseEnd;
        if (dialog && dialog->kind == GemDialog::Kind::controlPanel)
            due = std::min(due, ctx.nextShownMinute());
        // With a frame or less left, the code falls through to the plain sleep: 10 ms before the
        // end it still sleeps a full 16.7 ms.
        if (due > now() + frame) {
            ctx.restUntil(due);
            return;
        }
    }
    if (!rest || pending || ghost) {
        ctx.sleepMs(kFrameMs);
        return;
    }
    // Nothing on the desktop moves by itself: only input, the control panel's clock and the
    // idle rule change it.
    Time due = now() + std::chrono::seconds(1);
    if (const auto limit = idleLimit())
        due = std::min(due,
                       lastInput + std::chrono::duration_cast<Time>(std::chrono::duration<double>(*limit)));
    if (dialog && dialog->kind == GemDialog::Kind::controlPanel) due = std::min(due, ctx.nextShownMinute());
    if (due <= now() + frame) {
        ctx.sleepMs(kFrameMs);
        return;
    }
    ctx.restUntil(due);
}

std::optional<double> GemSession::idleLimit() const {
    const MachineSettings& settings = ctx.settings();
    if (!settings.autorunEnabled) return std::nullopt;
    // The configured start time has a floor of five seconds: a setting of 2 gives 5, a setting of
    // 20 stays 20.
    return fromAutorun ? std::max(settings.autoTypeStart, 5) : 60.0;
}

// Ticks until a deadline fixed at the start, so slow frames don't lengthen the wait. The test
// comes last, which guarantees at least one frame even for 0 ms.
GemTickResult GemSession::wait(double ms, GemTickMode mode) {
    const Time end = now() + scaled(ms);
    do {
        // Set again for each frame because tick takes the value and clears it.
        pauseEnd_ = end;
        const GemTickResult r = tick(mode);
        if (r != GemTickResult::proceed) return r;
    } while (now() < end);
    return GemTickResult::proceed;
}

// Waits like a busy wait while playing drive sounds: an optional seek first, then single steps at
// random gaps. Without playable sound the same time passes in silence.
std::optional<GemExit> GemSession::rattle(double ms, std::optional<DOSSound::Recording> seek) {
    const Time end = now() + scaled(ms);
    const bool plays = ctx.playable(SoundEffect::atariFloppy);
    Time stepDue = now();
    if (plays) {
        // The nominal length decides, before scaling: 1000 ms or more without a given recording
        // picks one of the two at random, a shorter one goes straight to steps.
        if (!seek && ms >= 1000)
            seek = ctx.random().uniformInt(0, 1) == 0 ? DOSSound::Recording::calibrateShort
                                                      : DOSSound::Recording::calibrateLong;
        if (seek) {
            const double seconds = ctx.sound().play(*seek);
            // The first step waits until the seek recording has run out.
            stepDue = now() + std::chrono::duration_cast<Time>(std::chrono::duration<double>(seconds));
        }
    }
    if (now() >= end) return std::nullopt;
    do {
        if (plays && now() >= stepDue) {
            ctx.sound().play(DOSSound::Recording::step);
            stepDue = now() + std::chrono::duration_cast<Time>(
                                  std::chrono::duration<double>(ctx.random().uniform(0.18, 0.45)));
        }
        // The pause ends at the next step if that comes first; otherwise a resting ghost frame
        // would sleep past it.
        pauseEnd_ = plays ? std::min(end, stepDue) : end;
        if (auto exit = gemMappedExit(tick(GemTickMode::busy))) return exit;
    } while (now() < end);
    return std::nullopt;
}

void GemSession::present() {
    if (sceneDirty) {
        renderScene();
        sceneDirty = false;
        frameDirty = true;
    }
    // Whole pixels are compared, so a move from 320.2 to 320.7 costs no new frame.
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    if (!frameDirty && ix == lastPX && iy == lastPY && pointer == lastPointer &&
        pointerVisible == lastPointerVisible)
        return;

    if (frameComposed_ && frameScene_ == sceneRenders_) {
        // The scene stayed: the old outline and pointer go, the new ones come, and only there
        // can the frame differ from the last one.
        GemRect changed;
        // overlays_ still lists the last frame's places here; drawOverlays clears it, so the
        // restoring must come first.
        for (const GemRect& r : overlays_) {
            frame_.copyFrom(scene, r);
            changed = gemUnited(changed, r);
        }
        drawOverlays(ix, iy);
        for (const GemRect& r : overlays_)
            changed = gemUnited(changed, r);
        frame_.present(ctx.screen(), changed);
    } else {
        frame_.copyFrom(scene);
        frame_.resetClip();
        frameScene_ = sceneRenders_;
        frameComposed_ = true;
        drawOverlays(ix, iy);
        frame_.present(ctx.screen());
    }
    // endFrame learns from this count whether a picture went out; the early return above leaves it
    // unchanged.
    ++handedOver_;
    frameDirty = false;
    lastPX = ix;
    lastPY = iy;
    lastPointer = pointer;
    lastPointerVisible = pointerVisible;
}

void GemSession::drawOverlays(int ix, int iy) {
    overlays_.clear();
    // A dotted outline changes only its four edges.
    auto outline = [this](const GemRect& r) {
        frame_.xorDotted(r);
        if (r.w <= 0 || r.h <= 0) return;
        // For an outline at 10, 20 of 100 by 50, the edges lie at y 20 and 69 and at x 10 and 109.
        overlays_.push_back({r.x, r.y, r.w, 1});
        overlays_.push_back({r.x, r.y + r.h - 1, r.w, 1});
        overlays_.push_back({r.x, r.y, 1, r.h});
        overlays_.push_back({r.x + r.w - 1, r.y, 1, r.h});
    };
    // A grow outline takes precedence over a drag's, and the pointer is drawn last so that it lies
    // on top.
    if (growOutline) {
        outline(*growOutline);
    } else if (const auto* move = std::get_if<GemDrags::Move>(&drag)) {
        outline(move->outline);
    } else if (const auto* size = std::get_if<GemDrags::Size>(&drag)) {
        outline(size->outline);
    }
    if (pointerVisible && bg == GemBackground::desktop && !showLines) {
        auto sprite = [this](const GemSprite& art, int x, int y) {
            frame_.blit(art, x, y);
            overlays_.push_back({x, y, art.width, art.height});
        };
        switch (pointer) {
        case GemPointer::arrow:
            sprite(gemArtArrow(), ix, iy);
            break;
        case GemPointer::bee:
            // Half of 16 is taken off to centre the shape: a pointer at 320, 200 is drawn from
            // 312, 192.
            sprite(gemArtBee(), ix - 8, iy - 8);
            break;
        case GemPointer::hand:
            sprite(gemArtHand(), ix - 8, iy - 8);
            break;
        }
    }
}

GemExit GemSession::bombSequence() {
    // An outline or open menu left from the script would otherwise stay on screen with the bombs.
    drag = GemDrags::None{};
    growOutline.reset();
    menuOpen.reset();
    pointerFrozen = true;

    const int draw = ctx.random().uniformInt(0, 99);
    int count = 2;
    // The highest threshold is tested first: a draw of 80 gives four bombs, 50 gives three, 39 or
    // less keeps two, and 90 or more gives five plus a second draw.
    if (draw >= 90)
        count = 5 + ctx.random().uniformInt(0, 3);
    else if (draw >= 75)
        count = 4;
    else if (draw >= 40)
        count = 3;
    bombs = count;
    sceneDirty = true;
    if (ctx.settings().soundEnabled) ctx.sound().stop();
    if (auto exit = gemMappedExit(wait(2500, GemTickMode::busy))) return *exit;

    bg = GemBackground::black;
    bombs = 0;
    pointerVisible = false;
    sceneDirty = true;
    // Reboot is the result only if the last wait runs out; a stop, quit or takeover during it
    // wins.
    return gemMappedExit(wait(200, GemTickMode::busy)).value_or(GemExit::reboot);
}

void GemSession::becomeInteractive() {
    // A button the ghost holds is released while the ghost still owns the desktop, so the user
    // doesn't inherit its press or drag.
    if (buttonDown) buttonReleased();
    ghost = false;
    ctx.setGhostActive(false);
    ctx.delayInterrupted() = false;
    const std::vector<DOSMouseEvent> events = std::move(takeoverEvents);
    takeoverEvents.clear();
    takeoverPending = false;
    takeoverMotion = 0;
    // The recorded events are replayed as normal ones, so the click that took over also acts on
    // the desktop.
    for (const DOSMouseEvent& event : events)
        userMouseEvent(event, GemTickMode::normal);
    lastInput = now();
}

GemExit GemSession::interactiveLoop() {
    lastInput = now();
    for (;;) {
        // tick clears the flag, so it is raised for each frame of this loop.
        resting_ = true;
        if (auto exit = gemMappedExit(tick(GemTickMode::normal))) return *exit;
        if (pending) {
            // The action is moved out and cleared before it runs; anything it defers in turn then
            // survives for the next round.
            const GemPending action = std::move(*pending);
            pending.reset();
            if (auto exit = runPending(action)) return *exit;
        }
        const auto limit = idleLimit();
        if (!limit) continue;
        const double idle = std::chrono::duration<double>(now() - lastInput).count();
        if (idle <= *limit) continue;

        ghost = true;
        ghostStarted = now();
        // Leftovers of an earlier takeover would hand the desktop straight back to the user.
        takeoverPending = false;
        takeoverMotion = 0;
        takeoverEvents.clear();
        const GemGhostResult result = performScript(resumeScript());
        if (result == GemGhostResult::handOver) {
            becomeInteractive();
            continue;
        }
        if (result != GemGhostResult::next) return static_cast<GemExit>(result);
        return bombSequence();
    }
}

GemExit gemRunSession(GuestContext& ctx, bool ghost, bool fromAutorun) {
    ctx.keyboard().clearHeld();
    // Mouse events from before the session must not move the pointer or count as a takeover.
    ctx.mouse().lock()->queue.clear();
    ctx.screen().cursoroff();
    ctx.screen().enterPixelMode(0, GemCanvas::width, GemCanvas::height);
    ctx.mouse().setEnabled(true);
    ctx.useSoundOf(SoundSystem::atari);

    // Whatever the session ends with, the devices go back to the shell's state.
    struct Restore {
        GuestContext& ctx;
        ~Restore() {
            // Runs on every way out after this point, exceptions included. The sound is stopped
            // before the sound system is switched back.
            ctx.mouse().setEnabled(false);
            if (ctx.settings().soundEnabled) ctx.sound().stop();
            ctx.useSoundOf(SoundSystem::dos);
            ctx.screen().leavePixelMode();
            ctx.screen().cursoron();
        }
    } restore{ctx};

    // Declared after restore, so the session is destroyed before the devices change back.
    GemSession session(ctx, ghost, fromAutorun);
    return session.run();
}
