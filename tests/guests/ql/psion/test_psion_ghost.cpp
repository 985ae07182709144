// SPDX-License-Identifier: GPL-2.0-or-later
// The QL's ghost through the two office programs, from the boot to the crash, on virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CanvasFacts.hpp"
#include "FakeGuestContext.hpp"
#include "guests/ql/QLTestSupport.hpp"
#include "ql/QLSession.hpp"
#include "ql/psion/AbacusData.hpp"

namespace {

// A QL whose canvas is looked at every 50 virtual ms while it runs.
class PsionGhostTest : public ::testing::Test {
  protected:
    FakeGuestContext ctx{3};
    QLMemory memory; // what the QL keeps between its runs
    std::unique_ptr<QLSession> ql;
    std::vector<std::pair<std::string, std::function<bool(const QLCanvas&)>>> sights;
    std::map<std::string, long long> seenAt;
    bool ghostBegan = false;

    void SetUp() override {
        ctx.settingsValue.warpFactor = 9; // a quarter of every nominal wait
        ctx.settingsValue.autorunEnabled = false;
    }
    void watchFor(std::string name, std::function<bool(const QLCanvas&)> sight) {
        sights.emplace_back(std::move(name), std::move(sight));
    }
    void look() {
        for (const auto& [name, sight] : sights)
            if (!seenAt.count(name) && sight(ql->canvas)) seenAt[name] = ctx.nowMs();
        ctx.at(ctx.nowMs() + 50, [this] { look(); });
    }
    QLExit boot(bool ghost) {
        ql = std::make_unique<QLSession>(ctx, ghost, &memory);
        ctx.at(50, [this] { look(); });
        return ql->run();
    }
    bool seen(const std::string& name) { return seenAt.count(name) > 0; }
};

TEST_F(PsionGhostTest, TheAbacusDemonstrationRunsToTheCrash) {
    memory.nextIsEasel = false;
    ctx.ghost = true;
    watchFor("loading", [](const QLCanvas& c) { return textAt(c, "LOADING QL ABACUS", 256 - 51, 92, 7); });
    watchFor("accounts", [](const QLCanvas& c) { return textAt(c, "30250", 141 - 30, 114, 7); });
    // G3 changed to 6400: G5 shows 2500 and the sum of the sales 30550.
    watchFor("changed", [](const QLCanvas& c) {
        return textAt(c, "2500", 441 - 24, 94, 7) && textAt(c, "30550", 141 - 30, 114, 7) &&
               textAt(c, "G3  6400", 6, 231, 0);
    });
    watchFor("quit",
             [](const QLCanvas& c) { return textAt(c, "Quit: ENTER leaves Abacus, ESC stays", 4, 216, 7); });
    EXPECT_EQ(boot(true), QLExit::crashed);
    for (const char* sight : {"loading", "accounts", "changed", "quit"})
        EXPECT_TRUE(seen(sight)) << sight;
    EXPECT_LT(seenAt["loading"], seenAt["accounts"]);
    EXPECT_LT(seenAt["accounts"], seenAt["changed"]);
    EXPECT_LT(seenAt["changed"], seenAt["quit"]);
    // The whole demonstration at a quarter of its nominal time, then CALL 0.
    EXPECT_GT(ctx.nowMs(), 15000);
    EXPECT_LT(ctx.nowMs(), 40000);
    EXPECT_EQ(memory.nextIsEasel, true); // the next run shows Easel
}

TEST_F(PsionGhostTest, TheEaselDemonstrationRunsToTheCrash) {
    memory.nextIsEasel = true;
    watchFor("loading", [](const QLCanvas& c) { return textAt(c, "LOADING QL EASEL", 256 - 48, 92, 7); });
    watchFor("chart", [](const QLCanvas& c) {
        return textAt(c, "Production Figures", 48, 48, 7) && textAt(c, "KEY", 99, 147, 7) &&
               textAt(c, "chart_grf", 6 + 6 * 51, 243, 0);
    });
    // 45 typed into January's sales: the bar now starts at row round(45 / 80 * -130 + 196) = 123.
    watchFor("45", [](const QLCanvas& c) { return filled(c, 52, 123, 13, 5, 4) && c.at(52, 122) == 0; });
    watchFor("pie", [](const QLCanvas& c) {
        return textAt(c, "Format 7     Figures: sales     Style: pie", 6, 231, 0) && c.at(257, 80) == 2;
    });
    watchFor("superbasic again", [this](const QLCanvas& c) { return seen("pie") && c.at(258, 1) == 2; });
    EXPECT_EQ(boot(true), QLExit::crashed);
    for (const char* sight : {"loading", "chart", "45", "pie", "superbasic again"})
        EXPECT_TRUE(seen(sight)) << sight;
    EXPECT_LT(seenAt["chart"], seenAt["45"]);
    EXPECT_LT(seenAt["45"], seenAt["pie"]);
    EXPECT_LT(ctx.nowMs(), 40000);
    EXPECT_EQ(memory.nextIsEasel, false);
}

TEST_F(PsionGhostTest, AKeyInsideEaselHandsItToTheUser) {
    memory.nextIsEasel = true;
    // Once the chart shows, a key takes over (and is swallowed); the user then quits Easel
    // and leaves the QL with Escape.
    watchFor("chart", [this](const QLCanvas& c) {
        const bool shown = textAt(c, "KEY", 99, 147, 7);
        if (shown) {
            const long long t = ctx.nowMs();
            ctx.keyAt(t + 10, DOSKey::ch('9'));
            ctx.keyAt(t + 500, DOSKey::ext(DOSExtendedKey::f3));
            ctx.keyAt(t + 600, DOSKey::ch('q'));
            ctx.keyAt(t + 700, DOSKey::enter());
            ctx.keyAt(t + 800, DOSKey::escape());
        }
        return shown;
    });
    watchFor("typed 9", [](const QLCanvas& c) { return textAt(c, "number> 9", 4, 216, 7); });
    EXPECT_EQ(boot(true), QLExit::escape);
    EXPECT_TRUE(seen("chart"));
    EXPECT_FALSE(seen("typed 9"));
    EXPECT_FALSE(ql->ghost);
}

TEST_F(PsionGhostTest, AnIdleProgramIsLeftAndTheDemonstrationFollows) {
    ctx.settingsValue.autorunEnabled = true;
    ctx.settingsValue.autoTypeStart = 5;
    memory.nextIsEasel = false;
    ctx.keyAt(300, DOSKey::ext(DOSExtendedKey::f1));
    long long t = 1000;
    for (char ch : std::string("EXEC_W mdv1_easel")) {
        ctx.keyAt(t, DOSKey::ch(static_cast<std::uint8_t>(ch)));
        t += 10;
    }
    ctx.keyAt(t, DOSKey::enter());
    ctx.keyAt(t + 2000, DOSKey::ext(DOSExtendedKey::f1)); // the help panel, left open
    watchFor("help", [](const QLCanvas& c) { return textAt(c, "QL EASEL HELP", 52, 66, 2); });
    watchFor("easel left", [this](const QLCanvas& c) {
        return seen("help") && c.at(258, 1) == 2 &&
               qlWindowText(ql->w0).find("DIR mdv1_") != std::string::npos;
    });
    watchFor("abacus", [](const QLCanvas& c) { return textAt(c, "LOADING QL ABACUS", 256 - 51, 92, 7); });
    EXPECT_EQ(boot(false), QLExit::crashed);
    EXPECT_TRUE(seen("help"));
    EXPECT_TRUE(seen("easel left"));
    EXPECT_TRUE(seen("abacus"));
    // More than five idle seconds passed before the ghost began.
    EXPECT_GT(seenAt["easel left"] - seenAt["help"], 5000);
}

// A takeover drops what the ghost left open on the input line, but only what the ghost typed:
// a key before the ghost's first one keeps the user's own entry.
TEST_F(PsionGhostTest, ATakeoverKeepsTheUsersOwnEntry) {
    ctx.settingsValue.autorunEnabled = true;
    ctx.settingsValue.autoTypeStart = 5;
    ctx.keyAt(300, DOSKey::ext(DOSExtendedKey::f1));
    long long t = 1000;
    for (char ch : std::string("EXEC_W mdv1_abacus")) {
        ctx.keyAt(t, DOSKey::ch(static_cast<std::uint8_t>(ch)));
        t += 10;
    }
    ctx.keyAt(t, DOSKey::enter());
    watchFor("abacus", [this](const QLCanvas& c) {
        const bool shown = textAt(c, "MOVE", 111, 1, 7);
        if (shown) {
            const long long now = ctx.nowMs();
            ctx.keyAt(now + 10, DOSKey::ch('1'));
            ctx.keyAt(now + 20, DOSKey::ch('2'));
            // The ghost starts just past five idle seconds and waits 50 ms at least before its
            // first key (an Escape): this key comes between.
            ctx.at(now + 20 + 5025, [this] { ghostBegan = ql->ghost; });
            ctx.keyAt(now + 20 + 5030, DOSKey::ch('x'));
            ctx.keyAt(now + 6000, DOSKey::escape());
            ctx.keyAt(now + 6100, DOSKey::ext(DOSExtendedKey::f3));
            ctx.keyAt(now + 6200, DOSKey::ch('q'));
            ctx.keyAt(now + 6300, DOSKey::enter());
            ctx.keyAt(now + 6400, DOSKey::escape());
        }
        return shown;
    });
    watchFor("own entry after the takeover", [this](const QLCanvas& c) {
        return ghostBegan && !ql->ghost && textAt(c, "value> 12", 4, 216, 7);
    });
    EXPECT_EQ(boot(false), QLExit::escape);
    EXPECT_TRUE(seen("abacus"));
    EXPECT_TRUE(seen("own entry after the takeover"));
}

TEST(PsionGhostScript, TheAbacusPart) {
    const QLGhostScript s = abacusGhost();
    ASSERT_EQ(s.size(), 35u);
    EXPECT_EQ(s.front(), QLGhostAction::type("EXEC_W mdv1_abacus"));
    EXPECT_EQ(s[5], QLGhostAction::type("L"));
    EXPECT_EQ(s[9], QLGhostAction::press(DOSKey::ext(DOSExtendedKey::right)));
    EXPECT_EQ(s[20], QLGhostAction::wait(150));
    EXPECT_EQ(s[21], QLGhostAction::press(DOSKey::ext(DOSExtendedKey::down)));
    EXPECT_EQ(s[26], QLGhostAction::type("6400"));
    EXPECT_EQ(s[31], QLGhostAction::type("Q"));
    EXPECT_EQ(s.back(), QLGhostAction::wait(1200));
}

} // namespace
