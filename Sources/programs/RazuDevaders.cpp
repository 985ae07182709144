// SPDX-License-Identifier: GPL-2.0-or-later
#include "RazuDevaders.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

// Indexed by alien row, top row first: row 0 is type 0 and worth 30, rows 1 and 2 are type 1 and
// worth 20, the two lowest are type 2 and worth 10.
constexpr std::int64_t rowTypes[5] = {0, 1, 1, 2, 2};
constexpr std::int64_t rowPoints[5] = {30, 20, 20, 10, 10};
constexpr std::int64_t ufoPoints[4] = {50, 100, 150, 300};

bool living(const Alien& a) {
    return a.alive;
}

} // namespace

// Built on the first call and shared from then on. Bunkers take a copy of it, so damage to one
// leaves the pattern whole.
const std::array<std::uint8_t, Bunker::width * Bunker::height>& RazuDevaders::invBunkerShape() {
    static const auto shape = [] {
        std::array<std::uint8_t, Bunker::width * Bunker::height> m{};
        for (int row = 0; row < Bunker::height; ++row)
            for (int col = 0; col < Bunker::width; ++col) {
                bool solid;
                // Rows 0 to 2 widen to a sloped roof (columns 3 to 18, 2 to 19, 1 to 20), rows 3
                // to 10 are full, and rows 11 to 15 leave an opening at columns 6 to 15.
                if (row <= 2)
                    solid = col >= 3 - row && col <= row + 18;
                else if (row <= 10)
                    solid = true;
                else
                    solid = col <= 5 || col >= 16;
                m[static_cast<std::size_t>(row * Bunker::width + col)] = solid ? 1 : 0;
            }
        return m;
    }();
    return shape;
}

std::vector<Bunker> RazuDevaders::invFreshBunkers() {
    std::vector<Bunker> bunkers;
    for (std::int64_t x : {71, 123, 175, 227}) {
        Bunker b;
        b.x = x;
        b.y = 152;
        b.mask = invBunkerShape();
        bunkers.push_back(b);
    }
    return bunkers;
}

// There are no aliens yet and aliveCount is 0, which invUpdate would take for a cleared wave.
// invInitWave has to come first.
InvadersState RazuDevaders::startingState(bool autoBot) {
    InvadersState s;
    s.bunkers = invFreshBunkers();
    s.autoBot = autoBot;
    return s;
}

namespace {
constexpr double kLowestKillTone = 60;
} // namespace

void RazuDevaders::sound(double frequency, int durationMs) {
    if (world_.playable()) world_.tone(frequency, durationMs);
}

// Sets up the swarm and empties the air. Score, lives, wave number, cannon position and bunker
// damage carry over from the wave before.
void RazuDevaders::invInitWave(InvadersState& s) {
    s.aliens.clear();
    // The last column starts at 24 + 16 * 10 = 184, below the limit of 200, so all 11 columns fit
    // and a wave has 55 aliens.
    for (std::int64_t r = 0; r < 5; ++r)
        for (std::int64_t c = 0; c < 11 && 24 + 16 * c < 200; ++c)
            s.aliens.push_back(Alien{c, r, 24 + 16 * c, 32 + 14 * r, rowTypes[r], rowPoints[r], true});
    s.aliveCount = static_cast<std::int64_t>(s.aliens.size());
    s.swarmDir = 1;
    s.swarmTickInterval = 30;
    s.swarmTimer = 0;
    s.frameTicks = 0;
    s.bullets.clear();
    s.alienBullets.clear();
    s.ufo.reset();
    // Counted in frameTicks, so it must be set anew whenever that counter restarts. The first ship
    // comes 600 to 900 frames into the wave.
    s.nextUFOSpawn = 600 + world_.uniformInt(0, 300);
}

// One frame of play. Everything moves before invResolveCollisions runs, so hits are judged on the
// new positions, and the cleared-wave test comes last because that call may have killed the last
// alien.
void RazuDevaders::invUpdate(InvadersState& s) {
    ++s.frameTicks;
    // For the computer player playerVx is left as invBotStep set it before this call. For a
    // person, both arrows held cancel out.
    if (!s.autoBot) {
        const bool left = world_.heldLeft(), right = world_.heldRight();
        s.playerVx = right == left ? 0 : (right ? 3 : -3);
    }
    // The cannon is 14 wide, so at 298 its last column is 311, the same right limit the swarm
    // keeps.
    s.playerX = std::clamp<std::int64_t>(s.playerX + s.playerVx, 8, 298);

    if (++s.swarmTimer >= s.swarmTickInterval) {
        s.swarmTimer = 0;
        invStepSwarm(s);
        s.swarmFrame = s.swarmFrame == 0 ? 1 : 0;
    }
    // Backwards, so that erasing a shot does not make the loop skip the next one. A shot from 176
    // moves 5 a frame through y 26, 21 and 16, then goes at 11; y 21 lies within the flying ship's
    // rows 18 to 24.
    for (std::size_t i = s.bullets.size(); i-- > 0;) {
        s.bullets[i].y += s.bullets[i].vy;
        if (s.bullets[i].y <= 15) s.bullets.erase(s.bullets.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t i = s.alienBullets.size(); i-- > 0;) {
        s.alienBullets[i].y += s.alienBullets[i].vy;
        if (s.alienBullets[i].y > 200)
            s.alienBullets.erase(s.alienBullets.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (s.frameTicks % 14 == 0) invSpawnAlienShot(s);
    invUpdateUFO(s);
    invResolveCollisions(s);
    if (s.aliveCount == 0) {
        ++s.wave;
        invInitWave(s);
        // Has to follow invInitWave, which puts the interval back to 30. Wave counts from 0: wave
        // 1 starts at 26, wave 5 at 10, and from wave 6 on at 6.
        s.swarmTickInterval = std::max<std::int64_t>(6, 30 - 4 * s.wave);
    }
}

// The edges are measured afresh from the living aliens, so a swarm that has lost its outer columns
// travels further before it turns.
void RazuDevaders::invStepSwarm(InvadersState& s) {
    std::int64_t left = 0, right = 0;
    bool any = false;
    for (const Alien& a : s.aliens) {
        if (!living(a)) continue;
        left = any ? std::min(left, a.x) : a.x;
        right = any ? std::max(right, a.x + 12) : a.x + 12;
        any = true;
    }
    if (!any) return;
    // right is one past the last column. It starts at 196, and after 28 steps stands at 308, where
    // another 4 would pass 311. A turn takes a whole step: the swarm drops 6 and reverses but does
    // not move sideways.
    if ((s.swarmDir > 0 && right + 4 > 311) || (s.swarmDir < 0 && left - 4 <= 8)) {
        for (Alien& a : s.aliens)
            a.y += 6;
        s.swarmDir = -s.swarmDir;
    } else {
        for (Alien& a : s.aliens)
            a.x += 4 * s.swarmDir;
    }
    // Reaching the cannon's row ends the game however many lives are left. The lowest row starts
    // at y 88, so it takes 14 drops to bring it to 172, where its box ends at 180.
    for (const Alien& a : s.aliens)
        if (living(a) && a.y + 8 >= cannonY) {
            s.lives = 0;
            s.gameOver = true;
            return;
        }
}

void RazuDevaders::invSpawnAlienShot(InvadersState& s) {
    // The lowest living alien of each column, columns in the order first met.
    std::vector<const Alien*> shooters;
    // The pointers stay valid because s.aliens is not changed while they are in use.
    for (const Alien& a : s.aliens) {
        if (!living(a)) continue;
        auto it =
            std::find_if(shooters.begin(), shooters.end(), [&](const Alien* b) { return b->col == a.col; });
        if (it == shooters.end())
            shooters.push_back(&a);
        else if (a.y > (*it)->y)
            *it = &a;
    }
    if (shooters.empty()) return;
    const Alien* shooter =
        shooters[static_cast<std::size_t>(world_.uniformInt(0, static_cast<int>(shooters.size()) - 1))];
    // At most wave + 3 alien shots are in the air, 3 in the first wave. When that many are flying,
    // this turn to shoot lapses.
    if (static_cast<std::int64_t>(s.alienBullets.size()) < s.wave + 3)
        s.alienBullets.push_back(Bullet{shooter->x + 6, shooter->y + 8, 2});
}

// Ends a ship's visit, whether shot down or flown off, and sets the next one 900 to 1500 frames
// ahead.
void RazuDevaders::ufoGone(InvadersState& s) {
    s.ufo.reset();
    s.nextUFOSpawn = s.frameTicks + 900 + world_.uniformInt(0, 600);
}

void RazuDevaders::invUpdateUFO(InvadersState& s) {
    if (!s.ufo) {
        if (s.frameTicks < s.nextUFOSpawn) return;
        UFO u;
        const bool fromRight = (world_.randomBits() >> 17) & 1;
        // Both starting points lie wholly outside the 320 pixel picture, so the ship slides into
        // view.
        u.x = fromRight ? 336 : -16;
        u.vx = fromRight ? -2 : 2;
        u.y = 18;
        u.points = ufoPoints[world_.uniformInt(0, 3)];
        s.ufo = u;
        sound(220, 40);
    }
    UFO& u = *s.ufo;
    u.x += u.vx;
    // Gone once it has left the field in its direction of travel: a ship entering from the
    // right starts beyond the range and must still cross.
    const bool gone = (u.vx < 0 && u.x < -20) || (u.vx > 0 && u.x > 324);
    if (gone) {
        // u refers into s.ufo, which is empty after this call, so nothing below may use it.
        ufoGone(s);
        return;
    }
    // playable() is tested before the pitch is drawn. Through sound() the random number would be
    // used up even when nothing is heard.
    if (s.frameTicks % 12 == 0 && world_.playable()) world_.tone(200 + world_.uniformInt(0, 60), 18);
}

// A shot is spent on the first thing it meets, tried in the order alien, ship, bunker.
void RazuDevaders::invResolveCollisions(InvadersState& s) {
    for (std::size_t i = s.bullets.size(); i-- > 0;) {
        const Bullet shot = s.bullets[i];
        auto removeShot = [&] { s.bullets.erase(s.bullets.begin() + static_cast<std::ptrdiff_t>(i)); };
        // Just the shot's top pixel counts for a hit, not its full drawn length.
        auto hit = std::find_if(s.aliens.begin(), s.aliens.end(), [&](const Alien& a) {
            return a.alive && a.x <= shot.x && shot.x < a.x + 12 && a.y <= shot.y && shot.y < a.y + 8;
        });
        if (hit != s.aliens.end()) {
            hit->alive = false;
            // Must keep step with the alive flags, since invUpdate starts the next wave when it
            // reaches 0.
            --s.aliveCount;
            s.score += hit->points;
            removeShot();
            // Each kill speeds up the swarm by one frame per step, down to 4; in the first wave
            // that floor is reached after 26 kills.
            s.swarmTickInterval = std::max<std::int64_t>(4, s.swarmTickInterval - 1);
            // Lower with every wave, down to a tone the speaker still plays (wave 18 on).
            sound(std::max(600.0 - 30.0 * static_cast<double>(s.wave), kLowestKillTone), 50);
            continue;
        }
        if (s.ufo && s.ufo->x <= shot.x && shot.x < s.ufo->x + 16 && s.ufo->y <= shot.y &&
            shot.y < s.ufo->y + 7) {
            s.score += s.ufo->points;
            s.lastUFOPoints = s.ufo->points;
            s.lastUFOPointsExpires = s.frameTicks + 60;
            // Comes after the points have been read, because it empties s.ufo.
            ufoGone(s);
            removeShot();
            if (world_.playable()) {
                world_.tone(900, 40);
                world_.tone(1100, 40);
                world_.tone(1300, 60);
            }
            continue;
        }
        if (invBunkerHit(shot.x, shot.y, s, 2)) removeShot();
    }
    for (std::size_t i = s.alienBullets.size(); i-- > 0;) {
        const Bullet shot = s.alienBullets[i];
        if (invBunkerHit(shot.x, shot.y, s, 3)) {
            s.alienBullets.erase(s.alienBullets.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (s.playerX <= shot.x && shot.x < s.playerX + 14 && cannonY <= shot.y && shot.y <= cannonY + 7) {
            s.alienBullets.erase(s.alienBullets.begin() + static_cast<std::ptrdiff_t>(i));
            invPlayerHit(s);
            // invPlayerHit may have cleared the list, so i can no longer be used. It also means
            // one life at most is lost to shots in a frame.
            break;
        }
    }
}

// Looks for solid cells in a square around the point, then clears a disc: radius 2 takes up to 13
// cells, radius 3 up to 29. Where the neighbourhood is already empty the shot flies on.
bool RazuDevaders::invBunkerHit(std::int64_t x, std::int64_t y, InvadersState& s, int r) {
    for (Bunker& b : s.bunkers) {
        if (!(b.x <= x && x < b.x + Bunker::width && b.y <= y && y < b.y + Bunker::height)) continue;
        const std::int64_t lx = x - b.x, ly = y - b.y;
        // Without the column test, a cell left or right of the bunker would index into a
        // neighbouring row of the mask.
        auto inside = [](std::int64_t cx, std::int64_t cy) {
            return cx >= 0 && cx < Bunker::width && cy >= 0 && cy < Bunker::height;
        };
        auto cell = [&](std::int64_t cx, std::int64_t cy) -> std::uint8_t& {
            return b.mask[static_cast<std::size_t>(cy * Bunker::width + cx)];
        };
        bool solid = false;
        for (std::int64_t j = -r; j <= r && !solid; ++j)
            for (std::int64_t k = -r; k <= r && !solid; ++k)
                solid = inside(lx + k, ly + j) && cell(lx + k, ly + j) != 0;
        if (!solid) continue;
        for (std::int64_t j = -r; j <= r; ++j)
            for (std::int64_t k = -r; k <= r; ++k)
                if (k * k + j * j <= r * r && inside(lx + k, ly + j)) cell(lx + k, ly + j) = 0;
        return true;
    }
    return false;
}

void RazuDevaders::invPlayerHit(InvadersState& s) {
    --s.lives;
    if (world_.playable()) {
        world_.tone(160, 100);
        world_.tone(120, 120);
        world_.tone(80, 150);
    }
    // Runs before playerX is reset, so that the explosion appears where the cannon was hit, and
    // also for the last life. The game stands still meanwhile.
    world_.explode(s.playerX);
    if (s.lives <= 0) {
        s.gameOver = true;
        return;
    }
    s.playerX = 153;
    s.playerVx = 0;
    // Otherwise a shot already on its way could hit the fresh cannon at once.
    s.alienBullets.clear();
}

void RazuDevaders::fire(InvadersState& s) {
    if (!s.bullets.empty()) return;
    s.bullets.push_back(Bullet{s.playerX + 7, shotStartY, -5});
    sound(1200, 30);
}

void RazuDevaders::invBotStep(InvadersState& s) {
    const Alien* target = nullptr;
    // Strictly greater, so among aliens of equal height the first in the list wins: the leftmost
    // of the lowest living row.
    for (const Alien& a : s.aliens)
        if (a.alive && (!target || a.y > target->y)) target = &a;
    if (!target) return;
    const std::int64_t c = s.playerX + 7;

    std::optional<std::int64_t> dodge;
    // Threats are shots less than 9 pixels aside and from y 77 down to the cannon. With c at 160,
    // a shot at x 155 sends the cannon right; with several threats the last in the list decides.
    for (const Bullet& b : s.alienBullets)
        if (std::llabs(c - b.x) < 9 && 77 <= b.y && b.y < cannonY) dodge = b.x < c ? 3 : -3;
    if (dodge) {
        // One time in 60 it dodges the wrong way, so the computer player can lose.
        s.playerVx = world_.uniformInt(0, 59) == 0 ? -*dodge : *dodge;
        return;
    }
    if (c < target->x + 4) {
        s.playerVx = 2;
    } else if (c > target->x + 8) {
        s.playerVx = -2;
    } else {
        // The cannon's middle is under the alien's middle columns. It stops and fires with a
        // chance of one in three per frame, without aiming ahead of the swarm.
        s.playerVx = 0;
        if (world_.uniformInt(0, 2) == 0) fire(s);
    }
    if (world_.uniformInt(0, 59) == 0) s.playerVx = -s.playerVx;
}
