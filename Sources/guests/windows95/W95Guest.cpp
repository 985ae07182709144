// SPDX-License-Identifier: GPL-2.0-or-later
#include "W95Guest.hpp"

#include <algorithm>
#include <memory>

#include "DebugLog.hpp"
#include "W95Texts.hpp"

// Prepares the machine's devices, runs one desktop session to its end, puts the devices back and
// turns the way the session ended into what the machine does next. The entry's function waits
// briefly, picks ghost or interactive mode from the parameters and calls runW95Guest. That call
// has already shown the blue screen when it returns with that exit, so the entry only has to map
// it to a restart. One W95Memory is made with the entry and passed to each run as a raw pointer;
// the captured shared_ptr keeps it alive.
W95SessionExit runW95Guest(GuestContext& ctx, bool ghost, W95Memory* memory) {
    ctx.keyboard().clearHeld();
    ctx.mouse().drain();
    ctx.screen().cursoroff();
    W95Session session(ctx, ghost, memory);
    ctx.mouse().setAspect(4.0 / 3.0);
    ctx.mouse().setEnabled(true);
    ctx.useSoundOf(SoundSystem::win95);

    const W95SessionExit exit = session.run();

    ctx.mouse().setEnabled(false);
    ctx.mouse().setAspect(std::nullopt);
    if (ctx.settings().soundEnabled) ctx.sound().stop();
    ctx.useSoundOf(SoundSystem::dos);
    // Pixel mode has to end before the blue screen below, which writes plain text.
    ctx.screen().leavePixelMode();
    ctx.screen().cursoron();
    // This reads the session's own ghost flag, not the parameter, because the session clears its
    // flag when someone takes over from the ghost.
    if (exit == W95SessionExit::bluescreen) w95Bluescreen(ctx, session.ghost);
    return exit;
}

void w95Bluescreen(GuestContext& ctx, bool ghost) {
    DOSScreen& screen = ctx.screen();
    // A guest before may have left 40 columns; the text needs all 80.
    screen.textmode(DOSTextMode::co80);
    screen.textcolor(15);
    screen.textbackground(1);
    screen.clrscr();
    screen.gotoxy(36, 8);
    screen.textcolor(1);
    screen.textbackground(7);
    screen.write(W95Texts::bluescreenTitle);
    screen.textcolor(15);
    screen.textbackground(1);
    for (const auto& line : W95Texts::bluescreen) {
        screen.gotoxy(1, line.row);
        screen.write(line.text);
    }
    // Keys typed before the text appeared are dropped, or one of them would end the wait at once.
    ctx.keyboard().flush();

    const MachineSettings& s = ctx.settings();
    // The ghost waits 4 seconds. With autorun the wait is at least 5: an autoTypeStart of 3 gives
    // 5, one of 20 gives 20. Otherwise the screen stays for up to an hour.
    const double limit = ghost              ? 4.0
                         : s.autorunEnabled ? std::max(5.0, static_cast<double>(s.autoTypeStart))
                                            : 3600.0;
    const auto until = ctx.clock().now() + msToNanos(limit * 1000.0);
    while (ctx.clock().now() < until && !ctx.stopping()) {
        if (ctx.keyboard().count() > 0) {
            // A key on the ghost's blue screen also ends ghost mode. The flush after it keeps that
            // key from reaching whatever runs next.
            if (ghost) {
                ctx.setGhostActive(false);
                ctx.delayInterrupted() = false;
            }
            ctx.keyboard().flush();
            break;
        }
        ctx.restUntil(until);
    }
    screen.textcolor(7);
    screen.textbackground(0);
    screen.clrscr();
}

namespace {
GuestDescriptor windows95Guest() {
    using namespace Tile;
    const GuestColour grey{192, 192, 192};
    GuestDescriptor g;
    g.id = "win95";
    g.title = "Windows 95";
    g.startupMenuChoice = true;
    g.ghost.configKey = "AutoWin95";
    g.ghost.subtitle = "Picked in the boot menu, the ghost mouse clicks around";
    g.ghost.typed = "boot";
    g.ghost.visitSeconds = 90;
    g.tile = {fill(0, 0, 34, 34, {0, 128, 128}),
              fill(7, 7, 20, 14, grey),
              fill(7, 7, 20, 3, {0, 0, 128}),
              fill(8.5, 11.5, 17, 8, white),
              fill(0, 28, 34, 6, grey),
              fill(1.5, 29.3, 7, 3.4, white),
              frame(1.5, 29.3, 7, 3.4, {128, 128, 128}, 0.6)};
    g.forecastLight = {0, 128, 128};
    g.forecastDark = {32, 178, 170};
    g.searchWords = "windows";
    return g;
}
} // namespace

GuestEntry windows95Entry() {
    auto memory = std::make_shared<W95Memory>();
    return {"windows95",
            [memory](GuestContext& ctx, const Params& params) {
                // Half a second on the startup menu, which chose this guest, before it starts.
                for (int i = 0; i < 5; ++i) {
                    // Five short delays instead of one long one, so a stop is noticed after about
                    // a tenth of a second.
                    ctx.mydelay(100);
                    if (ctx.stopping()) return GuestEnd::stopped;
                }
                const bool ghost = hasWord(params, {"AUTO"});
                debugLog(ghost ? "runWindows95: ghost session" : "runWindows95: interactive session");
                switch (runW95Guest(ctx, ghost, memory.get())) {
                case W95SessionExit::reboot:
                    return GuestEnd::restartPC;
                case W95SessionExit::dosPrompt:
                    // MS-DOS mode: the startup menu's way to DOS, a clear screen and the banner.
                    ctx.screen().textcolor(7);
                    ctx.screen().textbackground(0);
                    ctx.screen().clrscr();
                    ctx.printDOSBanner();
                    return GuestEnd::returned;
                case W95SessionExit::bluescreen:
                    // The blue screen's wait also ends when the machine is stopping, and that must
                    // not turn into a restart.
                    return ctx.stopping() ? GuestEnd::stopped : GuestEnd::restartPC;
                case W95SessionExit::stopped:
                    break;
                }
                return GuestEnd::stopped;
            },
            windows95Guest()};
}
