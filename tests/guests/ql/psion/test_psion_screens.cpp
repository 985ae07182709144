// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel facts of the Abacus grid and the Easel charts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CanvasFacts.hpp"
#include "ql/QLSession.hpp"
#include "ql/psion/AbacusData.hpp"
#include "ql/psion/AbacusScreen.hpp"
#include "ql/psion/EaselData.hpp"
#include "ql/psion/EaselScreen.hpp"

namespace {

// ---- Abacus ----

TEST(AbacusScreen, TheDemonstrationSheet) {
    AbacusState s;
    s.cells = qlAccountsSheet();
    QLCanvas c;
    const QLCursorOverlay cursor = drawAbacus(c, s);
    EXPECT_EQ(cursor, (QLCursorOverlay{4, 216, 6, 10, 4}));
    // Headers centred over their 60-pixel columns, row numbers ending at x 18.
    EXPECT_TRUE(textAt(c, "A", 51, 44, 4));
    EXPECT_TRUE(textAt(c, "H", 471, 44, 4));
    EXPECT_TRUE(textAt(c, "1", 12, 54, 4));
    EXPECT_TRUE(textAt(c, "15", 6, 194, 4));
    // The cursor cell is red under its white text; labels at the left, numbers at the right.
    EXPECT_TRUE(filled(c, 24, 54, 1, 10, 2));
    EXPECT_TRUE(filled(c, 83, 54, 1, 10, 2));
    EXPECT_EQ(c.at(84, 54), 0);
    EXPECT_TRUE(textAt(c, "ACCOUNTS", 25, 54, 7));
    EXPECT_TRUE(textAt(c, "   Jan", 85, 64, 7));
    EXPECT_TRUE(textAt(c, "4200", 141 - 24, 74, 7));
    EXPECT_TRUE(textAt(c, "1100", 141 - 24, 94, 7));   // B5, a formula
    EXPECT_TRUE(textAt(c, "30250", 141 - 30, 114, 7)); // B7
    EXPECT_TRUE(textAt(c, "2200", 441 - 24, 94, 7));   // G5
    EXPECT_TRUE(textAt(c, "A1  \"ACCOUNTS", 6, 231, 0));
    EXPECT_TRUE(textAt(c, "text        used to G10     memory left 77%", 6, 243, 0));
    // The control area with MOVE highlighted.
    EXPECT_TRUE(textAt(c, "MOVE", 111, 1, 7));
}

TEST(AbacusScreen, ScrolledHeadersAndCutValues) {
    AbacusState s;
    s.cells["I1"] = QLCell::makeText("ABCDEFGHIJKL");
    s.cells["I2"] = QLCell::makeNum(1234567.891);
    s.cells["I3"] = QLCell::makeFormula("1/0");
    for (int i = 0; i < 8; ++i)
        abacusMove(s, 1, 0);
    ASSERT_EQ(s.left, 1);
    QLCanvas c;
    drawAbacus(c, s);
    EXPECT_TRUE(textAt(c, "B", 51, 44, 4));
    EXPECT_TRUE(textAt(c, "I", 471, 44, 4));
    EXPECT_TRUE(textAt(c, "ABCDEFGHIJ", 445, 54, 7));
    EXPECT_EQ(count(c, 505, 54, 6, 10, 7), 0); // no eleventh character
    EXPECT_TRUE(textAt(c, "1234567.8", 501 - 54, 64, 7));
    EXPECT_TRUE(textAt(c, "ERROR", 501 - 30, 74, 7));
}

// ---- Easel ----

class EaselChartTest : public ::testing::Test {
  protected:
    EaselState state;
    QLCanvas c;
    void SetUp() override { state.doc = qlProductionChart(); }
    void draw(int format) {
        state.doc.format = format;
        drawEasel(c, state);
    }
    int row(double v, double top) { return static_cast<int>(std::round(v / top * -130 + 196)); }
};

TEST_F(EaselChartTest, MixedChartOfTheDemonstration) {
    draw(1);
    EXPECT_TRUE(textAt(c, "Production Figures", 48, 48, 7));
    // Scale 0 to 80 in steps of 10: dotted rows, numbers left of the axis.
    const int dotted[] = {180, 164, 147, 131, 115, 99, 82, 66};
    for (int i = 0; i < 8; ++i) {
        const int y = dotted[i];
        EXPECT_EQ(row(10.0 * (i + 1), 80), y);
        for (int x = 494; x <= 500; x += 2)
            EXPECT_EQ(c.at(x, y), 4) << x << "," << y;
        for (int x = 495; x <= 501; x += 2)
            EXPECT_EQ(c.at(x, y), 0) << x << "," << y;
        const std::string label = std::to_string(10 * (i + 1));
        EXPECT_TRUE(textAt(c, label, 42 - 6 * static_cast<int>(label.size()), y - 4, 4)) << label;
    }
    EXPECT_TRUE(textAt(c, "0", 36, 192, 4));
    // Axes.
    EXPECT_TRUE(filled(c, 48, 66, 1, 131, 7));
    EXPECT_TRUE(filled(c, 48, 196, 453, 1, 7));
    EXPECT_EQ(c.at(501, 196), 0);
    // January: sales columns 52 to 64 from row 128, costs 66 to 78 from row 146, gaps between.
    EXPECT_TRUE(filled(c, 52, 128, 13, 16, 4));
    EXPECT_TRUE(filled(c, 52, 190, 6, 6, 4));
    EXPECT_EQ(c.at(52, 127), 0);
    EXPECT_EQ(c.at(51, 135), 0);
    EXPECT_EQ(c.at(65, 135), 0);
    EXPECT_TRUE(filled(c, 66, 190, 13, 6, 2));
    EXPECT_EQ(c.at(79, 192), 0);
    // February's costs show above the key from row 142.
    EXPECT_TRUE(filled(c, 103, 142, 13, 2, 2));
    EXPECT_EQ(c.at(103, 141), 0);
    // Labels centred under their slots.
    EXPECT_TRUE(textAt(c, "Jan", 66 - 9, 200, 4));
    EXPECT_TRUE(textAt(c, "Dec", 481 - 9, 200, 4));
    // Profits: a two-pixel line through the slot centres with 3 by 3 markers.
    EXPECT_TRUE(filled(c, 254, 159, 3, 3, 7)); // June, 22
    EXPECT_TRUE(filled(c, 291, 166, 3, 3, 7)); // July, 18
    EXPECT_EQ(count(c, 270, 150, 1, 30, 7), 2);
    // The key over the lower left corner.
    EXPECT_TRUE(filled(c, 58, 144, 100, 1, 7));
    EXPECT_TRUE(filled(c, 58, 189, 100, 1, 7));
    EXPECT_TRUE(filled(c, 58, 144, 1, 46, 7));
    EXPECT_TRUE(textAt(c, "KEY", 99, 147, 7));
    EXPECT_TRUE(filled(c, 64, 160, 12, 7, 4)); // Sales: a bar swatch
    EXPECT_TRUE(textAt(c, "Sales", 82, 159, 7));
    EXPECT_TRUE(filled(c, 64, 173, 12, 2, 7)); // Profits: a line swatch
    EXPECT_EQ(c.at(64, 172), 0);
    EXPECT_EQ(c.at(64, 175), 0);
    EXPECT_TRUE(textAt(c, "Profits", 82, 169, 7));
    EXPECT_TRUE(filled(c, 64, 180, 12, 7, 2)); // Costs
    EXPECT_TRUE(textAt(c, "Costs", 82, 179, 7));
    EXPECT_TRUE(textAt(c, "Format 1     Figures: sales     Style: bar 0", 6, 231, 0));
    EXPECT_TRUE(textAt(c, "CROSSWIRES", 111, 1, 2));
}

TEST_F(EaselChartTest, StackedChart) {
    draw(2);
    EXPECT_TRUE(textAt(c, "140", 24, 62, 4));
    EXPECT_TRUE(textAt(c, "20", 30, row(20, 140) - 4, 4));
    // January: costs on sales, 29 pixels wide from column 52.
    EXPECT_TRUE(filled(c, 52, 128, 29, 16, 2));
    EXPECT_EQ(c.at(52, 127), 0);
    EXPECT_EQ(c.at(81, 130), 0);
    EXPECT_EQ(c.at(51, 130), 0);
    EXPECT_TRUE(filled(c, 52, 157, 6, 39, 4));
    EXPECT_TRUE(filled(c, 52, 190, 29, 6, 4));
    EXPECT_TRUE(textAt(c, "KEY", 99, 147, 7));
}

TEST_F(EaselChartTest, FormatsFourToSixDrawAsOneToThree) {
    for (auto [same, as] : {std::pair{4, 1}, {5, 2}, {6, 3}}) {
        draw(as);
        const QLCanvas expected = c;
        draw(same);
        for (int y = 0; y < 216; ++y)
            for (int x = 0; x < 512; ++x)
                ASSERT_EQ(c.at(x, y), expected.at(x, y)) << same << " at " << x << "," << y;
    }
}

TEST_F(EaselChartTest, BarChartOfTheCurrentSetOnly) {
    draw(0);
    EXPECT_TRUE(filled(c, 52, 128, 28, 68, 4)); // 28 pixels wide, no key over it
    EXPECT_EQ(c.at(80, 150), 0);
    EXPECT_EQ(c.at(157, 150), 0);
    EXPECT_EQ(count(c, 0, 44, 512, 170, 2), 0); // no costs
    state.doc.current = 1;
    draw(0);
    EXPECT_TRUE(filled(c, 254, row(22, 30) - 1, 3, 3, 7)); // profits as a line, scale 0 to 30
    EXPECT_TRUE(filled(c, 52, 175, 28, 21, 0));            // and no bar
}

TEST_F(EaselChartTest, LineChartDrawsEverySetAsALine) {
    draw(3);
    EXPECT_TRUE(filled(c, 254, row(61, 80) - 1, 3, 3, 4)); // June sales
    EXPECT_TRUE(filled(c, 254, row(39, 80) - 1, 3, 3, 2)); // June costs
    EXPECT_TRUE(filled(c, 64, 163, 12, 2, 4));             // every key swatch is a line
    EXPECT_EQ(c.at(64, 162), 0);
    EXPECT_EQ(c.at(64, 165), 0);
    EXPECT_TRUE(textAt(c, "Format 3     Figures: sales     Style: line", 6, 231, 0));
}

TEST_F(EaselChartTest, PieOfSales) {
    draw(7);
    EXPECT_TRUE(textAt(c, "Production Figures", 48, 48, 7));
    EXPECT_EQ(c.at(257, 80), 2); // January starts straight up, red
    EXPECT_EQ(c.at(258, 81), 2);
    EXPECT_TRUE(textAt(c, "Jan 6%", 260, 58, 4));
    EXPECT_TRUE(textAt(c, "Jul 8%", 258, 204, 4));
    // April is the fourth slice: red and green by the parity of x + y.
    EXPECT_EQ(c.at(311, 132), 2);
    EXPECT_EQ(c.at(312, 132), 4);
    // Nothing outside the disc but labels.
    EXPECT_EQ(c.at(163, 74), 0);
    EXPECT_EQ(c.at(349, 198), 0);
    EXPECT_TRUE(textAt(c, "Format 7     Figures: sales     Style: pie", 6, 231, 0));
}

TEST_F(EaselChartTest, APieWithoutPositiveValuesShowsOnlyTheTitle) {
    state.doc.title = "T";
    state.doc.sets[0].values.assign(12, std::nullopt);
    state.doc.sets[0].values[1] = 0.0;
    state.doc.sets[0].values[2] = -5.0;
    draw(7);
    QLCanvas title;
    title.text("T", 48, 48, 7);
    EXPECT_EQ(count(c, 0, 44, 512, 170, 0), 512 * 170 - count(title, 0, 44, 512, 170, 7));
}

TEST_F(EaselChartTest, EmptyFiguresGetTheScaleZeroToTen) {
    state.doc = easelStartDoc();
    state.showCross = true;
    draw(0);
    EXPECT_TRUE(textAt(c, "10", 30, 62, 4));
    EXPECT_TRUE(textAt(c, "5", 36, row(5, 10) - 4, 4));
    // The crosswire on the first of twelve labels: the dotted column 66.
    for (int y = 66; y <= 194; y += 2)
        EXPECT_EQ(c.at(66, y), 7) << y;
    EXPECT_EQ(c.at(66, 67), 0);
    EXPECT_EQ(c.at(66, 195), 0);
    state.cross = 11;
    draw(0);
    EXPECT_EQ(c.at(481, 100), 7);
    EXPECT_EQ(c.at(66, 100), 0);
}

TEST_F(EaselChartTest, NegativeValuesDrawNoBarButALinePointBelowTheAxis) {
    state.doc = easelStartDoc();
    state.doc.sets[0].values[0] = -1.0;
    draw(0);
    EXPECT_TRUE(filled(c, 52, 184, 28, 12, 0)); // no bar above the axis
    EXPECT_TRUE(filled(c, 52, 197, 28, 3, 0));  // nor below it
    draw(3);
    EXPECT_TRUE(filled(c, 65, row(-1, 10) - 1, 3, 3, 4));
    EXPECT_EQ(row(-1, 10), 209);
}

TEST_F(EaselChartTest, ManySetsPushTheKeyOffTheTop) {
    for (int i = 0; i < 17; ++i)
        state.doc.addSet("s" + std::to_string(i));
    ASSERT_EQ(state.doc.sets.size(), 20u);
    draw(1);
    EXPECT_EQ(c.at(58, 0), 7);    // the key's left edge from the top of the canvas
    EXPECT_EQ(c.at(157, 100), 7); // and its right edge
    EXPECT_TRUE(filled(c, 58, 189, 100, 1, 7));
}

TEST_F(EaselChartTest, HiddenControlAreaStaysBlackWithTheMenuOpen) {
    state.ui.showControl = false;
    state.ui.mode = PsMode::menu();
    draw(1);
    EXPECT_TRUE(filled(c, 0, 0, 512, 42, 0));
    state.ui.showControl = true;
    draw(1);
    EXPECT_TRUE(textAt(c, "COMMANDS", 112, 1, 2));
    EXPECT_TRUE(textAt(c, "Z", 244, 31, 2)); // the fifteenth item
    EXPECT_TRUE(textAt(c, "ap", 250, 31, 4));
    state.ui.mode = PsMode::change();
    draw(1);
    EXPECT_TRUE(textAt(c, "CHANGE", 112, 1, 2));
    EXPECT_TRUE(textAt(c, "ormat", 118, 11, 4));
    EXPECT_TRUE(textAt(c, "T", 178, 11, 2));
}

// Huge and tiny figures get a scale of their own: the bars end on the top row of the scale and
// leave the title and the control boxes above it as they were.
TEST_F(EaselChartTest, HugeAndTinyFiguresStayUnderTheTitle) {
    constexpr double most = std::numeric_limits<double>::max();
    const struct {
        double figure;
        int format;
    } cases[] = {{1e301, 0}, {most, 0}, {1e-310, 0}, {5e-324, 0}, {most, 2}, {1e301, 2}};
    for (const auto& c0 : cases) {
        SetUp();
        for (auto& set : state.doc.sets)
            std::fill(set.values.begin(), set.values.end(), std::nullopt);
        draw(c0.format);
        const QLCanvas empty = c;
        state.doc.sets[0].values[0] = c0.figure; // sales, January
        state.doc.sets[2].values[0] = c0.figure; // costs, stacked on it in format 2
        draw(c0.format);
        for (int y = 0; y < 66; ++y)
            for (int x = 48; x < 512; ++x)
                ASSERT_EQ(c.at(x, y), empty.at(x, y)) << c0.figure << " at " << x << "," << y;
        EXPECT_NE(c.at(60, 66), 0) << c0.figure; // the bar reaches the top of the scale
        EXPECT_NE(c.at(60, 195), 0) << c0.figure;
    }
}

// Figures that the charts cannot scale (set directly, as no entry lets them in) neither stall
// nor break a drawing.
TEST_F(EaselChartTest, ExtremeFiguresDrawInBoundedTime) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double extremes[] = {1.7e308, -1.7e308, 5e-324, std::nan(""), inf, -inf, 1e300, -1e300};
    for (int variant = 0; variant < 3; ++variant) {
        for (auto& set : state.doc.sets)
            for (std::size_t i = 0; i < set.values.size(); ++i)
                set.values[i] = extremes[(i + static_cast<std::size_t>(variant)) % 8];
        for (int format = 0; format <= 7; ++format) {
            draw(format);
            EXPECT_TRUE(textAt(c, "Format " + std::to_string(format), 6, 231, 0)) << format;
        }
    }
}

} // namespace
