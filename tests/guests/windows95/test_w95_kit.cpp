// SPDX-License-Identifier: GPL-2.0-or-later
// The drawing kit, the art tables, the picture loader and the window and menu geometry.
#include <gtest/gtest.h>
#include <zlib.h>

#include "windows95/W95Graphics.hpp"
#include "windows95/W95Model.hpp"

namespace {

// Checks the pieces under the desktop one by one, without a session: pixel canvas, font and sprite
// tables, compressed picture loader, and the layout of windows and menus. Drawing tests paint on a
// new canvas, which starts filled with colour 6, then probe single pixels or count a colour, so
// expected values are palette numbers. rawDeflate makes picture input in memory for the loader.
// The geometry tests fill plain structs and compare rectangles and hit results worked out by hand.
std::vector<std::uint8_t> rawDeflate(const std::vector<std::uint8_t>& data) {
    z_stream z{};
    // Negative window bits ask zlib for bare deflate data without header or checksum. The bound is
    // taken after this call because it depends on the stream's settings; with that much room a
    // single deflate call with Z_FINISH completes, and avail_out then tells how much to cut off.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

int countColour(const W95Canvas& c, std::uint8_t colour) {
    return static_cast<int>(std::count(c.px.begin(), c.px.end(), colour));
}

} // namespace

TEST(W95Canvas, StartsTealAndFillsClipped) {
    W95Canvas c;
    EXPECT_EQ(countColour(c, 6), 640 * 480);
    c.fill({700, 10, 20, 20}, 1);
    c.fill({10, 10, 0, 5}, 1);
    c.fill({-2000000000, -2000000000, 2100000000, 2000000000}, 6); // no overflow
    EXPECT_EQ(countColour(c, 1), 0);
    // Right and bottom edges are exclusive: from -10 with size 20 the fill ends before 10, and
    // clipping leaves 10 by 10, or 100 pixels.
    c.fill({-10, -10, 20, 20}, 2);
    EXPECT_EQ(countColour(c, 2), 100);
    EXPECT_EQ(c.at(9, 9), 2);
    EXPECT_EQ(c.at(10, 9), 6);
}

TEST(W95Canvas, BevelsFollowTheEdgeOrder) {
    W95Canvas c;
    c.raised({0, 0, 4, 4}, false);
    EXPECT_EQ(c.at(0, 0), 7);
    // Both shared corners are dark, so the right and bottom edges win over the top and left. At 4
    // by 4 the two rings use up the square and no face shows.
    EXPECT_EQ(c.at(3, 0), 0);
    EXPECT_EQ(c.at(0, 3), 0);
    EXPECT_EQ(c.at(1, 1), 15);
    EXPECT_EQ(c.at(2, 1), 8);
    EXPECT_EQ(c.at(1, 2), 8);
    EXPECT_EQ(c.at(2, 2), 8);

    W95Canvas s;
    s.sunken({10, 10, 5, 5}, 15);
    EXPECT_EQ(s.at(10, 10), 8);
    EXPECT_EQ(s.at(14, 10), 15); // top-right corner takes the right edge's colour
    EXPECT_EQ(s.at(11, 11), 0);
    EXPECT_EQ(s.at(13, 12), 7);
    EXPECT_EQ(s.at(12, 12), 15);

    W95Canvas p;
    p.pressed({0, 0, 5, 5});
    EXPECT_EQ(p.at(4, 4), 0);
    EXPECT_EQ(p.at(1, 1), 8);
    EXPECT_EQ(p.at(3, 3), 7);
}

TEST(W95Canvas, DottedDimAndDragOutline) {
    W95Canvas d;
    // Dots fall where x + y is odd, here on the second and fourth pixel; dim, further down,
    // blackens the pixels where the sum is even.
    d.dotted({10, 10, 4, 1}, 0);
    EXPECT_EQ(countColour(d, 0), 2);
    EXPECT_EQ(d.at(11, 10), 0);
    EXPECT_EQ(d.at(13, 10), 0);

    W95Canvas m;
    m.dim();
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_EQ(m.at(1, 1), 0);
    EXPECT_EQ(m.at(1, 0), 6);
    EXPECT_EQ(m.at(0, 1), 6);

    W95Canvas black;
    black.fill({0, 0, 640, 480}, 0);
    black.dragOutline({100, 100, 50, 40});
    EXPECT_EQ(black.at(100, 100), 15);
    EXPECT_EQ(black.at(101, 100), 0);
    EXPECT_EQ(black.at(101, 101), 15); // inner ring
    black.dragOutline({100, 100, 50, 40});
    EXPECT_EQ(countColour(black, 15), 0);

    W95Canvas teal;
    // The outline turns black to 15 and teal to black, so drawing it twice restores a black ground
    // but not a teal one: 6 becomes 0 and then 15.
    teal.dragOutline({100, 100, 50, 40});
    EXPECT_EQ(teal.at(100, 100), 0);
    teal.dragOutline({100, 100, 50, 40});
    EXPECT_EQ(teal.at(100, 100), 15);
    EXPECT_EQ(teal.at(101, 100), 6);
}

TEST(W95Canvas, ButtonsCaptionsAndScrollBars) {
    // A pressed label sits one pixel right and down of the normal one.
    W95Canvas normal, pressed, disabled;
    normal.button("OK", {100, 100, 75, 23}, false, false, false, false);
    pressed.button("OK", {100, 100, 75, 23}, false, true, false, false);
    disabled.button("OK", {100, 100, 75, 23}, false, false, false, true);
    int shifted = 0, greys = 0, whites = 0;
    // The ranges stop short of the bevel, whose dark inner edge at column 173 and row 121 has the
    // same colour 8 as disabled text. A grey pixel counts as right if its neighbour down and right
    // is white, or grey because the letter itself covers the shadow.
    for (int y = 102; y < 120; ++y)
        for (int x = 102; x < 172; ++x) {
            if (normal.at(x, y) == 0 && pressed.at(x + 1, y + 1) != 0) ++shifted;
            if (disabled.at(x, y) == 8) {
                ++greys;
                if (disabled.at(x + 1, y + 1) == 15 || disabled.at(x + 1, y + 1) == 8) ++whites;
            }
        }
    EXPECT_EQ(shifted, 0);
    EXPECT_GT(greys, 0);
    EXPECT_EQ(whites, greys);

    W95Canvas cap;
    cap.caption({0, 0, 200, 18}, "T", std::nullopt, true, {"min", "max"});
    EXPECT_EQ(cap.at(182, 2), 7); // max box's outer top edge at x+w-18
    EXPECT_EQ(cap.at(166, 2), 7); // min box at x+w-34
    EXPECT_EQ(cap.at(165, 2), 4); // nothing left of the min box

    W95Canvas bar;
    bar.scrollbar(0, 0, 100, 1.0, 0);
    EXPECT_EQ(bar.at(1, 17), 15); // the thumb's light inner edge right below the up button
    EXPECT_EQ(bar.at(15, 83), 0); // its dark outer edge right above the down button
    W95Canvas thin;
    // The buttons take 16 rows at both ends, leaving rows 16 to 83 for the thumb. One percent of
    // 68 is under a pixel, so the thumb is held at 8 rows, and at position 1.0 it covers 76 to 83.
    thin.scrollbar(0, 0, 100, 0.01, 1.0);
    EXPECT_EQ(thin.at(0, 76), 7); // 8-pixel thumb touching the down button at row 84
    EXPECT_EQ(thin.at(15, 83), 0);
    EXPECT_EQ(thin.at(0, 75), 15); // the track above it
}

TEST(W95Canvas, TextClipsAtTheRightEdge) {
    W95Canvas c;
    c.fill({0, 0, 640, 480}, 7);
    c.text("WWW", 636, 0, 0);
    int lit = 0;
    for (int y = 0; y < 11; ++y)
        for (int x = 636; x < 640; ++x)
            lit += c.at(x, y) == 0;
    EXPECT_GT(lit, 0);
    for (int x = 0; x < 640; ++x)
        EXPECT_EQ(c.at(x, 11), 7);
    // Equal counts mean that no pixel of the cut letters came out elsewhere, for example at the
    // left edge of the next row.
    EXPECT_EQ(countColour(c, 0), lit);
}

TEST(W95Text, WidthsFromTheGlyphTable) {
    EXPECT_EQ(w95TextWidth(""), 0);
    EXPECT_EQ(w95TextWidth("I"), 1);
    // A is 7 wide and B is 5, with one pixel between and none after the last: 13. Bold adds one
    // pixel per letter, which makes 15.
    EXPECT_EQ(w95TextWidth("AB"), 13);
    EXPECT_EQ(w95TextWidth("AB", true), 15);
    EXPECT_EQ(w95TextWidth("My Computer"), 65);
    EXPECT_EQ(w95TextWidth("Recycle Bin"), 53);
    EXPECT_EQ(w95TextWidth("Network Neighborhood"), 112);
    // An accented letter (Latin-1) measures and draws like "?".
    EXPECT_EQ(w95TextWidth("\xE9"), w95TextWidth("?"));
    W95Canvas a, b;
    a.text("\xE9", 10, 10, 0);
    b.text("?", 10, 10, 0);
    EXPECT_EQ(a.px, b.px);
}

TEST(W95Text, WrapsIconLabels) {
    using V = std::vector<std::string>;
    EXPECT_EQ(w95Wrap("My Computer", 70), V{"My Computer"});
    EXPECT_EQ(w95Wrap("Recycle Bin", 70), V{"Recycle Bin"});
    EXPECT_EQ(w95Wrap("Network Neighborhood", 70), (V{"Network", "Neighborhood"}));
    // This word is 86 pixels wide but has no blank to break at, so it stays whole and runs over
    // the limit.
    EXPECT_EQ(w95Wrap("Supercalifragilistic", 70), V{"Supercalifragilistic"});
    EXPECT_EQ(w95Wrap("The Microsoft Network", 70), (V{"The Microsoft", "Network"}));
}

TEST(W95Text, FitsMessageLinesToAWidth) {
    using V = std::vector<std::string>;
    // "Recycle Bin" is 53 pixels wide, "Network Neighborhood" 112.
    const struct {
        V given;
        int width;
        V fitted;
    } cases[] = {
        {{"Recycle Bin", "", "Network Neighborhood"}, 112, {"Recycle Bin", "", "Network Neighborhood"}},
        {{"Network Neighborhood", "Recycle Bin"}, 70, {"Network", "Neighborhood", "Recycle Bin"}},
        {{"a  Network   b"}, 45, {"a", "Network", "b"}},
    };
    // A line that fits is kept untouched, empty ones included, and 112 in 112 counts as fitting. A
    // line that does not fit is broken at blanks, and repeated blanks vanish: Network takes 40 and
    // would need 50 together with a or b, so at 45 the three words stand alone.
    for (const auto& c : cases)
        EXPECT_EQ(w95FitLines(c.given, c.width), c.fitted) << c.given[0];
    // A word too wide for any line is split by characters, each piece as wide as it may be.
    const std::string word = "xx" + std::string(30, 'W') + "xx";
    const V pieces = w95FitLines({word}, 100);
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(w95TextWidth(pieces[i]), 100);
        if (i + 1 < pieces.size()) {
            // Adding the next letter must break the limit. The first piece takes xx and eight Ws
            // for 91 pixels, as a ninth would make 101; ten Ws take 99.
            EXPECT_GT(w95TextWidth(pieces[i] + pieces[i + 1][0]), 100);
        }
        joined += pieces[i];
    }
    EXPECT_EQ(joined, word);
}

TEST(W95Canvas, TextKeepsToItsClip) {
    W95Canvas clipped, whole;
    const W95Rect clip{20, 12, 30, 6};
    clipped.text("WWWWWWWW", 10, 10, 0, false, 1, clip);
    whole.text("WWWWWWWW", 10, 10, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            EXPECT_EQ(clipped.at(x, y), clip.contains(x, y) ? whole.at(x, y) : 6) << x << "," << y;
}

TEST(W95Art, FontHasEveryGlyphAtItsWidth) {
    const auto& art = w95FontArt();
    ASSERT_EQ(art.size(), 96u);
    const std::pair<const char*, int> widths[] = {{"!'.:Iil|", 1},
                                                  {",;[]`j", 2},
                                                  {" \"()-ft{}", 3},
                                                  {"/<>JLckrsz\\", 4},
                                                  {"$*+=?^0123456789BEFKPRSTXYZabdeghnopquvxy", 5},
                                                  {"#&_~CDGHNOQU", 6},
                                                  {"%@AMVmw\xBD", 7},
                                                  {"W", 9}};
    int checked = 0;
    for (const auto& [chars, width] : widths)
        for (const char* p = chars; *p; ++p, ++checked)
            EXPECT_EQ(w95FontWidth(static_cast<unsigned char>(*p)), width) << *p;
    EXPECT_EQ(checked, 96);
    for (const W95Glyph& g : art) {
        const std::size_t w = std::string_view(g.rows[0]).size();
        for (const char* row : g.rows) {
            EXPECT_EQ(std::string_view(row).size(), w) << g.ch;
            EXPECT_EQ(std::string_view(row).find_first_not_of(".#"), std::string_view::npos) << g.ch;
        }
        if (g.ch != '$') {
            EXPECT_EQ(std::string_view(g.rows[0]).find('#'), std::string_view::npos) << g.ch;
        }
    }
    // The three glyphs given in full.
    const auto find = [&](unsigned char c) {
        return std::find_if(art.begin(), art.end(), [&](const W95Glyph& g) { return g.ch == c; })->rows;
    };
    const std::array<const char*, 11> A = {".......", "...#...", "..#.#..", "..#.#..", ".#...#.", ".#...#.",
                                           ".#####.", "#.....#", "#.....#", ".......", "......."};
    const std::array<const char*, 11> g = {".....", ".....", ".....", ".####", "#...#", "#...#",
                                           "#...#", "#...#", ".####", "....#", ".###."};
    const std::array<const char*, 11> i = {".", "#", ".", "#", "#", "#", "#", "#", "#", ".", "."};
    for (int r = 0; r < 11; ++r) {
        EXPECT_STREQ(find('A')[r], A[r]);
        EXPECT_STREQ(find('g')[r], g[r]);
        EXPECT_STREQ(find('i')[r], i[r]);
    }
}

TEST(W95Art, SpritesHaveTheirSizesAndPalette) {
    const std::map<std::string, std::pair<int, int>> small = {
        {"pointer", {12, 19}},        {"hourglass", {11, 16}},     {"glyph_min", {6, 7}},
        {"glyph_max", {9, 9}},        {"glyph_close", {8, 7}},     {"glyph_arrow", {4, 7}},
        {"glyph_radioOff", {12, 12}}, {"glyph_radioOn", {12, 12}},
    };
    const auto& all = W95Art::all();
    ASSERT_EQ(all.size(), 36u);
    for (const auto& [name, sprite] : all) {
        std::pair<int, int> size{32, 32};
        if (auto it = small.find(name); it != small.end())
            size = it->second;
        else if (name.ends_with("16"))
            size = {16, 16};
        EXPECT_EQ(std::make_pair(sprite.w, sprite.h), size) << name;
        for (std::int16_t v : sprite.px)
            EXPECT_TRUE(v < 0 || v < 16 || v == 32 || v == 75 || v == 153 || v == 229) << name << " " << v;
    }
    EXPECT_EQ(W95Art::get("pointer").at(0, 0), 0);
    // Comparing addresses shows that an unknown name yields the very table entry of document, so
    // callers get a usable sprite and no null.
    EXPECT_EQ(&W95Art::get("no such sprite"), &W95Art::get("document"));
    const W95Sprite arrow = W95Art::get("glyph_arrow");
    EXPECT_EQ(arrow.at(3, 3), 0);
    EXPECT_LT(arrow.at(2, 0), 0);
}

TEST(W95Art, SpritesFromRows) {
    const std::vector<std::string> one = {"0f..07"};
    const W95Sprite s = W95Sprite::fromRows(std::span<const std::string>(one));
    EXPECT_EQ(s.w, 3);
    EXPECT_EQ(s.h, 1);
    // Two characters make one pixel in hexadecimal, and a pair of dots gives -1: 0f is 15, 07 is
    // 7. A row that is too short is filled up with negative pixels.
    EXPECT_EQ(s.px, (std::vector<std::int16_t>{15, -1, 7}));
    const std::vector<std::string> ragged = {"010203", "04"};
    const W95Sprite r = W95Sprite::fromRows(std::span<const std::string>(ragged));
    EXPECT_EQ(r.at(0, 1), 4);
    EXPECT_LT(r.at(1, 1), 0);
    EXPECT_LT(r.at(2, 1), 0);
}

TEST(W95Picture, DecodesOnlyExactlySizedPictures) {
    std::vector<std::uint8_t> raw(W95Picture::kBytes);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i * 7);
    const auto picture = W95Picture::decode(rawDeflate(raw));
    ASSERT_TRUE(picture);
    // The palette takes 256 * 3 = 768 bytes and the pixels follow. Entry 1 is made of bytes 3, 4
    // and 5, which hold 7 times their index: 21, 28 and 35.
    EXPECT_EQ(picture->palette[1], (std::array<std::uint8_t, 3>{21, 28, 35}));
    EXPECT_EQ(picture->pixels.size(), 307200u);
    EXPECT_EQ(picture->pixels[0], raw[768]);

    // One byte short and one byte long are both refused. The fifty million equal bytes pack into a
    // far smaller stream, so the limit has to apply to the unpacked size.
    for (std::size_t size : {W95Picture::kBytes - 1, W95Picture::kBytes + 1, std::size_t{50'000'000}})
        EXPECT_FALSE(W95Picture::decode(rawDeflate(std::vector<std::uint8_t>(size, 3)))) << size;
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(W95Picture::decode(junk));
    auto truncated = rawDeflate(raw);
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(W95Picture::decode(truncated));
}

TEST(W95Picture, TheBundleHasAllThree) {
    for (const char* name : {"start", "shutdown", "safe"}) {
        const auto p = W95Picture::load(name);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->palette.size(), 256u);
    }
    EXPECT_FALSE(W95Picture::load("missing"));
}

TEST(W95Model, WindowGrid) {
    auto window = [](int w, int h, int items) {
        W95Window win;
        win.frame = {0, 0, w, h};
        win.items.resize(static_cast<std::size_t>(items));
        return win;
    };
    EXPECT_EQ(window(300, 300, 0).columns(), 3);
    EXPECT_EQ(window(106, 300, 0).columns(), 1);
    EXPECT_EQ(window(420, 300, 0).columns(), 5);
    EXPECT_EQ(window(300, 300, 0).visibleRows(), 3);
    EXPECT_EQ(window(300, 134, 0).visibleRows(), 1);
    EXPECT_EQ(window(300, 452, 0).visibleRows(), 6);
    EXPECT_FALSE(window(300, 134, 0).hasScroll());

    W95Window w = window(300, 200, 7); // 3 columns, 2 visible rows
    EXPECT_TRUE(w.hasScroll());
    // Seven items in 3 columns need 3 rows, one more than is visible. Scrolled down by one, item 0
    // has no place, and item 3 opens the second row, which now sits at the top.
    w.scroll = 1;
    EXPECT_FALSE(w.itemOrigin(0));
    EXPECT_EQ(w.itemOrigin(3), (W95Point{8, 47}));
    w.scroll = 0;
    // Icon box of item 0 is (29, 47, 32, 32), its label box (10, 82, 71, 24): the gap hits nothing.
    EXPECT_EQ(w.item(30, 50), 0);
    EXPECT_EQ(w.item(30, 80), std::nullopt);
    EXPECT_EQ(w.item(12, 83), 0);
}

TEST(W95Model, MenuRowsAndStartTree) {
    const auto items = w95StartItems();
    ASSERT_EQ(items.size(), 8u);
    int h = 6;
    for (const auto& item : items)
        h += item.separator ? 9 : 32;
    // One separator of 9, seven entries of 32 and a border of 6 give 239; the menu's bottom at 454
    // puts its top at 215.
    EXPECT_EQ(h, 239);
    W95OpenMenu start{items, {2, 454 - h, 168, h}, true, std::nullopt};
    EXPECT_EQ(start.itemRect(6), (W95Rect{27, 215 + 3 + 6 * 32, 140, 9}));
    EXPECT_EQ(start.index(60, 215 + 3 + 6 * 32 + 4), 6); // the separator's own row
    EXPECT_EQ(start.index(10, 300), std::nullopt);       // the banner strip
    // Without the banner, rows are 20 high and start after the 3 pixel border: 100 + 3 + 2 * 20 is
    // 143. In the Start menu the banner takes 22 more pixels, hence x 27.
    W95OpenMenu small{(*items[0].sub), {100, 100, 150, 126}, false, std::nullopt};
    EXPECT_EQ(small.itemRect(2), (W95Rect{103, 143, 144, 20}));
    EXPECT_EQ((*items[0].sub)[5].action, W95Action::open(W95WinKind::folder("C:\\")));
    EXPECT_TRUE((*items[1].sub)[0].disabled);
}

TEST(W95Model, WindowsNamesOfDriveFiles) {
    // The first letter stays capital and the rest turns small. TXT, BAT and COM endings are hidden
    // while SYS stays visible, in small letters; the directories here have no ending to show.
    const std::tuple<const char*, const char*, bool, const char*> cases[] = {
        {"README", "TXT", false, "Readme"},     {"AUTOEXEC", "BAT", false, "Autoexec"},
        {"IO", "SYS", false, "Io.sys"},         {"PROGRA~1", "", true, "Progra~1"},
        {"CONFIG", "SYS", false, "Config.sys"}, {"WINDOWS", "", true, "Windows"},
        {"COMMAND", "COM", false, "Command"},
    };
    for (const auto& [name, ext, dir, shown] : cases) {
        VornFile f;
        f.name = name;
        f.ext = ext;
        f.isDir = dir;
        EXPECT_EQ(winName(f), shown);
    }
}
