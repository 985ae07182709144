// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The rules of the space-invaders game RazuDevaders: the game state and everything that
// changes it from frame to frame. Drawing, keys and timing live in RazuDevadersProgram.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct Alien {
    std::int64_t col = 0, row = 0;
    std::int64_t x = 0, y = 0; // top-left of the 12 by 8 box
    std::int64_t type = 0;
    std::int64_t points = 0;
    bool alive = true;
};

struct Bullet {
    std::int64_t x = 0, y = 0; // top pixel
    std::int64_t vy = 0;
};

struct UFO {
    std::int64_t x = 0, y = 0; // top-left of the 16 by 7 box
    std::int64_t vx = 0;
    std::int64_t points = 0;
};

struct Bunker {
    static constexpr int width = 22, height = 16;
    std::int64_t x = 0, y = 0;
    std::array<std::uint8_t, width * height> mask{}; // row order, 1 solid
};

struct InvadersState {
    std::vector<Alien> aliens;
    std::int64_t aliveCount = 0;
    std::int64_t swarmDir = 1;
    std::int64_t swarmTimer = 0;
    std::int64_t swarmTickInterval = 30;
    std::int64_t swarmFrame = 0;
    std::int64_t playerX = 153;
    std::int64_t playerVx = 0;
    std::int64_t lives = 3;
    std::vector<Bullet> bullets;
    std::vector<Bullet> alienBullets;
    std::optional<UFO> ufo;
    std::int64_t nextUFOSpawn = 0;
    std::int64_t lastUFOPoints = 0;
    std::int64_t lastUFOPointsExpires = 0;
    std::vector<Bunker> bunkers;
    std::int64_t score = 0;
    std::int64_t wave = 0;
    std::int64_t frameTicks = 0;
    bool paused = false;
    bool gameOver = false;
    bool quit = false;
    bool autoBot = false;
};

// What the rules need from the machine: chance, the held arrows, sound and the explosion.
class InvadersWorld {
  public:
    virtual ~InvadersWorld() = default;
    virtual int uniformInt(int lo, int hi) = 0;
    virtual std::uint64_t randomBits() = 0;
    virtual bool heldLeft() = 0;
    virtual bool heldRight() = 0;
    // Whether the game's sound effect may play now.
    virtual bool playable() = 0;
    virtual void tone(double frequency, int durationMs) = 0;
    // The cannon's explosion, drawn into the current picture; returns when it is over.
    virtual void explode(std::int64_t playerX) = 0;
};

class RazuDevaders {
  public:
    explicit RazuDevaders(InvadersWorld& world) : world_(world) {}

    static const std::array<std::uint8_t, Bunker::width * Bunker::height>& invBunkerShape();
    static std::vector<Bunker> invFreshBunkers();
    // The state of a new game, before its first wave is set up.
    static InvadersState startingState(bool autoBot);

    void invInitWave(InvadersState& state);
    void invUpdate(InvadersState& state);
    void invStepSwarm(InvadersState& state);
    void invSpawnAlienShot(InvadersState& state);
    void invUpdateUFO(InvadersState& state);
    void invResolveCollisions(InvadersState& state);
    void invPlayerHit(InvadersState& state);
    bool invBunkerHit(std::int64_t x, std::int64_t y, InvadersState& state, int radius);
    // The cannon's shot, when none is in flight.
    void fire(InvadersState& state);
    // The computer player's choice for one frame.
    void invBotStep(InvadersState& state);

    static constexpr std::int64_t cannonY = 180;
    static constexpr std::int64_t shotStartY = 176;

  private:
    void sound(double frequency, int durationMs);
    void ufoGone(InvadersState& state);

    InvadersWorld& world_;
};
