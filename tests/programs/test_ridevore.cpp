// SPDX-License-Identifier: GPL-2.0-or-later
// The falling-blocks game's rules and its computer player, on the state class alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Ridevore.hpp"

namespace {

// Tests here set the well, piece and plan fields by hand, run one rule or one game step and
// compare the state after it, so none of them needs a screen or a clock. Random draws come from a
// RandomSource with a fixed seed, which makes each run repeat. The list below drives the loops
// over kinds, and its order is also the order of the expected colours.
constexpr RidevoreType allKinds[] = {RidevoreType::I, RidevoreType::O, RidevoreType::T, RidevoreType::S,
                                     RidevoreType::Z, RidevoreType::J, RidevoreType::L};

// The enumerators count from 1, since 0 marks an empty cell in the well, so the table index is one
// less: O is 2 and reads entry 1. The rotation is used as it comes and must be 0 to 3.
const auto& shapeOf(RidevoreType t, int rotation) {
    return ridevoreShapes[static_cast<std::size_t>(static_cast<int>(t) - 1)]
                         [static_cast<std::size_t>(rotation)];
}

// Overwrites all ten columns, so gaps have to be cut after the call, not before.
void fillRow(RidevoreWell& well, int row, int value = 1) {
    well[static_cast<std::size_t>(row)].fill(value);
}
// Takes the column first although the well is stored row by row, with row 0 at the top and row 19
// on the floor. The returned reference serves both for setting up a well and for reading it back.
int& cell(RidevoreWell& well, int x, int y) {
    return well[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

// Every rotation is the one before turned a quarter clockwise inside the piece's box
// (4 wide for I, 3 for the others, O unchanged); catches a mistyped offset.
TEST(RidevoreShapes, EachRotationIsTheLastTurnedClockwise) {
    for (RidevoreType t : allKinds) {
        for (int rot = 0; rot < 4; ++rot) {
            // Sets, because a turn may list the same four cells in another order; the next test is
            // the one that checks the order.
            std::set<RidevoreCell> turned, nextRot;
            for (const auto& [dx, dy] : shapeOf(t, rot)) {
                // With y growing downwards, a clockwise turn in a box of side n takes (dx, dy) to
                // (n - 1 - dy, dx). In a 3-wide box the top middle cell (1, 0) goes to (2, 1), the
                // middle of the right edge.
                if (t == RidevoreType::O)
                    turned.insert({dx, dy});
                else if (t == RidevoreType::I)
                    turned.insert({3 - dy, dx});
                else
                    turned.insert({2 - dy, dx});
            }
            // The remainder wraps rotation 3 round to 0, so the last turn must close the circle.
            for (const auto& c : shapeOf(t, (rot + 1) % 4))
                nextRot.insert(c);
            EXPECT_EQ(turned, nextRot) << "kind " << static_cast<int>(t) << " rotation " << rot;
        }
    }
}

TEST(RidevoreShapes, CellsFollowTheTableOrderAndColours) {
    // The piece's position is added to each offset with no clamping, so x = -1 gives cells in
    // column -1. Collision is a separate question.
    const auto cells = ridevorePieceCells({RidevoreType::L, 2, -1, 5});
    const std::array<RidevoreCell, 4> expected = {{{-1, 6}, {0, 6}, {1, 6}, {-1, 7}}};
    EXPECT_EQ(cells, expected);
    std::vector<int> colors;
    for (RidevoreType t : allKinds)
        colors.push_back(ridevoreColor(t));
    EXPECT_EQ(colors, (std::vector<int>{11, 14, 13, 10, 12, 9, 6}));
}

TEST(RidevoreRules, Collision) {
    RidevoreWell well{};
    cell(well, 5, 10) = 3;
    struct Case {
        RidevorePiece piece;
        bool collides;
        const char* what;
    };
    const Case cases[] = {
        {{RidevoreType::I, 1, -2, 0}, false, "upright I in column 0 with x negative"},
        {{RidevoreType::I, 1, -3, 0}, true, "past the left wall"},
        {{RidevoreType::I, 0, 7, 0}, true, "past the right wall"},
        {{RidevoreType::O, 0, 3, 18}, false, "resting on the floor"},
        {{RidevoreType::O, 0, 3, 19}, true, "below the floor"},
        {{RidevoreType::O, 0, 3, -1}, true, "above the top row"},
        {{RidevoreType::O, 0, 3, 9}, true, "on a filled cell"},
        {{RidevoreType::O, 0, 3, 8}, false, "just above a filled cell"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ridevoreCollides(c.piece, well), c.collides) << c.what;
}

TEST(RidevoreRules, ClearLinesKeepsTheOtherRowsInOrder) {
    RidevoreWell well{};
    fillRow(well, 19);
    fillRow(well, 17);
    // One marker lies between the two full rows, one just above both and one at the top, so a
    // wrong shift shows for each distance.
    cell(well, 2, 18) = 4;
    cell(well, 7, 16) = 5;
    cell(well, 0, 0) = 6;
    EXPECT_EQ(ridevoreClearLines(well), 2);
    // A row sinks by the number of cleared rows below it: row 18 by one to 19, row 16 by two to
    // 18, row 0 by two to 2.
    RidevoreWell expected{};
    cell(expected, 2, 19) = 4;
    cell(expected, 7, 18) = 5;
    cell(expected, 0, 2) = 6;
    EXPECT_EQ(well, expected);
    // What remains has only partly filled rows, so a second call finds nothing to clear.
    EXPECT_EQ(ridevoreClearLines(well), 0);
}

// One to four lines are worth 100, 300, 500 and 800 times the level; other counts score nothing.
// The interval loses 60 ms a level from 800 ms and stops at 100 ms: level 12 gives 800 - 11 * 60 =
// 140, while level 13 would give 80 and is held at 100.
TEST(RidevoreRules, LineScoreAndFallInterval) {
    EXPECT_EQ(ridevoreLineScore(0, 3), 0);
    EXPECT_EQ(ridevoreLineScore(1, 3), 300);
    EXPECT_EQ(ridevoreLineScore(2, 3), 900);
    EXPECT_EQ(ridevoreLineScore(3, 3), 1500);
    EXPECT_EQ(ridevoreLineScore(4, 3), 2400);
    EXPECT_EQ(ridevoreLineScore(5, 3), 0);
    EXPECT_EQ(ridevoreFallInterval(1), 800);
    EXPECT_EQ(ridevoreFallInterval(2), 740);
    EXPECT_EQ(ridevoreFallInterval(12), 140);
    EXPECT_EQ(ridevoreFallInterval(13), 100);
    EXPECT_EQ(ridevoreFallInterval(40), 100);
}

TEST(RidevoreGame, FourLinesScoreAtTheOldLevelAndRaiseIt) {
    RandomSource random(1);
    RidevoreGame game(random);
    for (int row = 16; row < 20; ++row) {
        fillRow(game.well, row);
        cell(game.well, 0, row) = 0;
    }
    // Six lines and the four of this lock make ten, the count that brings level 2. The lines must
    // be scored before the level rises: 800 * 1, not 800 * 2.
    game.lines = 6;
    // Rotation 1 at x = -2 stands in column 0 over rows 16 to 19, exactly the open cells.
    game.piece = {RidevoreType::I, 1, -2, 16};
    const RidevoreLock lock = game.lockPiece();
    EXPECT_EQ(lock.lines, 4);
    EXPECT_TRUE(lock.levelRose);
    EXPECT_FALSE(lock.gameOver);
    EXPECT_EQ(game.score, 800);
    EXPECT_EQ(game.lines, 10);
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(game.well, RidevoreWell{});
}

TEST(RidevoreGame, SpawnCollisionEndsTheGameWithTheWellAsLocked) {
    RandomSource random(2);
    RidevoreGame game(random);
    cell(game.well, 4, 1) = 7; // every kind at spawn covers column 4 of row 1
    game.piece = {RidevoreType::O, 0, -1, 18};
    // Read before the lock, because lockPiece turns the next piece into the current one and draws
    // another.
    const RidevoreType comingUp = game.next;
    const RidevoreLock lock = game.lockPiece();
    EXPECT_TRUE(lock.gameOver);
    EXPECT_TRUE(game.gameOver);
    // The new piece is put at its spawn place even though it collides there; the flag, not a
    // missing piece, tells that the game is over.
    EXPECT_EQ(game.piece, (RidevorePiece{comingUp, 0, 3, 0}));
    // The locked O is written with its kind's number, 2, and stays in the well when the game ends.
    EXPECT_EQ(cell(game.well, 0, 18), 2);
    EXPECT_EQ(cell(game.well, 1, 19), 2);
    EXPECT_EQ(cell(game.well, 4, 1), 7);
}

TEST(RidevoreGame, DropsAndTheirScore) {
    RandomSource random(3);
    RidevoreGame game(random);
    game.piece = {RidevoreType::O, 0, 3, 0};
    // From row 0 an O comes to rest at row 18, and each of the 18 rows pays two points. The drop
    // only moves the piece; locking is left to lockPiece, so the piece can still be tried below.
    EXPECT_EQ(game.hardDrop(), 18);
    EXPECT_EQ(game.score, 36);
    EXPECT_FALSE(game.softDrop()); // on the floor: no point
    EXPECT_EQ(game.score, 36);
    game.piece = {RidevoreType::O, 0, 3, 0};
    EXPECT_TRUE(game.softDrop());
    EXPECT_EQ(game.score, 37);
    EXPECT_EQ(game.piece.y, 1);
    // The O now covers rows 1 and 2 in columns 4 and 5, so this cell is right under its left half.
    cell(game.well, 4, 3) = 1;
    EXPECT_FALSE(game.softDrop()); // on a filled cell
    EXPECT_EQ(game.score, 37);
    // Four moves take x from 3 to -1, where the O touches the wall, and the fifth is refused. The
    // chain would also be false if an earlier move failed, so the column is checked as well.
    EXPECT_FALSE(game.moveLeft() && game.moveLeft() && game.moveLeft() && game.moveLeft() && game.moveLeft());
    EXPECT_EQ(game.piece.x, -1);
}

TEST(RidevoreGame, RotationKicksOffTheWallOrIsRefused) {
    RandomSource random(4);
    RidevoreGame game(random);
    game.piece = {RidevoreType::I, 1, 7, 0}; // upright in column 9
    EXPECT_TRUE(game.rotate());
    // Turning in place at x = 7 would cover columns 7 to 10, one past the wall, so the piece is
    // pushed left to x = 6 and its row is kept.
    EXPECT_EQ(game.piece, (RidevorePiece{RidevoreType::I, 0, 6, 0}));

    game.piece = {RidevoreType::I, 1, 7, 0};
    cell(game.well, 8, 1) = 1; // blocks every lying position in row 1
    EXPECT_FALSE(game.rotate());
    // The whole piece is compared, so that a refused turn can't leave behind a changed rotation or
    // a half-made kick.
    EXPECT_EQ(game.piece, (RidevorePiece{RidevoreType::I, 1, 7, 0}));

    game.well = {};
    game.piece = {RidevoreType::T, 0, 3, 5};
    EXPECT_TRUE(game.rotate());
    // Rotation counts down, and from 0 it wraps to 3.
    EXPECT_EQ(game.piece.rotation, 3); // counter-clockwise
}

TEST(RidevoreComputer, EvaluationWeighsHeightHolesBumpsAndLines) {
    RidevoreWell well{};
    // Column 0 gets height 2 and column 1 height 1. The lone cell at row 17 gives column 2 height
    // 3, because height is measured from the topmost filled cell.
    cell(well, 0, 18) = cell(well, 0, 19) = 1;
    cell(well, 1, 19) = 1;
    cell(well, 2, 17) = 1; // two holes under it
    // heights 2 1 3, aggregate 6, holes 2, bumpiness 1 + 2 + 3
    EXPECT_DOUBLE_EQ(ridevoreEvaluate(well), -0.510066 * 6 - 0.35663 * 2 - 0.184483 * 6);
    RidevoreWell full{};
    fillRow(full, 19);
    // The full row is weighed before it is cleared: it earns the line bonus, and its ten columns
    // of height 1 still count as height. With level columns there are no bumps or holes.
    EXPECT_DOUBLE_EQ(ridevoreEvaluate(full), 0.760666 - 0.510066 * 10);
}

// Rows 2 to 19 full and T-shaped gaps in rows 0 and 1 at the given columns: each gap is the
// only place a spawn-rotation T fits.
RidevoreWell tHoles(std::initializer_list<int> xs) {
    RidevoreWell well{};
    for (int row = 0; row < 20; ++row)
        fillRow(well, row);
    // The gaps are cut with the piece's own cells, so they follow the shape table. For x = 6 that
    // opens column 7 in row 0 and columns 6 to 8 in row 1.
    for (int x : xs)
        for (const auto& [cx, cy] : ridevorePieceCells({RidevoreType::T, 0, x, 0}))
            cell(well, cx, cy) = 0;
    return well;
}

TEST(RidevoreComputer, PlannerWithOneCandidateDrawsNothing) {
    // Both sources start from one seed. The next values of their engines agree only if the planner
    // has taken none, even with the chance of a weaker pick at 1.0.
    RandomSource random(5), twin(5);
    const RidevorePiece t{RidevoreType::T, 2, 1, 0};
    EXPECT_EQ(ridevorePlanBestMove(t, tHoles({6}), 1.0, random), (std::pair<int, int>{0, 6}));
    EXPECT_EQ(random.engine()(), twin.engine()());
    RidevoreWell full{};
    for (int row = 0; row < 20; ++row)
        fillRow(full, row);
    // Nothing fits in a full well, and the piece's own rotation and column come back as the
    // answer.
    EXPECT_EQ(ridevorePlanBestMove(t, full, 1.0, random), (std::pair<int, int>{2, 1}));
}

TEST(RidevoreComputer, PlannerPicksTheBestOrAWeakerOne) {
    RandomSource random(6);
    const RidevorePiece t{RidevoreType::T, 0, 3, 0};
    const RidevoreWell two = tHoles({3, 6}); // equal scores: generation order holds
    EXPECT_EQ(ridevorePlanBestMove(t, two, 0.0, random), (std::pair<int, int>{0, 3}));
    // A chance of 1.0 must give the second of the two each time. Two fifths of 2 rounds down to 0,
    // yet the best placement is still left out.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ridevorePlanBestMove(t, two, 1.0, random), (std::pair<int, int>{0, 6}));
    // In an empty well lying flat in the corner is best; an O ties over its rotations.
    EXPECT_EQ(ridevorePlanBestMove(t, RidevoreWell{}, 0.0, random), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(ridevorePlanBestMove({RidevoreType::O, 0, 3, 0}, RidevoreWell{}, 0.0, random),
              (std::pair<int, int>{0, -1}));
}

TEST(RidevoreComputer, WeakerPicksComeFromTheLowerRanks) {
    // A T in an empty well has 34 placements; weaker picks start at rank 13 (34 * 2 / 5).
    RandomSource random(7);
    // The 34 are 8 columns for each of the two lying rotations and 9 for each of the two upright
    // ones.
    const RidevorePiece t{RidevoreType::T, 0, 3, 0};
    std::set<std::pair<int, int>> picks;
    for (int i = 0; i < 400; ++i)
        picks.insert(ridevorePlanBestMove(t, RidevoreWell{}, 1.0, random));
    // Ranks 13 to 33 are 21 placements, and 400 draws are plenty to meet each at least once. The
    // best one, rank 0, must not be among them.
    EXPECT_EQ(picks.size(), 34u - 13u);
    EXPECT_EQ(picks.count({0, 0}), 0u);
}

// The planner's own picks, placed straight, keep a game alive and clear lines.
TEST(RidevoreComputer, FlawlessPlanningSurvivesAndClearsLines) {
    RandomSource random(13);
    RidevoreGame game(random);
    for (int i = 0; i < 300 && !game.gameOver; ++i) {
        const auto [rotation, x] = ridevorePlanBestMove(game.piece, game.well, 0.0, random);
        // Rotation and column are set directly, without turns or shifts on the way, so the
        // assertion below checks that the target is free at the spawn row.
        game.piece.rotation = rotation;
        game.piece.x = x;
        ASSERT_FALSE(ridevoreCollides(game.piece, game.well));
        // hardDrop lowers the piece, then lockPiece writes it into the well and brings the next
        // one. Without the lock the same piece would be planned again.
        game.hardDrop();
        game.lockPiece();
    }
    EXPECT_FALSE(game.gameOver);
    // 300 pieces bring 1200 cells and 100 lines take away 1000 of them, so no more than 200 may be
    // left standing.
    EXPECT_GE(game.lines, 100);
}

// Gives a game whose plan is marked as made, so computerStep carries out the given target instead
// of choosing its own.
RidevoreGame plannedGame(RandomSource& random, RidevorePiece piece, int targetRotation, int targetX,
                         int dropDelay) {
    RidevoreGame game(random);
    game.piece = piece;
    game.plan = {true, targetRotation, targetX, dropDelay, 0, true};
    return game;
}

TEST(RidevoreComputer, TurnsThenShiftsAtAHumanPace) {
    RandomSource random(8);
    RidevoreGame game = plannedGame(random, {RidevoreType::T, 0, 3, 0}, 1, 5, 1);
    // The second argument is the waiting time in milliseconds, judged afresh at each call: a turn
    // needs 280.
    EXPECT_FALSE(game.computerStep(1.0, 279).acted);
    // Turns go counter-clockwise only, so reaching rotation 1 from 0 takes three of them. The
    // column must wait until they are done.
    for (int expected : {3, 2, 1}) {
        EXPECT_TRUE(game.computerStep(1.0, 280).acted);
        EXPECT_EQ(game.piece.rotation, expected);
    }
    EXPECT_FALSE(game.computerStep(1.0, 119).acted);
    EXPECT_TRUE(game.computerStep(1.0, 120).acted);
    EXPECT_EQ(game.piece.x, 4);
    EXPECT_TRUE(game.computerStep(1.0, 120).acted);
    EXPECT_EQ(game.piece.x, 5);
}

TEST(RidevoreComputer, RefusedTurnOrShiftEndsThatTarget) {
    RandomSource random(9);
    RidevoreGame game = plannedGame(random, {RidevoreType::I, 1, 7, 0}, 0, 7, 1);
    cell(game.well, 8, 1) = 1;
    EXPECT_TRUE(game.computerStep(1.0, 500).acted);
    // The plan takes over the rotation the piece has, so the refused turn is not tried again at
    // each step. The try itself counts as an action.
    EXPECT_EQ(game.plan.rotation, 1);
    EXPECT_EQ(game.piece.rotation, 1);

    // An O at x = 7 covers columns 8 and 9. The target 9 can't be reached, and the plan settles
    // for 7.
    game = plannedGame(random, {RidevoreType::O, 0, 7, 0}, 0, 9, 1); // O's right edge already at the wall
    EXPECT_TRUE(game.computerStep(1.0, 500).acted);
    EXPECT_EQ(game.plan.x, 7);
}

TEST(RidevoreComputer, FallsTheDropDelayThenHardDrops) {
    RandomSource random(10);
    RidevoreGame game = plannedGame(random, {RidevoreType::O, 0, 3, 2}, 0, 3, 2);
    // The piece is already at its target, so this step only notes the row where it arrived. The
    // delay of 2 is counted in rows fallen from there.
    EXPECT_FALSE(game.computerStep(1.0, 0).hardDropped);
    EXPECT_EQ(game.plan.arrivalRow, 2);
    ASSERT_TRUE(game.fall());
    EXPECT_FALSE(game.computerStep(1.0, 0).hardDropped);
    ASSERT_TRUE(game.fall());
    const auto move = game.computerStep(1.0, 0);
    EXPECT_TRUE(move.hardDropped);
    EXPECT_TRUE(move.acted);
    EXPECT_EQ(game.piece.y, 18);
    // Two falls bring the O from row 2 to 4, and the drop covers the 14 rows to 18 at two points
    // each. Ordinary falls pay nothing.
    EXPECT_EQ(game.score, 2 * 14);
}

TEST(RidevoreComputer, CarefulForFortyFiveSecondsThenCareless) {
    RandomSource random(11);
    RidevoreGame game(random);
    game.well = tHoles({6});
    game.piece = {RidevoreType::T, 0, 3, 0};
    // The first argument is the playing time in seconds, and 45.0 itself still belongs to the
    // careful part: the plan goes for the only gap.
    game.computerStep(45.0, 0);
    EXPECT_EQ(game.plan.x, 6);
    std::set<int> columns;
    for (int i = 0; i < 60; ++i) {
        game.piece = {RidevoreType::T, 0, 3, 0};
        // Clearing the flag forces a new plan on each pass; otherwise the first target would be
        // kept and the set would hold one column.
        game.plan.planned = false;
        game.computerStep(45.001, 0);
        EXPECT_EQ(game.plan.rotation, 0);
        EXPECT_GE(game.plan.dropDelay, 1);
        EXPECT_LE(game.plan.dropDelay, 4);
        columns.insert(game.plan.x);
    }
    // The same well now gives columns 3 to 5 and not once the gap at 6. Sixty plans are enough to
    // see all three.
    EXPECT_EQ(columns, (std::set<int>{3, 4, 5}));
}

TEST(RidevoreComputer, LockDropsThePlan) {
    RandomSource random(12);
    RidevoreGame game = plannedGame(random, {RidevoreType::O, 0, 3, 18}, 0, 3, 1);
    game.lockPiece();
    // A plan belongs to one piece. Left standing, it would steer the next piece to the old target.
    EXPECT_FALSE(game.plan.planned);
}

} // namespace
