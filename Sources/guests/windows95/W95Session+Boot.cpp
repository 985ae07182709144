// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up picture with its colour bar, the hourglass wait and the shut-down pictures.
#include <algorithm>

#include "W95Session.hpp"

namespace {
// Plays the timed stretches of a session: the start picture with its moving bar, the hourglass,
// and the shut-down pictures. boot ends by entering the desktop's palette and waiting through
// busyWait, which keeps frames running while busy is set; shutDownSequence ends the session. A
// picture that cannot be loaded is skipped together with its waiting time, and the steps around it
// still run.
constexpr double kAspect = 4.0 / 3.0;
}

void W95Session::showPicture(const W95Picture& picture) {
    ctx.screen().enterPixelMode(0, 640, 480, picture.palette, kAspect);
    ctx.screen().presentPixels(picture.pixels, 640, 480);
}

void W95Session::boot() {
    if (const auto picture = loadPicture("start")) {
        ctx.screen().enterPixelMode(0, 640, 480, picture->palette, kAspect);
        const double until = now() + scaled(4200);
        double nextClick = now();
        for (int n = 0; now() < until; ++n) {
            // A fresh copy for each frame, because the bar is painted into it and the buffer is
            // then moved away.
            std::vector<std::uint8_t> frame = picture->pixels;
            // The bottom 14 rows become 16 stripes of 40 pixels in colours 240 to 255, shifting
            // one stripe to the right per frame. At x = 80 the colour is 242 for n = 0 and 241 for
            // n = 1. The mask wraps negative values: x = 0 with n = 1 gives -1 & 15 = 15, colour
            // 255.
            for (int y = 466; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    frame[static_cast<std::size_t>(y * 640 + x)] =
                        static_cast<std::uint8_t>(240 + ((x / 40 - n) & 15));
            ctx.screen().presentPixels(std::move(frame), 640, 480);
            if (ctx.playable(SoundEffect::win95Disk) && now() >= nextClick) {
                ctx.sound().click();
                nextClick = now() + ctx.random().uniform(0.05, 0.25);
            }
            idle(0.08);
        }
    }
    ctx.screen().enterPixelMode(6, 640, 480, w95Palette(), kAspect);
    sceneDirty = true;
    busyWait(2000, false);
    // Counted from the end of the hourglass, so that wait does not use up the delay.
    hardwareAt = now() + scaled(3000);
}

void W95Session::busyWait(int ms, bool floppy) {
    busy = true;
    frameDirty = true;
    const double until = now() + scaled(ms);
    double nextClick = now();
    bool clicks = true;
    // The floppy recording replaces the disk clicks. When it cannot be played, a floppy wait falls
    // back to the clicks.
    if (floppy && ctx.playable(SoundEffect::win95Floppy)) {
        ctx.sound().play(DOSSound::Recording::calibrateShort);
        clicks = false;
    }
    clicks = clicks && ctx.playable(SoundEffect::win95Disk);
    while (now() < until) {
        if (clicks && now() >= nextClick) {
            ctx.sound().click();
            nextClick = now() + ctx.random().uniform(0.06, 0.30);
        }
        // The hourglass stands still between the clicks unless the mouse moves it.
        quietUntil_ = clicks ? std::min(until, nextClick) : until;
        // Frames run in here, so windows and dialogs may differ afterwards; callers must look up
        // indices again after a wait.
        tick(true);
    }
    busy = false;
    frameDirty = true;
}

void W95Session::shutDownSequence(bool restart) {
    menus.clear();
    dialog.reset();
    bool handOver = false;
    if (const auto picture = loadPicture("shutdown")) {
        showPicture(*picture);
        const double until = now() + scaled(3000);
        double nextClick = now();
        const bool clicks = ctx.playable(SoundEffect::win95Disk);
        while (now() < until) {
            if (clicks && now() >= nextClick) {
                ctx.sound().click();
                nextClick = now() + ctx.random().uniform(0.05, 0.30);
            }
            idle((clicks ? std::min(until, nextClick) : until) - now());
        }
        // A takeover during the picture is only noted here and applied at the end, after the
        // second picture.
        handOver = ghost && takeoverPending;
    }
    if (!restart) {
        if (const auto picture = loadPicture("safe")) {
            showPicture(*picture);
            ctx.keyboard().flush();
            // Five seconds on the clock itself, not passed through scaled() as the first picture's
            // time is.
            const Clock::Nanos until = ctx.clock().now() + std::chrono::seconds(5);
            while (ctx.clock().now() < until) {
                checkStop();
                if (ctx.keyboard().count() > 0) {
                    ctx.keyboard().flush();
                    handOver = handOver || ghost;
                    break;
                }
                const auto events = ctx.mouse().drain();
                // Only a button going down ends the wait; movements and releases are drained and
                // ignored.
                if (std::any_of(events.begin(), events.end(), [](const DOSMouseEvent& e) {
                        return e.kind == DOSMouseEvent::Kind::button && e.down;
                    })) {
                    handOver = handOver || ghost;
                    break;
                }
                ctx.restUntil(until);
            }
        }
    }
    // Someone touched the machine while the ghost shut it down: the next start is theirs.
    if (handOver) {
        ghost = false;
        ctx.setGhostActive(false);
        ctx.delayInterrupted() = false;
    }
    // Shutting down and restarting both end as a reboot; they differ only in the second picture.
    exit(W95SessionExit::reboot);
}
