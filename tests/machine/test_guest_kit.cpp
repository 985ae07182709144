// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include "DOSLogic.hpp"
#include "FakeGuestContext.hpp"
#include "IndexedCanvas.hpp"
#include "RGBAImage.hpp"
#include "test_boot_support.hpp"

TEST(IndexedCanvas, ClipsEverythingToTheFrame) {
    IndexedCanvas c(8, 4, 0);
    c.fillRect(-5, -5, 7, 7, 3); // covers (0,0)..(1,1)
    EXPECT_EQ(c.at(1, 1), 3);
    EXPECT_EQ(c.at(2, 1), 0);
    c.fillRect(6, 3, 100, 100, 4);
    EXPECT_EQ(c.at(7, 3), 4);
    c.line(-1000000, 2, 1000000, 2, 5); // a wild line stays cheap and clipped
    EXPECT_EQ(c.at(0, 2), 5);
    EXPECT_EQ(c.at(7, 2), 5);
    c.setClip({-10, -10, 3, 13}); // clip left of the frame is cut to it
    EXPECT_TRUE(c.clip().empty());
    c.fill(9);
    EXPECT_EQ(c.at(7, 3), 4);
}

TEST(IndexedCanvas, GlyphsAndSpritesBlitWithTransparency) {
    IndexedCanvas c(10, 2, 0);
    const std::uint8_t bits[] = {0b10100000, 0b01000000};
    c.glyph(bits, 1, 3, 2, 1, 0, 7, 1);
    EXPECT_EQ(c.at(1, 0), 7);
    EXPECT_EQ(c.at(2, 0), 1);
    EXPECT_EQ(c.at(3, 0), 7);
    EXPECT_EQ(c.at(2, 1), 7);
    const std::uint8_t sprite[] = {2, 0, 2, 0};
    c.blit(sprite, 2, 2, 8, 0, 0);
    EXPECT_EQ(c.at(8, 0), 2);
    EXPECT_EQ(c.at(9, 0), 0); // transparent: what was there stays
}

TEST(IndexedCanvas, PresentsOnlyAChangedFrame) {
    DOSScreen screen;
    screen.enterPixelMode(0, 4, 2);
    IndexedCanvas c(4, 2, 0);
    EXPECT_TRUE(c.present(screen));
    const auto generation = screen.pixelGeneration();
    EXPECT_FALSE(c.present(screen));
    EXPECT_EQ(screen.pixelGeneration(), generation);
    c.setPixel(3, 1, 6);
    EXPECT_TRUE(c.present(screen));
    EXPECT_EQ(screen.getPixel(3, 1), 6);
}

// A frame goes with the box of what changed since the last one; a screen changed meanwhile
// gets the whole frame.
TEST(IndexedCanvas, PresentsTheBoxOfWhatChanged) {
    DOSScreen screen;
    screen.enterPixelMode(0, 8, 4);
    IndexedCanvas c(8, 4, 0);
    c.present(screen);
    auto g = screen.pixelGeneration();
    c.setPixel(1, 1, 6);
    c.setPixel(5, 2, 6);
    EXPECT_TRUE(c.present(screen));
    EXPECT_EQ(screen.pixelChanges(g, screen.pixelGeneration()), (DOSPixelBox{1, 1, 5, 2}));
    // Told where it may have changed, it looks only there.
    g = screen.pixelGeneration();
    c.setPixel(6, 3, 2);
    EXPECT_FALSE(c.present(screen, {0, 0, 4, 4}));
    EXPECT_TRUE(c.present(screen, {4, 2, 4, 2}));
    EXPECT_EQ(screen.pixelChanges(g, screen.pixelGeneration()), (DOSPixelBox{6, 3, 1, 1}));
    EXPECT_EQ(screen.getPixel(6, 3), 2);
    screen.clearPixels(9);
    g = screen.pixelGeneration();
    EXPECT_TRUE(c.present(screen, {0, 0, 1, 1}));
    EXPECT_EQ(screen.pixelChanges(g, screen.pixelGeneration()), (DOSPixelBox{0, 0, 8, 4}));
    EXPECT_EQ(screen.getPixel(6, 3), 2);
}

// The view reads frames while a guest draws: it only ever sees whole frames.
TEST(IndexedCanvas, AFrameBeingDrawnIsNeverSeenHalfDone) {
    DOSScreen screen;
    screen.enterPixelMode(0, 64, 64);
    std::atomic<bool> done{false};
    std::thread guest([&] {
        IndexedCanvas c(64, 64, 0);
        for (int frame = 1; frame <= 200; ++frame) {
            for (int y = 0; y < 64; ++y)
                c.hline(0, y, 64, static_cast<std::uint8_t>(frame));
            c.present(screen);
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        if (auto f = screen.snapshotPixelFrame(); f && f->pixels && !f->pixels->empty()) {
            const auto& px = *f->pixels;
            for (std::uint8_t v : px)
                if (v != px.front()) ++torn;
        }
    }
    guest.join();
    EXPECT_EQ(torn, 0);
}

TEST(GuestContext, TheShellServesItsSettingsAndDevices) {
    boot_test::Machine m;
    m.logic.runSettings().warpFactor = 7;
    m.logic.runSettings().soundEffects[SoundEffect::atariBell] = false;
    GuestContext& ctx = m.logic.guestContext();
    EXPECT_EQ(&ctx.screen(), &m.screen);
    EXPECT_EQ(ctx.settings().warpFactor, 7);
    EXPECT_FALSE(ctx.playable(SoundEffect::atariBell));
    EXPECT_TRUE(ctx.playable(SoundEffect::qlBeep));
    EXPECT_DOUBLE_EQ(ctx.guestScale(), 3.0 / 9.0);
    m.logic.runSettings().warpFactor = 9;
    EXPECT_DOUBLE_EQ(ctx.guestScale(), 0.25);
    EXPECT_FALSE(ctx.stopping());
    ctx.requestStop();
    EXPECT_TRUE(m.logic.shouldStop());
}

TEST(FakeGuestContext, ScriptedKeysArriveInVirtualTime) {
    FakeGuestContext ctx;
    ctx.keyAt(1500, DOSKey::ch('A'));
    const DOSKey key = ctx.keyboard().readkey();
    EXPECT_EQ(key, DOSKey::ch('A'));
    EXPECT_EQ(ctx.nowMs(), 1500);
    ctx.settingsValue.warpFactor = 4;
    ctx.mydelay(900); // 900 * 6 / 9
    EXPECT_EQ(ctx.nowMs(), 2100);
    // With nothing scripted, a wait without limit stops the machine instead of hanging.
    EXPECT_EQ(ctx.keyboard().readkey(), DOSKey::escape());
    EXPECT_TRUE(ctx.stopping());
}

TEST(RGBAImage, ScrollsAlikeWithAndWithoutSpareRows) {
    // Every row numbered in its first byte; a plain picture, and one with spare rows that runs
    // out of them and starts over several times, scroll alike.
    const int w = 3, h = 10;
    RGBAImage plain(w, h), sliding(w, h);
    for (int y = 0; y < h; ++y)
        *plain.pixel(0, y) = *sliding.pixel(0, y) = static_cast<std::uint8_t>(y + 1);
    sliding.keepSpareRows(h);
    int next = h + 1;
    for (const int by : {1, 3, 2, 4, 1, 9, 1, 1, 5, 7, 2, 0, 10, 6}) {
        plain.scrollUp(by);
        sliding.scrollUp(by);
        ASSERT_TRUE(plain.samePixels(sliding)) << "after a scroll by " << by;
        // The rows brought up are drawn anew, as the view does.
        for (int y = std::max(h - by, 0); y < h && by > 0 && by < h; ++y)
            *plain.pixel(0, y) = *sliding.pixel(0, y) = static_cast<std::uint8_t>(next++);
        ASSERT_TRUE(plain.samePixels(sliding));
    }
    EXPECT_EQ(sliding.data.size(), static_cast<std::size_t>(w) * h * 4 * 2); // no more room taken
}
