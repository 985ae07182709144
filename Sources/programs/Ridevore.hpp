// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The falling-blocks game's rules and its computer player, free of screen and clock so the
// rules can be exercised on their own. The runner feeds in elapsed times and draws.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "RandomSource.hpp"

enum class RidevoreType : int { I = 1, O = 2, T = 3, S = 4, Z = 5, J = 6, L = 7 };

struct RidevorePiece {
    RidevoreType type = RidevoreType::I;
    int rotation = 0;
    int x = 3; // top-left corner of the 4 by 4 box; may be negative
    int y = 0;
    bool operator==(const RidevorePiece&) const = default;
};

constexpr int ridevoreWidth = 10;
constexpr int ridevoreHeight = 20;
using RidevoreWell = std::array<std::array<int, ridevoreWidth>, ridevoreHeight>;
using RidevoreCell = std::pair<int, int>; // (column, row)

// Per kind (index kind - 1), per rotation, four (dx, dy) offsets.
extern const std::array<std::array<std::array<RidevoreCell, 4>, 4>, 7> ridevoreShapes;
std::uint8_t ridevoreColor(RidevoreType type);

RidevoreType ridevoreRandomPiece(RandomSource& random);
std::array<RidevoreCell, 4> ridevorePieceCells(const RidevorePiece& piece);
bool ridevoreCollides(const RidevorePiece& piece, const RidevoreWell& well);
int ridevoreClearLines(RidevoreWell& well);
long long ridevoreLineScore(int lines, long long level);
int ridevoreFallInterval(long long level);
double ridevoreEvaluate(const RidevoreWell& well);
// (rotation, column) of the chosen placement; the piece's own when none exists.
std::pair<int, int> ridevorePlanBestMove(const RidevorePiece& piece, const RidevoreWell& well,
                                         double mistakeChance, RandomSource& random);

// What a lock of the falling piece brought about.
struct RidevoreLock {
    int lines = 0;
    bool levelRose = false;
    bool gameOver = false;
};

// What one computer step did, for the runner's instants.
struct RidevoreComputerMove {
    bool acted = false;       // the last-action instant becomes now
    bool hardDropped = false; // the piece must lock in this pass
};

class RidevoreGame {
  public:
    explicit RidevoreGame(RandomSource& random);

    // A fresh well, new kinds, counters reset.
    void newGame();

    bool moveLeft() { return shift(-1); }
    bool moveRight() { return shift(1); }
    // Soft drop: one row down, one point, when it fits.
    bool softDrop();
    // A quarter turn counter-clockwise, tried at x, x-1, x+1, x-2, x+2.
    bool rotate();
    // Rows fallen; the score rises by two per row.
    int hardDrop();
    // Gravity: one row down when it fits.
    bool fall();
    // Writes the piece into the well, clears lines, scores and spawns the next kind.
    RidevoreLock lockPiece();

    // The computer's share of one pass: seconds since the game start, whole ms since its last act.
    RidevoreComputerMove computerStep(double secondsSinceStart, long long msSinceAction);

    RidevoreWell well{};
    RidevorePiece piece;
    RidevoreType next = RidevoreType::I;
    long long level = 1;
    long long lines = 0;
    long long score = 0;
    bool paused = false;
    bool gameOver = false;

    struct Plan {
        bool planned = false;
        int rotation = 0;
        int x = 0;
        int dropDelay = 1;
        int arrivalRow = 0;
        bool firstArrival = true;
    } plan;

    static constexpr double mistakeChance = 0.6;
    static constexpr double carefulSeconds = 45.0;

  private:
    bool shift(int dx);
    void spawn();
    RandomSource* random_;
};
