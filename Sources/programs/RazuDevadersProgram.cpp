// SPDX-License-Identifier: GPL-2.0-or-later
#include "RazuDevadersProgram.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "GuestContext.hpp"

namespace {

constexpr double frameMs = 1000.0 / 30.0;

// The format must take one long long. Even the longest such value, 20 characters with its sign,
// fits the buffer.
std::string number(const char* format, long long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

double secondsBetween(Clock::Nanos from, Clock::Nanos to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

// Works byte by byte on code page 437 text, so the length stays the same; invDrawCentered relies
// on that when it measures the text before conversion.
std::string invUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // char may be signed, and then 0x84 would be negative and match none of the umlaut tests.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z')
            c = static_cast<char>(b - 32);
        else if (b == 0x84) // ä
            c = '\x8E';
        else if (b == 0x94) // ö
            c = '\x99';
        else if (b == 0x81) // ü
            c = '\x9A';
    }
    return out;
}

// --- the machine's side of the rules ---

int RazuDevadersProgram::uniformInt(int lo, int hi) {
    return ctx_.random().uniformInt(lo, hi);
}
std::uint64_t RazuDevadersProgram::randomBits() {
    return ctx_.random().engine()();
}
bool RazuDevadersProgram::heldLeft() {
    return ctx_.keyboard().isHeld(DOSExtendedKey::left);
}
bool RazuDevadersProgram::heldRight() {
    return ctx_.keyboard().isHeld(DOSExtendedKey::right);
}
bool RazuDevadersProgram::playable() {
    return ctx_.playable(SoundEffect::dosRazuDevaders);
}
void RazuDevadersProgram::tone(double frequency, int durationMs) {
    ctx_.dosTone(frequency, durationMs);
}

// Blocks for three pauses of 80 ms while invUpdate is still under way. For a cannon at 153 the
// block starts at 151 and is 18 wide, 2 pixels beyond the cannon on either side.
void RazuDevadersProgram::explode(std::int64_t playerX) {
    const std::int64_t left = std::max<std::int64_t>(0, playerX - 2);
    const std::int64_t width = playerX + 15 - left + 1;
    // Ends in color 0, which wipes the cannon. Rows 178 to 189 are covered, so the ground line at
    // 190 stays.
    for (std::uint8_t color : {std::uint8_t{14}, std::uint8_t{4}, std::uint8_t{0}}) {
        canvas_.fillRect(static_cast<int>(left), 178, static_cast<int>(width), 12, color);
        present();
        ctx_.mydelay(80);
    }
}

void RazuDevadersProgram::present() {
    canvas_.present(ctx_.screen());
}

// --- entry, title, loop and replay ---

void RazuDevadersProgram::runRazuDevaders(bool autoBot) {
    ctx_.delayInterrupted() = false;
    // A key left over from before the start would otherwise end the title at once.
    ctx_.keyboard().flush();
    ctx_.screen().enterPixelMode(0, frameWidth, frameHeight);
    canvas_.fill(0);
    canvas_.invalidate();
    // No key within 30 seconds, or a stop, means no game, also when the computer is to play. Pixel
    // mode is left on either way.
    if (invTitleSequence(30) && !ctx_.stopping()) {
        InvadersState state = RazuDevaders::startingState(autoBot);
        invGameLoop(state, autoBot);
    }
    ctx_.screen().leavePixelMode();
}

// Returns true when a key was pressed, false when the time ran out or the program is being
// stopped.
bool RazuDevadersProgram::invTitleSequence(double timeoutSeconds) {
    std::vector<Star> stars(80);
    static constexpr std::uint8_t starColors[5] = {7, 8, 11, 12, 15};
    for (Star& s : stars) {
        s.twinkles = uniformInt(0, 2) == 0;
        s.x = uniformInt(0, frameWidth - 1);
        s.y = uniformInt(0, frameHeight - 1);
        s.color = starColors[uniformInt(0, 4)];
        s.phase = uniformInt(0, 119);
        s.period = 60 + uniformInt(0, 80);
    }
    Clock& clock = ctx_.clock();
    const Clock::Nanos start = clock.now();
    const Clock::Nanos end = start + msToNanos(timeoutSeconds * 1000.0);
    const Clock::Nanos creditEnd = start + msToNanos(2000);
    if (ctx_.stopping()) return false;

    int shipX = -16, pictureCounter = 0, blinkCounter = 0, frameCounter = 0, alienFrame = 0;
    bool promptVisible = true;
    for (;;) {
        const Clock::Nanos now = clock.now();
        if (now >= end) return false;
        // The key is taken out of the buffer here, so it does not also act in the game.
        if (ctx_.keyboard().tryReadkey()) return true;

        // The ship moves one pixel a frame and starts over at -16 once it is past the right edge.
        if (++shipX >= 337) shipX = -16;
        if (++pictureCounter >= 20) {
            pictureCounter = 0;
            alienFrame ^= 1;
        }
        if (++blinkCounter >= 15) {
            blinkCounter = 0;
            promptVisible = !promptVisible;
        }
        ++frameCounter;

        canvas_.fill(0);
        for (const Star& s : stars) {
            // A twinkling star is dark for 6 frames of each period. With phase 10 and period 60
            // that is frames 50 to 55, then again 60 frames later.
            if (s.twinkles && (s.phase + frameCounter) % s.period < 6) continue;
            canvas_.setPixel(s.x, s.y, s.color);
        }
        drawSprite(invUfoSprite, shipX, 6);
        // 13 letters of 16 pixels make 208, so the title starts at x 56. The darker copy, set 2
        // right and 4 down, is drawn first so that the bright one lies over its shadow.
        const int x0 = (frameWidth - 16 * 13) / 2;
        invDrawText("VORN INVADERS", x0 + 2, 26, 8, 2);
        invDrawText("VORN INVADERS", x0, 22, 10, 2);
        invDrawCentered("FOR PELMORA", 46, 15, 1);
        invDrawCentered("- SCORE ADVANCE TABLE -", 68, 14, 1);
        // A line is 32 pixels for the picture plus 12 characters, 128 in all, which puts t at 96.
        // The aliens get 2 more because they are 12 wide and the ship 16.
        const int t = (frameWidth - (12 * 8 + 32)) / 2;
        drawSprite(invUfoSprite, t, 86);
        invDrawText("= ??? POINTS", t + 32, 86, 15, 1);
        drawSprite(invAlienSprite(0, alienFrame), t + 2, 102);
        invDrawText("=  30 POINTS", t + 32, 102, 11, 1);
        drawSprite(invAlienSprite(1, alienFrame), t + 2, 118);
        invDrawText("=  20 POINTS", t + 32, 118, 10, 1);
        drawSprite(invAlienSprite(2, alienFrame), t + 2, 134);
        invDrawText("=  10 POINTS", t + 32, 134, 14, 1);
        drawSprite(invPlayerSprite, 153, 158);
        if (promptVisible) invDrawCentered("PRESS ANY KEY TO PLAY", 180, 14, 1);
        if (now < creditEnd) invDrawCentered(creditLine, 192, 11, 1);
        present();

        ctx_.framePause(33);
        if (ctx_.stopping()) return false;
    }
}

// Empties the key buffer each frame, so several presses can act in the same frame.
void RazuDevadersProgram::keys(InvadersState& s) {
    while (std::optional<DOSKey> key = ctx_.keyboard().tryReadkey()) {
        const bool escape = key->kind == DOSKey::Kind::escape;
        const std::uint8_t ch = key->isChar() ? key->value : 0;
        const bool p = ch == 'P' || ch == 'p';
        // While paused, P resumes and Escape quits. Other keys are swallowed, so a space pressed
        // during the pause does not fire afterwards.
        if (s.paused) {
            if (p)
                s.paused = false;
            else if (escape)
                s.quit = true;
            continue;
        }
        if (escape || ch == 'Q' || ch == 'q')
            s.quit = true;
        else if (p)
            s.paused = true;
        else if (ch == ' ' && !s.autoBot)
            rules_.fire(s);
    }
}

// Plays games one after another until the player quits, declines a replay or the program is
// stopped. A frame takes keys first, then the rules, then the picture.
void RazuDevadersProgram::invGameLoop(InvadersState& state, bool autoBot) {
    Clock& clock = ctx_.clock();
    Clock::Nanos frameStart = clock.now();
    rules_.invInitWave(state);
    while (!ctx_.stopping()) {
        keys(state);
        if (state.quit) return;
        if (!state.paused) {
            // Before invUpdate, which moves the cannon by the playerVx chosen here.
            if (state.autoBot) rules_.invBotStep(state);
            rules_.invUpdate(state);
        }
        // Drawn during a pause too, so that the pause text appears and goes.
        drawFrame(state);
        if (!state.gameOver) {
            present();
            const double elapsedMs = secondsBetween(frameStart, clock.now()) * 1000.0;
            // Sleeps for what is left of the frame: 10 ms of work leaves about 23. A slow frame is
            // not made up for later, since frameStart is then taken anew.
            if (elapsedMs < frameMs) ctx_.sleepMs(frameMs - elapsedMs);
            frameStart = clock.now();
            continue;
        }
        // Lies over the last frame, which is in the canvas but has not been presented yet.
        invRenderGameOver();
        present();
        const std::optional<bool> again = invWaitForReplay();
        if (!again || !*again) return;
        state = RazuDevaders::startingState(autoBot);
        rules_.invInitWave(state);
        // Keeps the time spent on the replay question out of the first frame of the new game.
        frameStart = clock.now();
    }
}

// True means play again, false means no, and an empty result means the program is being stopped.
// The caller treats the last two alike.
std::optional<bool> RazuDevadersProgram::invWaitForReplay() {
    // Keys pressed during the game must not answer the question.
    ctx_.keyboard().flush();
    Clock& clock = ctx_.clock();
    const Clock::Nanos start = clock.now();
    if (ctx_.stopping()) return std::nullopt;
    for (;;) {
        // With autorun on, silence counts as no after autoTypeStart seconds but not before 5: a
        // setting of 3 waits 5, one of 20 waits 20. With autorun off there is no time limit.
        if (ctx_.settings().autorunEnabled &&
            secondsBetween(start, clock.now()) >
                static_cast<double>(std::max(5, ctx_.settings().autoTypeStart)))
            return false;
        if (std::optional<DOSKey> key = ctx_.keyboard().tryReadkey()) {
            const std::uint8_t ch = key->isChar() ? key->value : 0;
            if (key->kind == DOSKey::Kind::enter || ch == 'Y' || ch == 'y') return true;
            if (key->kind == DOSKey::Kind::escape || ch == 'N' || ch == 'n' || ch == 'Q' || ch == 'q')
                return false;
        }
        ctx_.framePause(20);
        if (ctx_.stopping()) return std::nullopt;
    }
}

// --- drawing ---

void RazuDevadersProgram::drawSprite(const InvSprite& sprite, std::int64_t x, std::int64_t y) {
    canvas_.blit(sprite.pixels, sprite.width, sprite.height, static_cast<int>(x), static_cast<int>(y),
                 invTransparent);
}

void RazuDevadersProgram::invDrawGlyph(const InvGlyph& glyph, int x, int y, std::uint8_t color, int scale) {
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            // Bit 7 is the left column. Clear bits are skipped, so whatever lies behind the letter
            // shows through.
            if (!(glyph[static_cast<std::size_t>(row)] & (0x80 >> col))) continue;
            if (scale == 1)
                canvas_.setPixel(x + col, y + row, color);
            else
                canvas_.fillRect(x + col * scale, y + row * scale, scale, scale, color);
        }
}

void RazuDevadersProgram::invDrawText(std::string_view text, int x, int y, std::uint8_t color, int scale) {
    const auto& font = invFont();
    const InvGlyph& space = font.at(' ');
    for (char c : invUpper(text)) {
        auto it = font.find(c);
        // A character the font lacks is drawn as a space and still takes its 8 columns, so the
        // rest of the line keeps its place.
        invDrawGlyph(it == font.end() ? space : it->second, x, y, color, scale);
        x += 8 * scale;
    }
}

void RazuDevadersProgram::invDrawCentered(std::string_view text, int y, std::uint8_t color, int scale, int dx,
                                          int dy) {
    // Example: 21 characters at scale 1 are 168 pixels wide and start at x 76. dx and dy then
    // shift the text from there.
    const int x = (frameWidth - static_cast<int>(text.size()) * 8 * scale) / 2 + dx;
    invDrawText(text, x, y + dy, color, scale);
}

void RazuDevadersProgram::invRenderHUD(const InvadersState& s) {
    // Padded to five digits, so 450 shows as 00450; a longer score takes more columns.
    invDrawText("SCORE " + number("%05lld", s.score), 4, 4, 15, 1);
    invDrawText("WAVE " + number("%lld", s.wave + 1), 132, 4, 15, 1);
    invDrawText("LIVES " + number("%lld", s.lives), 256, 4, 15, 1);
    canvas_.fillRect(0, 14, frameWidth, 1, 10);
    // Shows a shot-down ship's value until the frame count invResolveCollisions set, 60 frames
    // after the hit.
    if (s.frameTicks < s.lastUFOPointsExpires && s.lastUFOPoints > 0)
        invDrawText(number("%lld", s.lastUFOPoints), 152, 20, 4, 1);
}

void RazuDevadersProgram::invRenderBunkers(const InvadersState& s) {
    for (const Bunker& b : s.bunkers)
        for (int row = 0; row < Bunker::height; ++row)
            for (int col = 0; col < Bunker::width; ++col)
                if (b.mask[static_cast<std::size_t>(row * Bunker::width + col)])
                    canvas_.setPixel(static_cast<int>(b.x) + col, static_cast<int>(b.y) + row, 11);
}

void RazuDevadersProgram::invRenderAliens(const InvadersState& s) {
    // swarmFrame flips with every swarm step, so the legs move faster as the swarm does.
    for (const Alien& a : s.aliens)
        if (a.alive) drawSprite(invAlienSprite(a.type, s.swarmFrame), a.x, a.y);
}

void RazuDevadersProgram::invRenderUFO(const InvadersState& s) {
    if (s.ufo) drawSprite(invUfoSprite, s.ufo->x, s.ufo->y);
}

void RazuDevadersProgram::invRenderPlayer(const InvadersState& s) {
    drawSprite(invPlayerSprite, s.playerX, RazuDevaders::cannonY);
    canvas_.fillRect(0, 190, frameWidth, 1, 10);
}

void RazuDevadersProgram::invRenderBullets(const InvadersState& s) {
    for (const Bullet& b : s.bullets)
        canvas_.fillRect(static_cast<int>(b.x), static_cast<int>(b.y), 1, 4, 15);
    for (const Bullet& b : s.alienBullets) {
        // Brings the remainder into 0 to 3 even for a negative sum. At x 30, y 40 it is 2 and the
        // upper half is drawn one pixel to the right; 2 rows further down it is 0 and the halves
        // swap, which makes the shot wriggle.
        const std::int64_t p = ((b.x + b.y) % 4 + 4) % 4;
        const int x = static_cast<int>(b.x), y = static_cast<int>(b.y);
        canvas_.fillRect(p >= 2 ? x + 1 : x, y, 1, 2, 14);
        canvas_.fillRect(p <= 1 ? x + 1 : x, y + 2, 1, 2, 14);
    }
}

void RazuDevadersProgram::invRenderGameOver() {
    // The larger box leaves a border 2 pixels wide around the black one.
    canvas_.fillRect(58, 68, 204, 64, 14);
    canvas_.fillRect(60, 70, 200, 60, 0);
    invDrawText("GAME OVER", 100, 80, 4, 2);
    invDrawText("PLAY AGAIN ? Y / N", 84, 110, 15, 1);
}

void RazuDevadersProgram::renderFrame(const InvadersState& s) {
    drawFrame(s);
    present();
}

// Later parts cover earlier ones, so shots lie over bunkers and aliens, and the pause text over
// all. It does not present, which lets invGameLoop add the game-over box before the picture is
// shown.
void RazuDevadersProgram::drawFrame(const InvadersState& s) {
    canvas_.fill(0);
    invRenderHUD(s);
    invRenderBunkers(s);
    invRenderAliens(s);
    invRenderUFO(s);
    invRenderPlayer(s);
    invRenderBullets(s);
    if (s.paused) invDrawText("PAUSED", 132, 100, 14, 2);
}
