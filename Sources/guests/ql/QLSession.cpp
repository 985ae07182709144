// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLSession.hpp"

#include "Cp437.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "DebugLog.hpp"
#include "SoundEffects.hpp"
#include "basic/QLTokens.hpp"

namespace {

using A = QLGhostAction;

bool isKey(const DOSKey& k, DOSExtendedKey e) {
    return k.isExtended(e);
}

} // namespace

// Without a memory from the caller the session uses its own, so the Easel and Abacus turns are
// then remembered only until it ends. The idle time counts from here, not from a first key.
QLSession::QLSession(GuestContext& context, bool ghostStart, QLMemory* memory)
    : w0(canvas, 0, 206, 512, 50, 0, 4, 0, 0, 0), w1(canvas, 256, 0, 256, 202, 2, 7, 1, 7, 0),
      w2(canvas, 0, 0, 256, 202, 7, 2, 1, 7, 0), ghost(ghostStart), ctx_(context),
      memory_(memory ? *memory : ownMemory_), basic_(*this), cartridge_(qlDefaultCartridge()),
      frame_(QLCanvas::width, QLCanvas::height) {
    lastKeyTime = ctx_.clock().now();
}

QLSession::~QLSession() = default;

// The loop at the end has no exit of its own: the session is left by a thrown signal, whose code
// becomes the result. An error signal or any other exception that gets this far ends as stopped,
// so nothing is thrown to the caller.
QLExit QLSession::run() {
    try {
        powerOn();
        // Looked at only after powerOn, because a key during the opening noise can already have
        // taken over and switched the ghost off. The queue filled here is played by the key reads
        // that follow, beginning with F1 for the prompt.
        if (ghost) {
            QLGhostScript start = {A::wait(1500), A::press(DOSKey::ext(DOSExtendedKey::f1)), A::wait(1200)};
            const QLGhostScript demo = ghostDemo();
            start.insert(start.end(), demo.begin(), demo.end());
            ghostQueue.assign(start.begin(), start.end());
        }
        waitForF1F2();
        startSuperBasic();
        qlWhirr(*this, 1500);
        for (;;)
            enterLine(editLine());
    } catch (const QLSignal& signal) {
        return signal.isExit() ? signal.code : QLExit::stopped;
    } catch (...) {
        return QLExit::stopped;
    }
}

// Drawing changes only the canvas. The noise reaches the screen through the pause, and the prompt
// is shown by the next wait or key read, which finds `dirty` set.
void QLSession::powerOn() {
    canvas.garbage(false, ctx_.random());
    dirty = true;
    pause(900);
    canvas.fill(0);
    canvas.text("F1 ... monitor", 214, 190, 7);
    canvas.text("F2 ... TV", 214, 202, 7);
    canvas.text("\xA9 1983 Sinclair Research Ltd", 172, 230, 7);
    dirty = true;
}

// An idle script made here starts with F1, since the ghost must answer this prompt before the
// demonstration can type at SuperBASIC. Keys other than F1, F2 and Escape are ignored.
void QLSession::waitForF1F2() {
    for (;;) {
        const DOSKey key = readKey([this] {
            QLGhostScript s = {A::press(DOSKey::ext(DOSExtendedKey::f1)), A::wait(1200)};
            const QLGhostScript demo = ghostDemo();
            s.insert(s.end(), demo.begin(), demo.end());
            return s;
        });
        if (isKey(key, DOSExtendedKey::f1) || isKey(key, DOSExtendedKey::f2)) return;
        if (key.kind == DOSKey::Kind::escape) throw QLSignal::exit(QLExit::escape);
    }
}

// The whole canvas is cleared first, so nothing the boot prompt or a Psion program drew stays
// outside the windows. The colours are set before the borders are drawn and the windows cleared.
void QLSession::startSuperBasic() {
    canvas.fill(0);
    w0.paper = 0;
    w0.ink = 4;
    w1.paper = 2;
    w1.ink = 7;
    w2.paper = 7;
    w2.ink = 2;
    for (QLWindow* w : {&w0, &w1, &w2}) {
        w->fillMode = false;
        w->drawBorder();
        w->cls();
    }
    dirty = true;
}

double QLSession::scaledMs(double nominalMs) {
    return nominalMs * ctx_.guestScale();
}

void QLSession::pause(int nominalMs) {
    waitNominal(nominalMs, false);
}

// The deadline is fixed at the start, so time spent presenting does not lengthen the wait. A key
// during the ghost's wait takes over and ends it, unless `throughTakeover` is set; then the rest
// is waited out with the ghost off. A stopping machine throws, so callers need no check of their
// own.
void QLSession::waitNominal(int nominalMs, bool throughTakeover) {
    Clock& clock = ctx_.clock();
    const Clock::Nanos start = clock.now();
    const Clock::Nanos deadline = start + msToNanos(scaledMs(nominalMs));
    while (clock.now() < deadline) {
        if (ctx_.stopping()) throw QLSignal::exit(QLExit::stopped);
        if (ghost && realKeyWaiting()) {
            takeover();
            if (!throughTakeover) return;
            continue;
        }
        present();
        if (ghost) {
            restOnPollSteps(start, deadline);
            continue;
        }
        // Keys wait for the reader after the pause: only the cursor's phase can change before.
        const Clock::Nanos due = std::min(deadline, nextCursorPhase());
        ctx_.sleepMs(std::chrono::duration<double, std::milli>(due - clock.now()).count());
    }
}

void QLSession::restOnPollSteps(Clock::Nanos start, Clock::Nanos deadline) {
    // The ghost's pauses look for a person's key every 15 ms from their start. Steps that end
    // showing nothing new are slept through in one wait; a key wakes it and is taken at the end
    // of its step, as the steady look would have found it.
    Clock& clock = ctx_.clock();
    const Clock::Nanos step = msToNanos(kPollMs);
    // Rounds a moment up to a whole step counted from the start. With 15 ms steps, 31 ms after the
    // start becomes 45, while exactly 30 stays 30 because one nanosecond less than a step is added
    // before dividing.
    const auto stepEndAtOrAfter = [&](Clock::Nanos t) {
        const Clock::Nanos into = t - start;
        return into <= Clock::Nanos::zero() ? start : start + (into + step - Clock::Nanos(1)) / step * step;
    };
    // Rounding up can carry the rest past the deadline by less than a step: a pause of 100 ms ends
    // at 105.
    const Clock::Nanos until = std::min(stepEndAtOrAfter(deadline), stepEndAtOrAfter(nextCursorPhase()));
    for (;;) {
        ctx_.restUntil(until);
        const Clock::Nanos now = clock.now();
        if (now >= until || ctx_.stopping()) return;
        if (realKeyWaiting()) {
            // A key noticed 31 ms after the start is left until 45: 31 / 15 gives 2, plus 1, times
            // 15. The key is only waited for here; waitNominal takes it on its next pass.
            const Clock::Nanos stepEnd = start + ((now - start) / step + 1) * step;
            ctx_.sleepMs(std::chrono::duration<double, std::milli>(stepEnd - now).count());
            return;
        }
    }
}

bool QLSession::realKeyWaiting() {
    return ctx_.keyboard().keypressed();
}

// Each pass looks at one source of keys and starts over when something changed, so a takeover or a
// finished script falls through to the user's keys. While the ghost is on, a real key goes to
// takeover and is not returned from here.
DOSKey QLSession::readKey(const QLIdleScript& onIdle) {
    while (!ctx_.stopping()) {
        if (ghost) {
            if (realKeyWaiting()) {
                takeover();
                continue;
            }
            if (const auto key = nextGhostKey()) return *key;
            continue;
        }
        // Keys held in typeAhead go out before new ones and as they stand; only keys read from the
        // keyboard are converted by latin1Key.
        if (!typeAhead.empty()) {
            lastKeyTime = ctx_.clock().now();
            const DOSKey key = typeAhead.front();
            typeAhead.pop_front();
            return key;
        }
        if (const auto key = ctx_.keyboard().tryReadkey()) {
            lastKeyTime = ctx_.clock().now();
            return latin1Key(*key);
        }
        const MachineSettings& settings = ctx_.settings();
        // One second is the longest rest, so the settings and the stop request are looked at again
        // even when no cursor blinks.
        Clock::Nanos due = std::min(nextCursorPhase(), ctx_.clock().now() + std::chrono::seconds(1));
        if (onIdle && settings.autorunEnabled) {
            // The limit is never under 5 seconds: a setting of 2 still waits for 5.
            const double limit = std::max(settings.autoTypeStart, 5);
            const double idle = std::chrono::duration<double>(ctx_.clock().now() - lastKeyTime).count();
            if (idle > limit) {
                // The script is made only now, because making it has effects: ghostDemo switches
                // the turn between Easel and Abacus, and the one from editLine depends on what is
                // typed at this moment.
                startGhost(onIdle());
                continue;
            }
            // Just past the limit, so the check above sees it passed.
            due = std::min(due, lastKeyTime + msToNanos(limit * 1000.0) + msToNanos(kPollMs));
        }
        present();
        ctx_.restUntil(due);
    }
    throw QLSignal::exit(QLExit::stopped);
}

void QLSession::startGhost(QLGhostScript script) {
    ghost = true;
    ghostChars.clear();
    ghostQueue.assign(script.begin(), script.end());
}

// A typing step is unpacked into ghostChars and handed out one character per call, while waits are
// spent here without returning. An empty result means that the script has ended or the user has
// taken over, and readKey then looks again.
std::optional<DOSKey> QLSession::nextGhostKey() {
    if (!ghost) return std::nullopt;
    RandomSource& random = ctx_.random();
    for (;;) {
        if (!ghostChars.empty()) {
            pause(60 + random.uniformInt(0, 100));
            // The pause may have run takeover, which empties ghostChars and the queue. Without
            // this check front() would be called on an empty string.
            if (!ghost) return std::nullopt;
            const auto c = static_cast<unsigned char>(ghostChars.front());
            ghostChars.erase(0, 1);
            // Codes of 128 and above are typed as a space.
            return DOSKey::ch(c < 128 ? c : 32);
        }
        if (ghostQueue.empty()) {
            ghost = false;
            // The idle time starts again here, so the next demonstration waits the full limit
            // after this one.
            lastKeyTime = ctx_.clock().now();
            return std::nullopt;
        }
        // A copy, because the step is removed at once and a pause further down may clear the whole
        // queue.
        const QLGhostAction step = ghostQueue.front();
        ghostQueue.pop_front();
        switch (step.kind) {
        case QLGhostAction::Kind::type:
            ghostChars = step.text;
            break;
        case QLGhostAction::Kind::key:
            pause(200 + random.uniformInt(0, 200));
            if (!ghost) return std::nullopt;
            return step.key;
        case QLGhostAction::Kind::wait:
            pause(step.ms);
            break;
        }
        if (!ghost) return std::nullopt;
    }
}

// The key that interrupts the ghost is used up and later ones are flushed, so the user starts with
// no stray input. Escape alone has a further effect, and it is thrown last, when the ghost is off
// and its typing has been removed.
void QLSession::takeover() {
    DOSKeyboard& keyboard = ctx_.keyboard();
    const auto key = keyboard.tryReadkey();
    ghost = false;
    ghostQueue.clear();
    ghostChars.clear();
    typeAhead.clear();
    keyboard.flush();
    ctx_.setGhostActive(false);
    ctx_.delayInterrupted() = false;
    lastKeyTime = ctx_.clock().now();
    eraseGhostTyping();
    if (takeoverEraser_) takeoverEraser_();
    if (key && key->kind == DOSKey::Kind::escape) throw QLSignal::exit(QLExit::escape);
}

// The first `editOwn_` characters of the line belong to the user and stay. With nothing of the
// user's and "DIR" typed by the ghost, three characters go, from the buffer and the window
// together. Outside editLine there is no buffer and nothing happens.
void QLSession::eraseGhostTyping() {
    if (!editBuffer_ || editBuffer_->size() <= editOwn_) return;
    while (editBuffer_->size() > editOwn_) {
        editBuffer_->pop_back();
        w0.backspace();
    }
    placeEditCursor();
    dirty = true;
}

void QLSession::placeEditCursor() {
    const QLRect r = w0.cursorRect();
    const QLCursorOverlay overlay{r.x, r.y, r.w, r.h, static_cast<int>(qlColour(w0.ink))};
    // Only a changed cursor asks for a new picture, so repeated calls at the same place cost no
    // redraw.
    if (cursorOverlay != overlay) dirty = true;
    cursorOverlay = overlay;
}

// The first turn is drawn by chance and later ones alternate. The opposite is stored as soon as a
// script is made, so a demonstration that is broken off still counts as a turn.
QLGhostScript QLSession::ghostDemo() {
    auto& flag = memory_.nextIsEasel;
    if (!flag) flag = ctx_.random().chance(0.5);
    const bool easel = *flag;
    flag = !easel;
    return qlGhostDemo(easel, easel ? QLGhostScript{} : qlAbacusGhost());
}

Clock::Nanos QLSession::nextCursorPhase() {
    const Clock::Nanos now = ctx_.clock().now();
    if (!cursorOverlay) return now + std::chrono::seconds(1);
    // Phases last 0.4 s from the clock's zero (cursorPhase).
    const Clock::Nanos phase = std::chrono::milliseconds(400);
    // The next multiple of 400 ms that lies strictly ahead: at 1000 ms the division gives 2, so
    // 1200. At exactly 1200 it gives 1600, never the present moment, which would make the waits
    // spin.
    return (now / phase + 1) * phase;
}

// The time times 2.5 counts the phases, and even ones show the cursor: on from 0 to 0.4 s, off to
// 0.8 s. Without a cursor the answer is false, so present may use the overlay whenever this is
// true.
bool QLSession::cursorPhase() {
    if (!cursorOverlay) return false;
    const double seconds = std::chrono::duration<double>(ctx_.clock().now()).count();
    return static_cast<long long>(std::floor(seconds * 2.5)) % 2 == 0;
}

// The cursor is painted on the frame's copy and never on the canvas, so hiding it takes only
// another copy. Nothing is done while the canvas and the phase are both unchanged, which lets the
// wait loops call this freely.
void QLSession::present() {
    const bool phase = cursorPhase();
    if (!dirty && phase == lastBlinkOn_) return;
    auto& px = frame_.pixels();
    std::copy(canvas.px.begin(), canvas.px.end(), px.begin());
    if (phase) {
        const QLCursorOverlay& o = *cursorOverlay;
        const int c = o.colour & 6;
        frame_.clearClip();
        frame_.fillRect(o.x, o.y, o.w, o.h, static_cast<std::uint8_t>(c == 6 ? 7 : c));
    }
    frame_.present(ctx_.screen());
    dirty = false;
    lastBlinkOn_ = phase;
}

void QLSession::report(std::string_view text) {
    basic_.report(text);
}

// The buffer and window 0 are changed in step, so that eraseGhostTyping can later take back as
// many characters from one as from the other. Enter returns the line, Escape throws, and Tab and
// Ctrl-C change nothing.
std::string QLSession::editLine() {
    std::string buffer;
    editBuffer_ = &buffer;
    editOwn_ = 0;
    // The buffer is a local that takeover reaches through editBuffer_. Clearing the pointer in a
    // destructor covers a thrown exit too, so no pointer to a dead string is left behind.
    struct Leave {
        QLSession& s;
        ~Leave() {
            s.cursorOverlay.reset();
            s.editBuffer_ = nullptr;
        }
    } leave{*this};
    for (;;) {
        placeEditCursor();
        // The script begins with one Backspace for each character already typed: with "RUN" left
        // standing, three of them come before the demonstration, which then types on an empty
        // line.
        const DOSKey key = readKey([this, &buffer] {
            QLGhostScript s(buffer.size(), A::press(DOSKey::backspace()));
            const QLGhostScript demo = ghostDemo();
            s.insert(s.end(), demo.begin(), demo.end());
            return s;
        });
        const bool ghostKey = ghost; // the ghost is still on after a key of its own
        switch (key.kind) {
        case DOSKey::Kind::character:
            buffer += static_cast<char>(key.value);
            w0.putChar(key.value);
            break;
        case DOSKey::Kind::extended:
            // The last line is recalled only into an empty one, so it is never joined to text
            // already typed.
            if (isKey(key, DOSExtendedKey::up) && buffer.empty() && !lastLine.empty()) {
                buffer = lastLine;
                w0.write(lastLine);
            }
            break;
        case DOSKey::Kind::backspace:
            if (!buffer.empty()) {
                buffer.pop_back();
                w0.backspace();
            }
            break;
        case DOSKey::Kind::enter:
            w0.newline();
            dirty = true;
            // An empty line is not remembered, so Up still brings back the last one that had text.
            if (!buffer.empty()) lastLine = buffer;
            return buffer;
        case DOSKey::Kind::escape:
            throw QLSignal::exit(QLExit::escape);
        case DOSKey::Kind::tab:
        case DOSKey::Kind::ctrlC:
            break;
        }
        // A ghost's key leaves the user's part as it was, or shorter after a Backspace.
        editOwn_ = ghostKey ? std::min(editOwn_, buffer.size()) : buffer.size();
        dirty = true;
    }
}

void QLSession::enterLine(std::string_view line) {
    basic_.enterLine(line);
}

// The cursor goes first, or present would paint it over the noise. Five pictures of 280 ms and a
// last wait of 1200 make 2.6 nominal seconds. It never returns: the signal unwinds the interpreter
// up to run.
void QLSession::crash() {
    cursorOverlay.reset();
    for (int i = 0; i < 5; ++i) {
        canvas.garbage(true, ctx_.random());
        dirty = true;
        pause(280);
    }
    pause(1200);
    throw QLSignal::exit(QLExit::crashed);
}

void QLSession::bootDOS() {
    canvas.fill(0);
    dirty = true;
    pause(400);
    throw QLSignal::exit(QLExit::bootDOS);
}

// With no password set the exit is immediate. Escape and a wrong password return to the caller
// with the session still running; only a match leaves the loop and reaches the exit below.
void QLSession::exitPelmora() {
    if (!ctx_.settings().exitPassword.empty()) {
        w0.write("Password: ");
        dirty = true;
        std::string entry;
        for (;;) {
            // If nobody answers and the idle ghost is allowed, it presses Escape, so the question
            // is cancelled instead of standing forever.
            const DOSKey key = readKey([] { return QLGhostScript{A::press(DOSKey::escape())}; });
            if (key.kind == DOSKey::Kind::character) {
                entry += static_cast<char>(key.value);
                w0.putChar('*');
            } else if (key.kind == DOSKey::Kind::backspace) {
                if (!entry.empty()) {
                    entry.pop_back();
                    w0.backspace();
                }
            } else if (key.kind == DOSKey::Kind::escape) {
                w0.newline();
                dirty = true;
                return;
            } else if (key.kind == DOSKey::Kind::enter) {
                w0.newline();
                dirty = true;
                if (ctx_.exitPasswordMatches(entry)) break;
                report("wrong password");
                return;
            }
            dirty = true;
        }
    }
    ctx_.doExit();
    ctx_.requestStop();
    // The stop has been requested by now, but this code would still run on; the signal takes it
    // out of the interpreter and the session.
    throw QLSignal::exit(QLExit::stopped);
}

// The interpreter's port.
QLWindow& QLSession::window(int channel) {
    // A channel other than 0 or 1 gets w2 without an error, so the range has to be checked before
    // the call.
    return channel == 0 ? w0 : channel == 1 ? w1 : w2;
}
bool QLSession::beepPlayable() {
    return ctx_.playable(SoundEffect::qlBeep);
}
void QLSession::tone(double frequency, int durationMs) {
    ctx_.sound().tone(frequency, durationMs);
}
void QLSession::silence() {
    ctx_.sound().stop();
}
Clock::Nanos QLSession::now() {
    return ctx_.clock().now();
}
void QLSession::sleepMs(double ms) {
    ctx_.sleepMs(ms);
}
double QLSession::delayScale() {
    return ctx_.guestScale();
}
std::time_t QLSession::wallTime() {
    return ctx_.clock().wallTime();
}
RandomSource& QLSession::random() {
    return ctx_.random();
}
bool QLSession::stopping() {
    return ctx_.stopping();
}
// Reads the keyboard without waiting and looks at neither the ghost's script nor typeAhead. It
// does not reset the idle time as readKey does.
std::optional<DOSKey> QLSession::takeKey() {
    if (const auto key = ctx_.keyboard().tryReadkey()) return latin1Key(*key);
    return std::nullopt;
}
DOSKey QLSession::latin1Key(DOSKey key) {
    // The keyboard delivers code page 437; the QL's characters are Latin-1.
    if (key.kind == DOSKey::Kind::character) key.value = Cp437::toLatin1(key.value);
    return key;
}
void QLSession::cartDir(int drive) {
    qlCartDir(*this, drive);
}
void QLSession::cartLoad(int drive, const std::string& name, bool run) {
    qlCartLoad(*this, drive, name, run);
}
void QLSession::cartSave(int drive, const std::string& name) {
    qlCartSave(*this, drive, name);
}
void QLSession::cartExec(int drive, const std::string& name) {
    qlCartExec(*this, drive, name);
}

// Screen and sound are switched to the QL before the session exists and back after it is gone. As
// run turns exceptions into codes, a failure inside it still reaches the lines that restore DOS.
QLExit qlRunSession(GuestContext& ctx, bool ghost, QLMemory* memory) {
    ctx.keyboard().clearHeld();
    DOSScreen& screen = ctx.screen();
    screen.cursoroff();
    screen.enterPixelMode(0, QLCanvas::width, QLCanvas::height, qlPalette(), 4.0 / 3.0);
    ctx.useSoundOf(SoundSystem::ql);
    QLExit code = QLExit::stopped;
    {
        // The inner block ends the session before the pixel mode is left and the DOS sound
        // returns, so its destructor still finds the QL's surroundings.
        QLSession session(ctx, ghost, memory);
        code = session.run();
    }
    // The tone is stopped before the sound system changes, while the QL's is still the one in use.
    if (ctx.settings().soundEnabled) ctx.sound().stop();
    ctx.useSoundOf(SoundSystem::dos);
    screen.leavePixelMode();
    screen.cursoron();
    return code;
}

namespace {
GuestDescriptor qlGuest() {
    using namespace Tile;
    const GuestColour red{255, 32, 32}, green{0, 192, 0};
    GuestDescriptor g;
    g.id = "ql";
    g.title = "Sinclair QL";
    g.bootWords = {"QL"};
    g.bootHandsOnWords = true;
    g.programNames = {"QL", "QL.EXE"};
    g.ghost.configKey = "AutoQL";
    g.ghost.subtitle = "SuperBASIC demo, Easel or Abacus, then CALL 0";
    g.ghost.typed = "ql";
    g.ghost.words = {"DEMO"};
    g.ghost.visitSeconds = 110;
    g.tile = {fill(0, 0, 34, 34, black), frame(3, 3, 13, 21, red, 1.5), frame(18, 3, 13, 21, red, 1.5),
              fill(3, 26, 28, 5, green), fill(5, 7, 8, 1.6, green),     fill(5, 11, 6, 1.6, white)};
    g.forecastLight = {224, 38, 27};
    g.forecastDark = {255, 69, 58};
    g.searchWords = "ql sinclair";
    return g;
}
} // namespace

// The lambda shares ownership of the memory, so it outlives each session and the turns between
// Easel and Abacus carry on from one boot to the next. The cartridge is not part of it and starts
// anew.
GuestEntry qlEntry() {
    auto memory = std::make_shared<QLMemory>();
    return {"ql",
            [memory](GuestContext& ctx, const Params& params) {
                bool ghost = false;
                for (const std::string& p : params) {
                    const std::string u = qlUpper(p);
                    ghost = ghost || u == "DEMO" || u == "AUTO" || u == "AUTORUN";
                }
                if (!ctx.ghostActive()) {
                    // Keys typed at the DOS prompt do not reach the QL.
                    ctx.delayInterrupted() = false;
                    ctx.keyboard().flush();
                }
                debugLog(ghost ? "cmdBootQL: starting with the ghost" : "cmdBootQL: starting");
                const QLExit code = qlRunSession(ctx, ghost, memory.get());
                // Checked before the text screen is cleared, so a stop during the session leaves
                // the DOS screen alone.
                if (ctx.stopping()) return GuestEnd::stopped;
                DOSScreen& screen = ctx.screen();
                screen.textcolor(7);
                screen.textbackground(0);
                screen.clrscr();
                switch (code) {
                case QLExit::bootDOS:
                case QLExit::crashed:
                    return GuestEnd::restartPC;
                case QLExit::escape:
                    return GuestEnd::banner;
                case QLExit::stopped:
                    break;
                }
                return GuestEnd::stopped;
            },
            qlGuest()};
}
