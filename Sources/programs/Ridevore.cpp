// SPDX-License-Identifier: GPL-2.0-or-later
#include "Ridevore.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

using Rot = std::array<RidevoreCell, 4>;
// Pairs eight numbers into four (dx, dy) offsets from the box's top-left corner: r(0, 1, 1, 1, 2,
// 1, 3, 1) is row 1, columns 0 to 3.
constexpr Rot r(int a, int b, int c, int d, int e, int f, int g, int h) {
    return Rot{RidevoreCell{a, b}, RidevoreCell{c, d}, RidevoreCell{e, f}, RidevoreCell{g, h}};
}

// Index i holds the kind whose value is i + 1, so a draw from 0 to 6 maps straight onto a kind.
constexpr std::array<RidevoreType, 7> kinds = {RidevoreType::I, RidevoreType::O, RidevoreType::T,
                                               RidevoreType::S, RidevoreType::Z, RidevoreType::J,
                                               RidevoreType::L};

} // namespace

// Rows grow downwards, so going up one rotation index turns the piece clockwise; rotate() steps
// the index backwards for its counter-clockwise turn. O repeats one shape four times, which keeps
// the rotation index valid for it without a special case.
const std::array<std::array<Rot, 4>, 7> ridevoreShapes = {{
    {r(0, 1, 1, 1, 2, 1, 3, 1), r(2, 0, 2, 1, 2, 2, 2, 3), r(0, 2, 1, 2, 2, 2, 3, 2),
     r(1, 0, 1, 1, 1, 2, 1, 3)},
    {r(1, 0, 2, 0, 1, 1, 2, 1), r(1, 0, 2, 0, 1, 1, 2, 1), r(1, 0, 2, 0, 1, 1, 2, 1),
     r(1, 0, 2, 0, 1, 1, 2, 1)},
    {r(1, 0, 0, 1, 1, 1, 2, 1), r(1, 0, 1, 1, 2, 1, 1, 2), r(0, 1, 1, 1, 2, 1, 1, 2),
     r(1, 0, 0, 1, 1, 1, 1, 2)},
    {r(1, 0, 2, 0, 0, 1, 1, 1), r(1, 0, 1, 1, 2, 1, 2, 2), r(1, 1, 2, 1, 0, 2, 1, 2),
     r(0, 0, 0, 1, 1, 1, 1, 2)},
    {r(0, 0, 1, 0, 1, 1, 2, 1), r(2, 0, 1, 1, 2, 1, 1, 2), r(0, 1, 1, 1, 1, 2, 2, 2),
     r(1, 0, 0, 1, 1, 1, 0, 2)},
    {r(0, 0, 0, 1, 1, 1, 2, 1), r(1, 0, 2, 0, 1, 1, 1, 2), r(0, 1, 1, 1, 2, 1, 2, 2),
     r(1, 0, 1, 1, 0, 2, 1, 2)},
    {r(2, 0, 0, 1, 1, 1, 2, 1), r(1, 0, 1, 1, 1, 2, 2, 2), r(0, 1, 1, 1, 2, 1, 0, 2),
     r(0, 0, 1, 0, 1, 1, 1, 2)},
}};

std::uint8_t ridevoreColor(RidevoreType type) {
    static constexpr std::array<std::uint8_t, 7> colors = {11, 14, 13, 10, 12, 9, 6};
    // The kind must be 1 to 7. An empty well cell's 0 would turn into a huge unsigned index, so
    // putWellCell handles 0 before calling this.
    return colors[static_cast<std::size_t>(static_cast<int>(type) - 1)];
}

RidevoreType ridevoreRandomPiece(RandomSource& random) {
    return kinds[static_cast<std::size_t>(random.uniformInt(0, 6))];
}

std::array<RidevoreCell, 4> ridevorePieceCells(const RidevorePiece& piece) {
    // The mask keeps the rotation index within 0 to 3 whatever the piece holds, but nothing here
    // guards the kind.
    const auto& shape = ridevoreShapes[static_cast<std::size_t>(static_cast<int>(piece.type) - 1)]
                                      [static_cast<std::size_t>(piece.rotation & 3)];
    std::array<RidevoreCell, 4> cells;
    for (std::size_t i = 0; i < 4; ++i)
        cells[i] = {piece.x + shape[i].first, piece.y + shape[i].second};
    return cells;
}

// All four sides count as walls, the top included, so a placement with a cell above row 0 is
// refused as well.
bool ridevoreCollides(const RidevorePiece& piece, const RidevoreWell& well) {
    for (const auto& [cx, cy] : ridevorePieceCells(piece)) {
        // The range test must come before the lookup below, which would otherwise index outside
        // the well.
        if (cx < 0 || cx >= ridevoreWidth || cy < 0 || cy >= ridevoreHeight) return true;
        if (well[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] != 0) return true;
    }
    return false;
}

// Walks from the floor up and copies each row that has a gap to the lowest free row of a blank
// well. With rows 19 and 17 full, row 18 lands in 19, row 16 in 18 and row 0 in 2, leaving rows 0
// and 1 empty.
int ridevoreClearLines(RidevoreWell& well) {
    RidevoreWell kept{};
    int write = ridevoreHeight - 1;
    int removed = 0;
    for (int row = ridevoreHeight - 1; row >= 0; --row) {
        const auto& line = well[static_cast<std::size_t>(row)];
        if (std::none_of(line.begin(), line.end(), [](int c) { return c == 0; })) {
            ++removed;
            continue;
        }
        kept[static_cast<std::size_t>(write--)] = line;
    }
    well = kept;
    return removed;
}

// The level is the one in force before the clear raises it: four lines at level 3 give 2400. Zero
// lines take the default and give nothing.
long long ridevoreLineScore(int lines, long long level) {
    switch (lines) {
    case 1:
        return 100 * level;
    case 2:
        return 300 * level;
    case 3:
        return 500 * level;
    case 4:
        return 800 * level;
    default:
        return 0;
    }
}

int ridevoreFallInterval(long long level) {
    // Level 1 gives 800 ms and level 12 gives 140; level 13 would give 80 and is held at 100, as
    // are all higher levels. Clamping before the cast keeps large levels from being narrowed to a
    // wrong int.
    const long long interval = 800 - 60 * (level - 1);
    return interval < 101 ? 100 : static_cast<int>(interval);
}

// Higher is better. Full rows raise the score, while total height, holes and unevenness lower it.
// An O on the floor of an empty well scores about -2.41 against a side wall (heights 4, steps 2)
// and about -2.78 away from both walls (steps 4), so the wall wins.
double ridevoreEvaluate(const RidevoreWell& well) {
    std::array<int, ridevoreWidth> heights{};
    int holes = 0;
    for (int col = 0; col < ridevoreWidth; ++col) {
        bool covered = false;
        for (int row = 0; row < ridevoreHeight; ++row) {
            const bool filled = well[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] != 0;
            // The first filled cell from the top fixes the column's height, 1 for row 19 and 20
            // for row 0; empty cells below it count as holes.
            if (filled && !covered) {
                heights[static_cast<std::size_t>(col)] = ridevoreHeight - row;
                covered = true;
            } else if (!filled && covered) {
                ++holes;
            }
        }
    }
    int aggregate = 0;
    for (int h : heights)
        aggregate += h;
    int complete = 0;
    for (const auto& line : well)
        if (std::none_of(line.begin(), line.end(), [](int c) { return c == 0; })) ++complete;
    int bumpiness = 0;
    for (std::size_t col = 0; col + 1 < heights.size(); ++col)
        bumpiness += std::abs(heights[col] - heights[col + 1]);
    return ((0.760666 * complete + (-0.510066) * aggregate) + (-0.35663) * holes) + (-0.184483) * bumpiness;
}

// Tries each rotation and column, drops the piece there on a copy of the well, scores the result
// and picks from the ranking. With the given chance it takes a weaker placement instead of the
// best.
std::pair<int, int> ridevorePlanBestMove(const RidevorePiece& piece, const RidevoreWell& well,
                                         double mistakeChance, RandomSource& random) {
    struct Candidate {
        double score;
        int rotation;
        int x;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(52);
    for (int rotation = 0; rotation < 4; ++rotation) {
        for (int x = -2; x <= 10; ++x) {
            RidevorePiece p{piece.type, rotation, x, 0};
            // Placements start at row 0 whatever row the piece has reached, and the way there is
            // not checked; computerStep settles for less when a turn or shift is blocked.
            if (ridevoreCollides(p, well)) continue;
            // Row 0 has just been found free, so the search starts one below it, and the step back
            // after the first collision gives the resting row.
            p.y = 1;
            while (!ridevoreCollides(p, well))
                ++p.y;
            --p.y;
            // Completed rows are not cleared from the copy, so the evaluation counts them as full
            // rows and also in the column heights.
            RidevoreWell copy = well;
            for (const auto& [cx, cy] : ridevorePieceCells(p))
                copy[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] =
                    static_cast<int>(piece.type);
            candidates.push_back({ridevoreEvaluate(copy), rotation, x});
        }
    }
    if (candidates.empty()) return {piece.rotation, piece.x};
    // A stable sort leaves ties in scan order, lower rotation first and then lower column, so O's
    // four equal rotations resolve to rotation 0.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const int count = static_cast<int>(candidates.size());
    if (count >= 2 && random.uniform() < mistakeChance) {
        // A mistake comes from the lower three fifths of the ranking: 34 candidates give start 13
        // and an index from 13 to 33. With two candidates the start is 1, so the best is still
        // passed over.
        const int start = count < 3 ? 1 : (2 * count) / 5;
        const int index = start + random.uniformInt(0, count - start - 1);
        const auto& pick = candidates[static_cast<std::size_t>(index)];
        return {pick.rotation, pick.x};
    }
    return {candidates.front().rotation, candidates.front().x};
}

// The generator is kept by pointer and must outlive the game; newGame already draws two kinds from
// it.
RidevoreGame::RidevoreGame(RandomSource& random) : random_(&random) {
    newGame();
}

void RidevoreGame::newGame() {
    well = RidevoreWell{};
    piece = RidevorePiece{ridevoreRandomPiece(*random_), 0, 3, 0};
    next = ridevoreRandomPiece(*random_);
    level = 1;
    lines = 0;
    score = 0;
    paused = false;
    gameOver = false;
    plan = Plan{};
}

// Tests a moved copy and commits it only when it fits, so a blocked move leaves the piece
// untouched. fall() and rotate() work the same way.
bool RidevoreGame::shift(int dx) {
    RidevorePiece moved = piece;
    moved.x += dx;
    if (ridevoreCollides(moved, well)) return false;
    piece = moved;
    return true;
}

bool RidevoreGame::softDrop() {
    if (!fall()) return false;
    score += 1;
    return true;
}

bool RidevoreGame::fall() {
    RidevorePiece moved = piece;
    moved.y += 1;
    if (ridevoreCollides(moved, well)) return false;
    piece = moved;
    return true;
}

bool RidevoreGame::rotate() {
    RidevorePiece turned = piece;
    // Adding 3 modulo 4 steps back one rotation without going negative: 0 becomes 3.
    turned.rotation = (piece.rotation + 3) % 4;
    // The first column offset that fits wins, and the row stays as it was.
    for (int kick : {0, -1, 1, -2, 2}) {
        RidevorePiece tried = turned;
        tried.x = piece.x + kick;
        if (!ridevoreCollides(tried, well)) {
            piece = tried;
            return true;
        }
    }
    return false;
}

// Brings the piece to rest but does not lock it; the caller has to see to lockPiece. A drop of 18
// rows adds 36 points.
int RidevoreGame::hardDrop() {
    int d = 0;
    while (fall())
        ++d;
    score += 2LL * d;
    return d;
}

// Places the new piece without testing for room, which lockPiece does afterwards. Clearing the
// planned flag makes the computer plan afresh for it.
void RidevoreGame::spawn() {
    piece = RidevorePiece{next, 0, 3, 0};
    next = ridevoreRandomPiece(*random_);
    plan.planned = false;
}

RidevoreLock RidevoreGame::lockPiece() {
    RidevoreLock result;
    for (const auto& [cx, cy] : ridevorePieceCells(piece))
        if (cx >= 0 && cx < ridevoreWidth && cy >= 0 && cy < ridevoreHeight)
            well[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] = static_cast<int>(piece.type);
    // Lines go before the next piece appears, so it is tested against the cleared well.
    result.lines = ridevoreClearLines(well);
    if (result.lines > 0) {
        // Points use the level before the rise: with 9 lines at level 1, clearing two scores 300,
        // then 11 lines make level 2.
        const long long before = level;
        lines += result.lines;
        score += ridevoreLineScore(result.lines, before);
        level = lines / 10 + 1;
        result.levelRose = level != before;
    }
    spawn();
    if (ridevoreCollides(piece, well)) {
        gameOver = true;
        result.gameOver = true;
    }
    return result;
}

// Does at most one thing per call, in the order turn, shift, wait, drop. The plan is made once per
// piece and lasts until spawn() discards it.
RidevoreComputerMove RidevoreGame::computerStep(double secondsSinceStart, long long msSinceAction) {
    RidevoreComputerMove move;
    if (!plan.planned) {
        // Past this time the computer no longer studies the well: it keeps the current rotation
        // and aims for column 3, 4 or 5.
        if (secondsSinceStart > carefulSeconds) {
            plan.x = 3 + random_->uniformInt(0, 2);
            plan.rotation = piece.rotation;
        } else {
            const auto [rotation, x] = ridevorePlanBestMove(piece, well, mistakeChance, *random_);
            plan.rotation = rotation;
            plan.x = x;
        }
        plan.dropDelay = 1 + random_->uniformInt(0, 3);
        plan.firstArrival = true;
        plan.arrivalRow = 0;
        plan.planned = true;
    }
    if (piece.rotation != plan.rotation) {
        if (msSinceAction < 280) return move;
        // A turn that fits nowhere makes the current rotation the goal, so the plan cannot stall.
        // Turns go one way, so rotation 1 is three turns from 0, and a kick along the way is made
        // good by the shifts below.
        if (!rotate()) plan.rotation = piece.rotation;
        move.acted = true;
        return move;
    }
    if (piece.x != plan.x) {
        if (msSinceAction < 120) return move;
        // A blocked shift likewise accepts the column reached so far.
        if (!shift(plan.x < piece.x ? -1 : 1)) plan.x = piece.x;
        move.acted = true;
        return move;
    }
    if (plan.firstArrival) {
        plan.arrivalRow = piece.y;
        plan.firstArrival = false;
    }
    // Once lined up, the piece sinks by gravity for 1 to 4 rows before the drop: lined up at row 4
    // with a delay of 3, it drops from row 7.
    if (piece.y - plan.arrivalRow < plan.dropDelay) return move;
    hardDrop();
    move.acted = true;
    move.hardDropped = true;
    return move;
}
