// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's frames: pixel probes and fingerprints of the scenes a person sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "GemTestSupport.hpp"
#include "atari/GemArt.hpp"
#include "atari/GemTexts.hpp"

namespace {

using gem_test::Desk;

int count(Desk& d, const GemRect& r, std::uint8_t color) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += d.at(x, y) == color;
    return n;
}

// The control panel's clock shows local time: the frames are pinned in UTC.
class UtcZone {
  public:
    UtcZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// Frame fingerprints; a change of drawing shows here first (then look at the dumped PNGs).
struct Pinned {
    const char* name;
    std::uint64_t hash;
};
constexpr Pinned kPinned[] = {
    {"boot-black", 0x5cd09c377eb3e383ull},    {"boot-white", 0x531836c827a58b83ull},
    {"boot-desktop", 0xdbd9bc084f0bb703ull},  {"desktop", 0xf0c54e9b26e3b3c9ull},
    {"a-icons", 0xe5ecdb01af8fed26ull},       {"a-text", 0x16880d7cadc43c4aull},
    {"menu-desk", 0x2d65938eaf96900ull},      {"menu-file", 0xcddb5adad63a68d9ull},
    {"menu-view", 0x138c63e4b835ece3ull},     {"menu-options", 0xbb8651500b8124ecull},
    {"control-panel", 0xf874f67853ed9c9cull}, {"bombs-3", 0xc9631f19ebccd1d7ull},
    {"desk-info", 0xae0502fa144af0faull},     {"alert-document", 0xe022b8d0801e6b7dull},
};
std::uint64_t pinned(const std::string& name) {
    for (const Pinned& p : kPinned)
        if (name == p.name) return p.hash;
    return 1;
}
void expectPinned(Desk& d, const std::string& name) {
    d.dumpScene(name);
    EXPECT_EQ(d.sceneHash(), pinned(name)) << name << ": 0x" << std::hex << d.sceneHash();
}

TEST(GemScene, BootBackgrounds) {
    Desk d;
    EXPECT_EQ(count(d, {0, 0, 640, 400}, 0), 256000);
    expectPinned(d, "boot-black");
    d.s.bg = GemBackground::white;
    d.s.sceneDirty = true;
    EXPECT_EQ(count(d, {0, 0, 640, 400}, 15), 256000);
    expectPinned(d, "boot-white");
    d.s.bg = GemBackground::desktop;
    d.s.sceneDirty = true;
    EXPECT_EQ(d.at(0, 20), 0);
    EXPECT_EQ(d.at(1, 20), 15);
    EXPECT_EQ(d.at(639, 399), 0);
    EXPECT_EQ(count(d, {0, 0, 640, 19}, 15), 640 * 19); // no titles yet
    EXPECT_EQ(count(d, {0, 19, 640, 1}, 0), 640);
    EXPECT_EQ(d.at(28, 28), 0); // no icons: the pattern
    expectPinned(d, "boot-desktop");
}

TEST(GemScene, EmptyDesktop) {
    Desk d;
    d.up();
    EXPECT_GT(count(d, {16, 0, 48, 19}, 0), 20);  // " Desk "
    EXPECT_EQ(count(d, {232, 0, 408, 19}, 0), 0); // right of the last title
    // Drive A: the floppy over a white label strip, the letter inside the disk's label.
    EXPECT_EQ(count(d, {8, 61, 72, 10}, 15) + count(d, {8, 61, 72, 10}, 0), 720);
    EXPECT_GT(count(d, {8, 61, 72, 10}, 0), 0); // FLOPPY DISK
    EXPECT_EQ(count(d, {8, 61, 3, 10}, 0), 0);  // it starts at x + 3
    EXPECT_GT(count(d, {40, 42, 8, 16}, 0), 0); // "A"
    EXPECT_EQ(d.at(8 + 20 + 2, 28 + 1), 0);     // the disk's top edge
    expectPinned(d, "desktop");
    // A selected icon: white ink on black, the label white on a black strip.
    d.s.icons[0].selected = true;
    d.s.sceneDirty = true;
    EXPECT_EQ(d.at(8 + 20 + 2, 28 + 1), 15);
    EXPECT_EQ(d.at(8, 61), 0);
    EXPECT_GT(count(d, {8, 61, 72, 10}, 15), 0);
}

TEST(GemScene, DriveAInBothViews) {
    Desk d;
    d.up();
    d.openWindow("A:\\");
    const int x = 104, y = 36, R = 560, B = 336;
    // The top window's patterned title with " A:\*.* " on white from x + 196.
    EXPECT_EQ(d.at(x + 20, y + 2), 0);
    EXPECT_EQ(d.at(x + 21, y + 2), 15);
    EXPECT_EQ(count(d, {x + 196, y + 1, 8, 18}, 0), 0); // the leading blank
    EXPECT_EQ(d.at(x + 195, y + 2), 15);
    EXPECT_EQ(d.at(x + 194, y + 2), 0);
    EXPECT_GT(count(d, {x + 204, y + 1, 48, 18}, 0), 0);
    // Lines of the frame and the scroll bars.
    EXPECT_EQ(count(d, {x, y + 19, 456, 1}, 0), 456);
    EXPECT_EQ(count(d, {x, y + 38, 456, 1}, 0), 456);
    EXPECT_EQ(count(d, {R - 20, y + 38, 1, 262}, 0), 262);
    EXPECT_EQ(count(d, {x, B - 20, 456, 1}, 0), 456);
    // The slider fills the track: white from y + 58 to B - 40, no line above or below it.
    EXPECT_EQ(count(d, {R - 19, y + 58, 18, 203}, 15), 18 * 203);
    // Icons: the folders first, five to a row; labels centred.
    EXPECT_GT(count(d, {x + 9 + 20, y + 47, 32, 32}, 0), 0);
    EXPECT_GT(count(d, {x + 9 + 4 * 80 + 20, y + 47, 32, 32}, 0), 0); // 1ST_WORD.PRG
    EXPECT_GT(count(d, {x + 9 + 4 * 80, y + 47 + 35, 3, 6}, 0), 0);   // a 12-character label starts at x
    EXPECT_EQ(count(d, {x + 9, y + 47 + 2 * 52, 72, 43}, 0), 0);      // no third row
    expectPinned(d, "a-icons");

    d.s.viewAsText = true;
    d.s.windows[0].selected = {"GAMES"};
    d.s.sceneDirty = true;
    EXPECT_EQ(count(d, {x + 1, y + 43 + 16, 435, 16}, 0) > 435 * 8, true); // an inverted bar
    EXPECT_GT(count(d, {x + 5 + 8, y + 43, 8, 16}, 0), 0);                 // the diamond of AUTO
    EXPECT_EQ(count(d, {x + 1, y + 43 + 16 * 10, 435, 16}, 0), 0);         // ten lines only
    d.s.windows[0].selected.clear();
    d.s.sceneDirty = true;
    expectPinned(d, "a-text");
}

TEST(GemScene, LowerWindowsHaveAPlainTitleAndSlidersTheirLines) {
    Desk d;
    d.up();
    d.s.viewAsText = true;
    GemWindow& w = d.openWindow("A:\\");
    w.frame = {20, 40, 200, 200};
    w.scroll = 1; // of 2
    d.openWindow("A:\\GAMES\\").frame = {300, 100, 300, 200};
    EXPECT_EQ(count(d, {40, 41, 160, 18}, 0) < 160 * 9 / 2, true); // not the dotted pattern
    EXPECT_EQ(d.at(40, 42), 15);
    const GemRect thumb = d.s.vSlider(d.s.windows[0]);
    ASSERT_GT(thumb.y, 40 + 58);
    EXPECT_EQ(count(d, {200, thumb.y - 1, 20, 1}, 0), 20);
    EXPECT_EQ(count(d, {200, thumb.y + thumb.h, 20, 1}, 0), 20);
    EXPECT_EQ(count(d, {201, thumb.y, 18, thumb.h}, 15), 18 * thumb.h);
}

TEST(GemScene, DropDowns) {
    const char* names[] = {"menu-desk", "menu-file", "menu-view", "menu-options"};
    for (int m = 0; m < 4; ++m) {
        Desk d;
        d.up();
        d.s.menuOpen = m;
        const GemRect box = GemSession::dropdownBox(m);
        const GemRect title = gemMenuLayout()[static_cast<std::size_t>(m)];
        EXPECT_EQ(d.at(title.x, 0), 0); // the open title is inverted
        EXPECT_EQ(count(d, {box.x, box.y, box.w, 1}, 0), box.w);
        EXPECT_EQ(count(d, {box.x, box.y + box.h - 1, box.w, 1}, 0), box.w);
        expectPinned(d, names[m]);
    }
    // The greyed rows of Options, the hovered row inverted.
    Desk d;
    d.up();
    d.s.menuOpen = 3;
    d.s.menuHover = 4;
    const GemRect box = GemSession::dropdownBox(3);
    auto row = [&box](int i) { return GemRect{box.x + 1, box.y + 1 + 16 * i, box.w - 2, 16}; };
    for (int i : {0, 1, 3}) {
        // greyed: no two black pixels side by side in a row of text
        bool pair = false;
        for (int yy = row(i).y; yy < row(i).y + 16; ++yy)
            for (int xx = row(i).x; xx + 1 < row(i).x + row(i).w; ++xx)
                pair = pair || (d.at(xx, yy) == 0 && d.at(xx + 1, yy) == 0);
        EXPECT_FALSE(pair) << i;
    }
    EXPECT_GT(count(d, row(4), 0), count(d, row(4), 15)); // Save Desktop, highlighted
    // View: the check marks of the current view and sort order.
    Desk v;
    v.up();
    v.s.menuOpen = 2;
    v.s.sort = GemSort::size;
    const GemRect vb = GemSession::dropdownBox(2);
    auto mark = [&](int i) { return count(v, {vb.x + 1 + 8, vb.y + 1 + 16 * i, 8, 16}, 0); };
    EXPECT_GT(mark(0), 0);
    EXPECT_EQ(mark(1), 0);
    EXPECT_EQ(mark(3), 0);
    EXPECT_GT(mark(5), 0);
}

TEST(GemScene, ControlPanel) {
    UtcZone utc; // 1994-06-14 09:30
    Desk d;
    d.up();
    d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
    // The repeat-delay knob at 0.35 spans 336 to 351 with its edges at 335 and 352.
    for (int x = 336; x <= 351; ++x)
        EXPECT_EQ(d.at(x, 190), 15) << x;
    EXPECT_EQ(d.at(335, 190), 0);
    EXPECT_EQ(d.at(352, 190), 0);
    // Double-click speed 3 shows inverted.
    EXPECT_GT(count(d, {353, 241, 26, 22}, 0), 26 * 22 / 2);
    EXPECT_LT(count(d, {317, 241, 26, 22}, 0), 26 * 22 / 4);
    // Key click on: its box filled.
    EXPECT_EQ(count(d, {171, 155, 14, 14}, 0), 196);
    expectPinned(d, "control-panel");
    d.s.keyClick = false;
    d.s.repeatDelay = 0.5;
    d.s.sceneDirty = true;
    EXPECT_EQ(count(d, {171, 155, 14, 14}, 0), 0);
    EXPECT_EQ(d.at(359, 190), 0);
    EXPECT_EQ(d.at(360, 190), 15);
}

TEST(GemScene, ControlPanelClock) {
    UtcZone utc;
    const struct {
        std::time_t at;
        const char* time;
        const char* date;
    } cases[] = {
        {5 * 60, "12:05 AM", "01/01/87"},
        {12 * 3600, "12:00 PM", "01/01/87"},
        {13 * 3600 + 7 * 60, "01:07 PM", "01/01/87"},
        {(31 + 2) * 86400 + 11 * 3600 + 59 * 60, "11:59 AM", "02/03/87"},
    };
    for (const auto& c : cases) {
        Desk d;
        d.up();
        d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
        d.ctx.virtualClock().advance(std::chrono::seconds(c.at - d.ctx.clock().wallTime()));
        GemCanvas expected;
        expected.text(c.time, 216, 120, 0);
        expected.text(c.date, 368, 120, 0);
        for (const GemRect r : {GemRect{216, 120, 64, 16}, GemRect{368, 120, 64, 16}})
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    ASSERT_EQ(d.at(x, y), expected.at(x, y)) << c.time << " " << x << "," << y;
    }
}

TEST(GemScene, ThreeBombs) {
    Desk d;
    d.up();
    d.s.bg = GemBackground::black;
    d.s.bombs = 3;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.at(32 * i, 184), 15) << i; // paper corner
        EXPECT_GT(count(d, {32 * i, 184, 32, 32}, 0), 100);
    }
    EXPECT_EQ(count(d, {96, 184, 32, 32}, 15), 0);
    EXPECT_EQ(count(d, {0, 0, 640, 184}, 15), 0);
    EXPECT_EQ(count(d, {0, 216, 640, 184}, 15), 0);
    expectPinned(d, "bombs-3");
}

TEST(GemScene, DeskInformation) {
    Desk d;
    d.up();
    d.s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
    EXPECT_EQ(count(d, {149, 89, 342, 1}, 0), 342);
    EXPECT_EQ(count(d, {152, 92, 336, 2}, 0), 336 * 2);
    EXPECT_EQ(count(d, {150, 90, 336, 2}, 15), 336 * 2);
    EXPECT_EQ(count(d, {280, 286, 80, 3}, 0), 240);
    EXPECT_GT(count(d, {304, 108, 32, 32}, 0), 0);
    for (const std::string& line : gemDeskInfoLines())
        EXPECT_EQ(line.size() % 1, 0u);
    EXPECT_EQ(gemDeskInfoLines()[0].size(), 33u);
    EXPECT_EQ(gemDeskInfoLines()[1].size(), 31u);
    EXPECT_EQ(gemDeskInfoLines()[2].size(), 22u);
    EXPECT_EQ(gemDeskInfoLines()[3].size(), 20u);
    expectPinned(d, "desk-info");
    // Held on OK: the inside inverted; off it, not.
    d.s.drag = GemDrags::Button{GemButtonRef::deskInfoOK()};
    d.s.px = 300;
    d.s.py = 295;
    d.s.sceneDirty = true;
    EXPECT_EQ(d.at(284, 290), 0);
    d.s.px = 279;
    d.s.sceneDirty = true;
    EXPECT_EQ(d.at(284, 290), 15);
}

TEST(GemScene, AlertBoxes) {
    Desk d;
    d.up();
    d.s.openAlert(GemAlerts::document(gemFloppy().at("A:\\")[9]));
    // A two-line alert: outer box (137, 139, 366, 122), note at (156, 158).
    EXPECT_EQ(count(d, {137, 139, 366, 1}, 0), 366);
    EXPECT_EQ(count(d, {137, 260, 366, 1}, 0), 366);
    EXPECT_EQ(count(d, {140, 142, 360, 2}, 0), 720);
    EXPECT_EQ(count(d, {156, 158, 32, 1}, 0), 0);  // the note's blank top row
    EXPECT_EQ(count(d, {157, 187, 30, 2}, 0), 60); // its base
    // Cancel is the default: three pixels of outline; Print and Show two.
    EXPECT_EQ(count(d, {396, 222, 80, 3}, 0), 240);
    EXPECT_EQ(count(d, {304, 222, 80, 2}, 0), 160);
    EXPECT_EQ(count(d, {304, 224, 80, 1}, 0) < 80, true);
    EXPECT_GT(count(d, {412, 225, 48, 16}, 0), 0); // "Cancel" from x 412
    EXPECT_EQ(count(d, {404, 225, 8, 16}, 0), 0);
    expectPinned(d, "alert-document");
    // Three lines: 134 high at 133.
    Desk t;
    t.up();
    t.s.openAlert(GemAlerts::trash());
    EXPECT_EQ(count(t, {137, 130, 366, 1}, 0), 366);
    EXPECT_EQ(count(t, {137, 269, 366, 1}, 0), 366);
}

TEST(GemScene, ShowViewOfADocument) {
    Desk d;
    d.up();
    d.openWindow();
    d.s.showLines = gemReadme();
    EXPECT_EQ(count(d, {0, 0, 640, 8}, 0), 0);
    EXPECT_GT(count(d, {8, 8, 160, 16}, 0), 0);
    EXPECT_GT(count(d, {8, 8 + 16 * 11, 224, 16}, 0), 0);
    EXPECT_EQ(count(d, {0, 8 + 16 * 12, 640, 400 - 8 - 16 * 12}, 0), 0);
    EXPECT_EQ(count(d, {0, 19, 640, 1}, 0) < 640, true); // no menu bar
    std::vector<std::string> thirty(30, "########");
    d.s.showLines = thirty;
    d.s.sceneDirty = true;
    EXPECT_GT(count(d, {8, 8 + 16 * 23, 64, 16}, 0), 0);
    EXPECT_EQ(count(d, {0, 8 + 16 * 24, 640, 8}, 0), 0);
}

TEST(GemScene, PresentAddsPointerAndOutlines) {
    Desk d;
    d.up();
    d.s.px = 100.7;
    d.s.py = 200.2;
    d.s.present();
    auto px = gem_test::screenPixels(d.ctx);
    ASSERT_EQ(px.size(), 256000u);
    EXPECT_EQ(px[200 * 640 + 100], 15); // the arrow's paper tip
    EXPECT_EQ(px[209 * 640 + 102], 0);  // its ink
    const auto generation = d.ctx.screen().pixelGeneration();
    d.s.present(); // nothing changed: nothing handed over
    EXPECT_EQ(d.ctx.screen().pixelGeneration(), generation);
    d.s.px = 100.2; // the same whole pixel
    d.s.present();
    EXPECT_EQ(d.ctx.screen().pixelGeneration(), generation);
    // The bee hangs 8 pixels up and left of the position.
    d.s.pointer = GemPointer::bee;
    d.s.present();
    px = gem_test::screenPixels(d.ctx);
    GemCanvas bee;
    bee.copyFrom(d.s.scene);
    bee.blit(gemArtBee(), 92, 192);
    EXPECT_EQ(px, bee.pixels());
    // A move drag shows its outline by inverted dots.
    d.s.pointer = GemPointer::hand;
    d.s.drag = GemDrags::Move{1, 0, 0, {300, 100, 200, 120}};
    d.s.frameDirty = true;
    d.s.present();
    px = gem_test::screenPixels(d.ctx);
    EXPECT_NE(px[100 * 640 + 300], d.s.scene.at(300, 100));
    // No pointer over a document.
    d.s.drag = GemDrags::None{};
    d.s.showLines = gemReadme();
    d.s.sceneDirty = true;
    d.s.present();
    EXPECT_EQ(gem_test::screenPixels(d.ctx), d.s.scene.pixels());
}

// Windows wherever the rules let them go, partly off the picture and at their smallest, in both
// views, over every dialog and menu: the sanitizer build runs this.
TEST(GemScene, WindowsAtTheEdgesDrawInsideThePicture) {
    const GemRect frames[] = {
        {580, 360, 456, 300}, {0, 20, 640, 380},   {580, 360, 60, 40}, {0, 20, 200, 120},
        {500, 20, 200, 400},  {-30, 380, 100, 50}, {620, 395, 1, 1},   {100, 100, 20, 20},
        {300, 200, 640, 380}, {580, 20, 60, 380},
    };
    for (bool text : {false, true}) {
        for (const GemRect& f : frames) {
            Desk d;
            d.up();
            d.s.viewAsText = text;
            for (const char* path : {"A:\\", "A:\\GAMES\\", "B:\\UTILITY\\"}) {
                GemWindow& w = d.openWindow(path);
                w.frame = f;
                w.scroll = 2;
                w.selected = {"GAMES", "CHESS.PRG", "ARC.TTP"};
            }
            for (int dialog = 0; dialog < 4; ++dialog) {
                if (dialog == 0) d.s.dialog.reset();
                if (dialog == 1) d.s.dialog = GemDialog{GemDialog::Kind::controlPanel, {}};
                if (dialog == 2) d.s.dialog = GemDialog{GemDialog::Kind::deskInfo, {}};
                if (dialog == 3) d.s.openAlert(GemAlerts::fileInfo(gemFloppy().at("A:\\")[4]));
                d.s.menuOpen = dialog;
                d.s.growOutline = GemRect{f.x - 5, f.y - 5, f.w + 10, f.h + 10};
                d.s.px = 639;
                d.s.py = 399;
                d.s.sceneDirty = true;
                d.s.present();
                ASSERT_EQ(gem_test::screenPixels(d.ctx).size(), 256000u);
                EXPECT_EQ(d.s.scene.clip(), (GemRect{0, 0, 640, 400}));
            }
            // The hit tests on such frames stay inside the listing.
            for (int y = 0; y < 400; y += 7)
                for (int x = 0; x < 640; x += 7)
                    (void)d.s.entry(x, y, d.s.windows.back());
            d.s.dialog.reset();
            d.s.menuOpen.reset();
            for (int y = 20; y < 400; y += 5) {
                d.pointAt(620, y);
                d.s.buttonPressed(1000.0 + y);
                d.s.buttonReleased();
            }
        }
    }
}

} // namespace
