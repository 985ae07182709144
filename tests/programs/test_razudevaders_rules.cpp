// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of RazuDevaders on a bare state: swarm, shots, shields, the mystery ship, lives,
// waves and the computer player, with chance scripted where a test needs it.
#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <utility>
#include <vector>

#include "RandomSource.hpp"
#include "RazuDevaders.hpp"

namespace {

// Drives the rules one call at a time, with no screen or sound device. The world object answers
// what the rules ask of it, random numbers, held arrows and whether sound is on, and records the
// tones and explosions they send back. Before a test runs, the fixture builds a starting state and
// lays out the first wave; the test then edits that state by hand, calls a single rule or a whole
// frame update, and reads the result from state and recordings. Queued random answers are used up
// in the order of asking.
struct FakeWorld final : InvadersWorld {
    RandomSource random{11};
    std::deque<int> scripted; // answers of uniformInt before the seeded source takes over
    std::deque<std::uint64_t> bits;
    bool left = false, right = false, sound = true;
    std::vector<std::pair<double, int>> tones;
    std::vector<std::int64_t> explosions;

    // A scripted answer goes out as it is, without a check against lo and hi, so a test has to
    // queue its values in the order the rule draws them.
    int uniformInt(int lo, int hi) override {
        if (scripted.empty()) return random.uniformInt(lo, hi);
        const int v = scripted.front();
        scripted.pop_front();
        return v;
    }
    std::uint64_t randomBits() override {
        if (bits.empty()) return random.engine()();
        const auto v = bits.front();
        bits.pop_front();
        return v;
    }
    bool heldLeft() override { return left; }
    bool heldRight() override { return right; }
    bool playable() override { return sound; }
    void tone(double frequency, int durationMs) override { tones.emplace_back(frequency, durationMs); }
    void explode(std::int64_t playerX) override { explosions.push_back(playerX); }
};

struct Rules : ::testing::Test {
    FakeWorld world;
    RazuDevaders game{world};
    InvadersState state = RazuDevaders::startingState(false);
    void SetUp() override { game.invInitWave(state); }

    int solidCells(const Bunker& b) { return std::accumulate(b.mask.begin(), b.mask.end(), 0); }
    // keep is an index into the row-by-row list: 44 is the first alien of the bottom row, 54 the
    // last. The count has to change with the flags, since the end of a wave hangs on it.
    void killAllBut(std::size_t keep) {
        for (std::size_t i = 0; i < state.aliens.size(); ++i)
            state.aliens[i].alive = i == keep;
        state.aliveCount = 1;
    }
};

TEST_F(Rules, WaveSetUpPlacesFiveRowsOfElevenWithTheirTypesAndPoints) {
    ASSERT_EQ(state.aliens.size(), 55u);
    EXPECT_EQ(state.aliveCount, 55);
    const std::int64_t types[5] = {0, 1, 1, 2, 2}, points[5] = {30, 20, 20, 10, 10};
    for (const Alien& a : state.aliens) {
        EXPECT_EQ(a.x, 24 + 16 * a.col);
        EXPECT_EQ(a.y, 32 + 14 * a.row);
        EXPECT_EQ(a.type, types[a.row]);
        EXPECT_EQ(a.points, points[a.row]);
    }
    EXPECT_EQ(state.aliens[12].row, 1);
    EXPECT_EQ(state.aliens[12].col, 1);
    EXPECT_GE(state.nextUFOSpawn, 600);
    EXPECT_LE(state.nextUFOSpawn, 900);
}

TEST_F(Rules, FreshShieldHasItsArchAndStandsAtItsFourPlaces) {
    const auto shields = RazuDevaders::invFreshBunkers();
    ASSERT_EQ(shields.size(), 4u);
    const std::int64_t xs[4] = {71, 123, 175, 227};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shields[i].x, xs[i]);
        EXPECT_EQ(shields[i].y, 152);
    }
    const auto& m = RazuDevaders::invBunkerShape();
    auto row = [&](int r) {
        std::string s;
        for (int c = 0; c < 22; ++c)
            s += m[static_cast<std::size_t>(r * 22 + c)] ? '#' : '.';
        return s;
    };
    EXPECT_EQ(row(0), "...################...");
    EXPECT_EQ(row(2), ".####################.");
    EXPECT_EQ(row(10), "######################");
    EXPECT_EQ(row(11), "######..........######");
    EXPECT_EQ(row(15), "######..........######");
    EXPECT_EQ(solidCells(shields[0]), 290);
}

TEST_F(Rules, FirstSwarmStepAtFrameThirtyAndPictureToggles) {
    for (int f = 1; f < 30; ++f)
        game.invUpdate(state);
    EXPECT_EQ(state.aliens[0].x, 24);
    EXPECT_EQ(state.swarmFrame, 0);
    game.invUpdate(state);
    EXPECT_EQ(state.aliens[0].x, 28);
    EXPECT_EQ(state.swarmFrame, 1);
}

TEST_F(Rules, AtTheRightEdgeTheSwarmDropsAndTurnsWithoutMovingSideways) {
    for (Alien& a : state.aliens)
        a.x += 112; // right edge 308: 308 + 4 > 311
    // Alien 10 ends the top row at 24 + 160 + 112 = 296. The first step is spent on the drop of 6
    // and the turn; the second goes 4 pixels left.
    const Alien before = state.aliens[10];
    game.invStepSwarm(state);
    EXPECT_EQ(state.aliens[10].x, before.x);
    EXPECT_EQ(state.aliens[10].y, before.y + 6);
    EXPECT_EQ(state.swarmDir, -1);
    game.invStepSwarm(state);
    EXPECT_EQ(state.aliens[10].x, before.x - 4);
}

TEST_F(Rules, SwarmReachingTheCannonRowEndsTheGameWithLivesLeft) {
    struct Case {
        std::int64_t lowestLiving; // y of the bottom row before a sideways step
        bool deadBelow;            // a dead alien further down
        bool over;
    };
    // An alien is 8 pixels tall, so from y 171 its lower edge is at 179 and from 172 at 180, where
    // the cannon's top row lies. The middle case puts a dead alien at y 195 to show that only
    // living ones count.
    const Case cases[] = {{171, false, false}, {171, true, false}, {172, false, true}};
    for (const Case& c : cases) {
        game.invInitWave(state);
        state.gameOver = false;
        state.lives = 2;
        for (Alien& a : state.aliens)
            a.y = c.lowestLiving - 14 * (4 - a.row);
        if (c.deadBelow) {
            state.aliens[0].alive = false;
            state.aliens[0].y = 195;
        }
        game.invStepSwarm(state);
        EXPECT_EQ(state.gameOver, c.over) << c.lowestLiving;
        EXPECT_EQ(state.lives, c.over ? 0 : 2);
    }
}

TEST_F(Rules, AlienShotsStartAtFrameFourteenAndNeverExceedWavePlusThree) {
    state.playerX = 298; // out of the way of the shot
    for (int f = 1; f < 14; ++f)
        game.invUpdate(state);
    EXPECT_TRUE(state.alienBullets.empty());
    game.invUpdate(state);
    ASSERT_EQ(state.alienBullets.size(), 1u);
    // The shot still stands at its starting height of 96, so it does not move in the frame that
    // fires it. The swarm first steps at frame 30, hence the column origin of 24 below.
    const Bullet shot = state.alienBullets[0];
    EXPECT_EQ(shot.vy, 2);
    EXPECT_EQ((shot.x - 6 - 24) % 16, 0); // the middle of a column
    EXPECT_EQ(shot.y, 32 + 14 * 4 + 8);   // below the lowest row
    for (std::int64_t wave : {0, 2}) {
        state.wave = wave;
        const std::size_t cap = static_cast<std::size_t>(wave + 3);
        state.alienBullets.assign(cap - 1, Bullet{0, 190, 2});
        game.invSpawnAlienShot(state);
        EXPECT_EQ(state.alienBullets.size(), cap);
        game.invSpawnAlienShot(state);
        EXPECT_EQ(state.alienBullets.size(), cap);
    }
}

TEST_F(Rules, EachKillShortensTheStepDownToFourAndANewWaveResetsIt) {
    state.swarmTickInterval = 5;
    for (std::int64_t expected : {4, 4}) {
        auto it =
            std::find_if(state.aliens.begin(), state.aliens.end(), [](const Alien& a) { return a.alive; });
        state.bullets = {Bullet{it->x, it->y, -5}};
        game.invResolveCollisions(state);
        EXPECT_EQ(state.swarmTickInterval, expected);
    }
    EXPECT_EQ(state.score, 60);
    // The new wave's interval is 30 less 4 per wave, with a floor of 6: after wave 3 comes wave 4
    // with 30 - 16 = 14, after wave 5 comes 30 - 24 = 6, and after wave 9 the floor holds.
    const std::pair<std::int64_t, std::int64_t> waves[] = {{0, 26}, {3, 14}, {5, 6}, {9, 6}};
    for (auto [wave, interval] : waves) {
        game.invInitWave(state);
        state.wave = wave;
        killAllBut(54);
        // A shot with speed 0 stays where it is put, inside the last alien, so this one update has
        // to see the kill and also set up the next wave.
        state.bullets = {Bullet{state.aliens[54].x, state.aliens[54].y + 5, 0}};
        game.invUpdate(state);
        EXPECT_EQ(state.wave, wave + 1);
        EXPECT_EQ(state.aliveCount, 55);
        EXPECT_EQ(state.swarmTickInterval, interval) << "after wave " << wave;
    }
}

TEST_F(Rules, AlienHitTakesPrecedenceOverShieldAndShip) {
    Alien& low = state.aliens[44];
    low.x = 75;
    low.y = 155; // over the first shield
    state.ufo = UFO{70, 150, 2, 100};
    const int before = solidCells(state.bunkers[0]);
    // The point 80, 158 lies in the alien's box, 75 to 86 by 155 to 162, and in the shield's, 71
    // to 92 by 152 to 167. The alien alone takes the shot.
    state.bullets = {Bullet{80, 158, -5}};
    game.invResolveCollisions(state);
    EXPECT_FALSE(low.alive);
    EXPECT_TRUE(state.bullets.empty());
    EXPECT_TRUE(state.ufo.has_value());
    EXPECT_EQ(solidCells(state.bunkers[0]), before);
    EXPECT_EQ(state.score, 10);
}

TEST_F(Rules, ShipHitScoresAndShowsItsPointsWithThreeTones) {
    state.frameTicks = 500;
    state.ufo = UFO{100, 18, 2, 150};
    state.bullets = {Bullet{115, 24, -5}};
    game.invResolveCollisions(state);
    EXPECT_FALSE(state.ufo.has_value());
    EXPECT_EQ(state.score, 150);
    EXPECT_EQ(state.lastUFOPoints, 150);
    EXPECT_EQ(state.lastUFOPointsExpires, 560);
    EXPECT_GE(state.nextUFOSpawn, 1400);
    EXPECT_LE(state.nextUFOSpawn, 2000);
    const std::vector<std::pair<double, int>> tones = {{900, 40}, {1100, 40}, {1300, 60}};
    EXPECT_EQ(world.tones, tones);
}

TEST_F(Rules, TheKillToneFallsWithTheWaveAndStopsAtSixtyHertz) {
    // The pitch is 600 less 30 per wave, held at 60 from wave 18 on. Without that floor wave 20
    // would ask for 0 Hz and wave 25 for -150.
    const std::pair<std::int64_t, double> cases[] = {{0, 600}, {1, 570}, {10, 300}, {18, 60},
                                                     {19, 60}, {20, 60}, {25, 60},  {1000, 60}};
    for (auto [wave, hertz] : cases) {
        world.tones.clear();
        state = RazuDevaders::startingState(false);
        game.invInitWave(state);
        state.wave = wave;
        const Alien& target = state.aliens[20];
        state.bullets = {Bullet{target.x + 3, target.y + 2, -5}};
        game.invResolveCollisions(state);
        EXPECT_FALSE(state.aliens[20].alive) << wave;
        EXPECT_EQ(world.tones, (std::vector<std::pair<double, int>>{{hertz, 50}})) << "wave " << wave;
    }
}

TEST_F(Rules, ShotInFlightBlocksFiringUntilItPassesRowFifteen) {
    game.fire(state);
    game.fire(state);
    ASSERT_EQ(state.bullets.size(), 1u);
    EXPECT_EQ(state.bullets[0].x, 160);
    EXPECT_EQ(state.bullets[0].y, 176);
    // With the list empty there is nothing to hit, and column 160 lies in the gap between the
    // shields at 123 to 144 and 175 to 196, so the shot flies freely to the top.
    state.aliens.clear();
    state.aliveCount = 1; // no wave change while the shot flies
    int frames = 0;
    while (!state.bullets.empty()) {
        game.invUpdate(state);
        ++frames;
    }
    EXPECT_EQ(frames, 33); // 176 - 5 * 33 = 11, the first y of 15 or less
    game.fire(state);
    EXPECT_EQ(state.bullets.size(), 1u);
    EXPECT_EQ(world.tones.front(), std::make_pair(1200.0, 30));
}

TEST_F(Rules, ShieldErosionIsADiscAndErodedPartsLetShotsThrough) {
    Bunker& b = state.bunkers[1];
    const int full = solidCells(b);
    // A disc holds the cells with dx * dx + dy * dy up to the radius squared: 13 for radius 2, 29
    // for radius 3. The second hit finds its centre already gone and still returns true, because
    // 16 cells of the wider disc are solid. The result tells whether cells were removed, so the
    // third call, inside the cleared disc, returns false.
    EXPECT_TRUE(game.invBunkerHit(b.x + 10, b.y + 6, state, 2));
    EXPECT_EQ(solidCells(b), full - 13);
    EXPECT_TRUE(game.invBunkerHit(b.x + 10, b.y + 6, state, 3));
    EXPECT_EQ(solidCells(b), full - 29);
    EXPECT_FALSE(game.invBunkerHit(b.x + 10, b.y + 6, state, 2));
    // At the box edge only the half of the disc inside the mask goes.
    EXPECT_TRUE(game.invBunkerHit(b.x, b.y + 6, state, 3));
    EXPECT_EQ(solidCells(b), full - 29 - 18);
    // Outside every box, and in the open arch, nothing is hit.
    EXPECT_FALSE(game.invBunkerHit(b.x - 1, b.y + 5, state, 3));
    // The call before this returns false for its point alone: cell 1, 3 is still solid and within
    // 3 of -1, 5, but the point is outside the box. Here the disc round 11, 15 stays in the arch,
    // columns 6 to 15 from row 11 down.
    EXPECT_FALSE(game.invBunkerHit(b.x + 11, b.y + 15, state, 2));
    EXPECT_EQ(solidCells(state.bunkers[0]), full);
}

TEST_F(Rules, ThreeHitsEndTheGameAndEachHitResetsTheCannon) {
    for (int hit = 1; hit <= 3; ++hit) {
        state.playerX = 40;
        state.playerVx = 3;
        // Only the middle shot lies on the cannon, which covers 40 to 53 by 180 to 187. The first
        // two hits sweep the other two shots away as well; the third ends the game and leaves them
        // in place.
        state.alienBullets = {Bullet{250, 100, 2}, Bullet{45, 183, 2}, Bullet{50, 60, 2}};
        game.invResolveCollisions(state);
        EXPECT_EQ(state.lives, 3 - hit);
        EXPECT_EQ(state.gameOver, hit == 3);
        if (hit < 3) {
            EXPECT_EQ(state.playerX, 153);
            EXPECT_EQ(state.playerVx, 0);
            EXPECT_TRUE(state.alienBullets.empty());
        } else {
            EXPECT_EQ(state.alienBullets.size(), 2u);
        }
    }
    EXPECT_EQ(world.explosions, (std::vector<std::int64_t>{40, 40, 40}));
    EXPECT_EQ(world.tones.size(), 9u);
    EXPECT_EQ(world.tones[2], std::make_pair(80.0, 150));
}

TEST_F(Rules, MysteryShipCrossesFromEitherSide) {
    for (bool fromRight : {false, true}) {
        state.ufo.reset();
        state.frameTicks = state.nextUFOSpawn = 1000;
        // Bit 17 alone picks the side: one case sets just that bit, the other every bit but that
        // one, so a choice made from another bit would fail.
        world.bits = {fromRight ? (std::uint64_t{1} << 17) : ~(std::uint64_t{1} << 17)};
        world.tones.clear();
        game.invUpdateUFO(state);
        ASSERT_TRUE(state.ufo.has_value());
        EXPECT_EQ(state.ufo->x, fromRight ? 334 : -14);
        EXPECT_EQ(state.ufo->y, 18);
        EXPECT_EQ(world.tones.front(), std::make_pair(220.0, 40));
        int visibleFrames = 0;
        while (state.ufo) {
            // At 2 pixels a frame the visible places are -14, -12 and so on up to 318: 332 / 2 + 1
            // = 167 from either side. From the right the first frames, 334 down to 320, are
            // outside the screen.
            if (state.ufo->x > -16 && state.ufo->x < 320) ++visibleFrames;
            ++state.frameTicks;
            game.invUpdateUFO(state);
        }
        EXPECT_EQ(visibleFrames, 167) << (fromRight ? "from the right" : "from the left");
        EXPECT_GE(state.nextUFOSpawn, state.frameTicks + 900);
    }
}

TEST_F(Rules, SilentWhenTheEffectIsOff) {
    world.sound = false;
    game.fire(state);
    state.ufo = UFO{100, 18, 2, 50};
    state.frameTicks = 24;
    game.invUpdateUFO(state);
    state.alienBullets = {Bullet{160, 183, 2}};
    game.invResolveCollisions(state);
    EXPECT_TRUE(world.tones.empty());
    EXPECT_EQ(world.explosions.size(), 1u);
}

// --- the computer player ---

TEST_F(Rules, BotChasesTheLowestLeftmostAlien) {
    state.autoBot = true;
    world.scripted = {1}; // no reversal
    game.invBotStep(state);
    EXPECT_EQ(state.playerVx, -2); // centre 160, target column 0 of the bottom row at x 24
    state.aliens[44].alive = false;
    state.aliens[53].y += 1; // now the lowest
    state.playerX = 100;
    world.scripted = {1};
    game.invBotStep(state);
    EXPECT_EQ(state.playerVx, 2); // 107 < 168 + 4
}

TEST_F(Rules, BotFiresOnlyWhenLinedUpWithoutAShotInFlight) {
    state.autoBot = true;
    killAllBut(44); // x 24
    struct Case {
        std::int64_t playerX;
        bool shotInFlight;
        bool fires;
    };
    // The bot aims with its centre, playerX + 7, and fires within 2 pixels of the alien's middle
    // at 30: 21 and 25 give 28 and 32, while 20 and 26 give 27 and 33.
    const Case cases[] = {
        {21, false, true}, {25, false, true}, {20, false, false}, {26, false, false}, {23, true, false}};
    for (const Case& c : cases) {
        state.playerX = c.playerX;
        state.bullets.clear();
        if (c.shotInFlight) state.bullets.push_back(Bullet{30, 100, -5});
        world.scripted = {0, 1}; // fire when lined up, no reversal
        game.invBotStep(state);
        EXPECT_EQ(state.bullets.size() == 1 && state.bullets[0].y == 176, c.fires) << c.playerX;
    }
}

TEST_F(Rules, BotDodgesThreatsWithinEightPixelsAndNeverFiresThen) {
    state.autoBot = true;
    killAllBut(44);
    struct Case {
        std::int64_t shotX, shotY, vx; // vx 0: no threat, the bot stays lined up and fires
    };
    // A threat is at most 8 pixels from the centre at 30 and in rows 77 to 179, ends included. A
    // shot left of the centre sends the bot right; one at the centre or right of it sends the bot
    // left.
    const Case cases[] = {{22, 100, 3}, {38, 100, -3}, {30, 100, -3}, {21, 100, 0}, {39, 100, 0},
                          {26, 76, 0},  {26, 77, 3},   {26, 179, 3},  {26, 180, 0}};
    for (const Case& c : cases) {
        state.playerX = 23; // centre 30, lined up with the target at x 24
        state.alienBullets = {Bullet{c.shotX, c.shotY, 2}};
        state.bullets.clear();
        world.scripted = {1, 0, 1}; // a dodge takes the first (no reversal); a chase fires, no reversal
        if (c.vx == 0) world.scripted.pop_front();
        game.invBotStep(state);
        EXPECT_EQ(state.playerVx, c.vx) << c.shotX << "," << c.shotY;
        EXPECT_EQ(state.bullets.size(), c.vx == 0 ? 1u : 0u) << c.shotX << "," << c.shotY;
    }
    state.alienBullets = {Bullet{26, 100, 2}};
    world.scripted = {0}; // the rare reversal
    game.invBotStep(state);
    EXPECT_EQ(state.playerVx, -3);
}

TEST_F(Rules, PlayerFollowsTheHeldArrowsWithinTheField) {
    const struct {
        bool left, right;
        std::int64_t dx;
    } cases[] = {{false, true, 3}, {true, false, -3}, {true, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        state.playerX = 153;
        world.left = c.left;
        world.right = c.right;
        game.invUpdate(state);
        EXPECT_EQ(state.playerX, 153 + c.dx);
    }
    world.right = true;
    // 145 pixels at 3 a frame take 49 updates and the 290 back take 97, so both loops run past the
    // limit.
    for (int i = 0; i < 60; ++i)
        game.invUpdate(state);
    EXPECT_EQ(state.playerX, 298);
    world.right = false;
    world.left = true;
    for (int i = 0; i < 120; ++i)
        game.invUpdate(state);
    EXPECT_EQ(state.playerX, 8);
}

} // namespace
