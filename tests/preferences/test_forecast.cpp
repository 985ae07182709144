// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <set>

#include "AutorunForecast.hpp"
#include "EntryTable.hpp"

namespace {

const GuestRoster& roster() {
    // One static roster serves G and the forecasts, so guest pointers stay valid for the whole run
    // and can be compared by address.
    static const GuestRoster guests = guestRoster();
    return guests;
}

// The table's guest of that id.
const GuestDescriptor* G(std::string_view id) {
    // An unknown id fails the test but does not stop it. The null returned would then read as DOS
    // in a ForecastBlock.
    const GuestDescriptor* g = AutoGuests::fromId(roster(), id);
    EXPECT_NE(g, nullptr) << id;
    return g;
}

AutorunForecast forecastOf(const MachineSettings& s) {
    return AutorunForecast(s, roster());
}

double total(const std::vector<ForecastBlock>& blocks) {
    return std::accumulate(blocks.begin(), blocks.end(), 0.0,
                           [](double sum, const ForecastBlock& b) { return sum + b.seconds; });
}

// Guests not listed get an explicit 0, since a guest missing from the map would count at its
// default level. The levels come by value because operator[] is not available on a const map.
MachineSettings onlyGuests(GuestLevels levels) {
    MachineSettings s;
    for (const GuestDescriptor& g : roster())
        s.autoGuestLevels[g.id] = levels.count(g.id) ? levels[g.id] : 0;
    return s;
}

} // namespace

TEST(AutorunForecast, DefaultSettingsGiveTheKnownHour) {
    const AutorunForecast f = forecastOf(MachineSettings{});
    EXPECT_DOUBLE_EQ(f.scale, 1.0);
    EXPECT_DOUBLE_EQ(f.dosSeconds, 13.0);
    EXPECT_EQ(f.dosCommands, 5);
    // Five commands of 13 s make 65 s of DOS, and an average guest visit adds 90 s.
    EXPECT_DOUBLE_EQ(f.cycle(), 155.0);
    EXPECT_EQ(f.seed(), 18055u);
    EXPECT_EQ(f.guests.size(), 5u);

    const auto hour = f.exampleHour();
    ASSERT_EQ(hour.size(), 47u);
    // A null guest means DOS. The stretches are whole commands: 65 is 5 times 13 and 78 is 6 times
    // 13.
    const std::vector<ForecastBlock> start = {{nullptr, 65},    {G("atari"), 80}, {nullptr, 65},
                                              {G("win95"), 90}, {nullptr, 78},    {G("ql"), 110},
                                              {nullptr, 78},    {G("c64"), 60}};
    EXPECT_EQ(std::vector<ForecastBlock>(hour.begin(), hour.begin() + 8), start);
    // 61 is no multiple of 13: the last stretch is cut so that the blocks add up to exactly 3600
    // s.
    EXPECT_EQ(hour.back(), (ForecastBlock{nullptr, 61}));
    EXPECT_DOUBLE_EQ(total(hour), 3600.0);
    for (std::size_t i = 1; i < hour.size(); ++i) {
        EXPECT_NE(hour[i].guest != nullptr, hour[i - 1].guest != nullptr)
            << "DOS and guests alternate at " << i;
        // DOS comes first, so guests sit at odd places and index 3 is the first with an earlier
        // guest two blocks back.
        if (i >= 3 && hour[i].guest) {
            EXPECT_NE(hour[i].guest, hour[i - 2].guest) << "no guest twice in a row";
        }
    }
}

TEST(AutorunForecast, DefaultLegendReadsExactly) {
    // The no-break space and the black square in UTF-8. Items are held together by no-break spaces
    // and parted by ordinary ones, so a wrapped legend breaks between items.
    const std::string nb = "\xC2\xA0", sq = "\xE2\x96\xA0";
    auto item = [&](const std::string& name, int pct, bool detail) {
        std::string s = sq + nb + name + nb + std::to_string(pct) + nb + "%";
        if (detail) s += nb + "about" + nb + "every" + nb + "13" + nb + "min";
        return s;
    };
    // DOS has 65 of 155 s, which is 41.9 and shows as 42 percent. Five equally likely guests each
    // return after about 5 times 155 = 775 s, or 13 minutes. Commodore 64 takes 60 of those 775 s,
    // hence 8 percent.
    const std::string expected =
        item("DOS", 42, false) + "    " + item("Linux", 14, true) + "    " +
        item("Windows" + nb + "95", 12, true) + "    " + item("Commodore" + nb + "64", 8, true) + "    " +
        item("Atari" + nb + "ST", 10, true) + "    " + item("Sinclair" + nb + "QL", 14, true);
    EXPECT_EQ(forecastOf(MachineSettings{}).legendText(), expected);
}

TEST(AutorunForecast, EveryGuestOffStaysInDos) {
    const AutorunForecast f = forecastOf(onlyGuests({}));
    EXPECT_TRUE(f.guests.empty());
    const auto hour = f.exampleHour();
    ASSERT_EQ(hour.size(), 1u);
    // A thousand commands of 13 s would last 13000 s, so the single block is cut at the hour.
    EXPECT_EQ(hour[0], (ForecastBlock{nullptr, 3600}));
    const auto legend = f.legendItems();
    ASSERT_EQ(legend.size(), 1u);
    EXPECT_EQ(legend[0].percent, 100);
    EXPECT_EQ(f.legendText(), "\xE2\x96\xA0\xC2\xA0"
                              "DOS\xC2\xA0"
                              "100\xC2\xA0%");

    // At warp 9 the thousand commands are shorter than the hour.
    MachineSettings fast = onlyGuests({});
    fast.warpFactor = 9;
    const auto short_ = forecastOf(fast).exampleHour();
    ASSERT_EQ(short_.size(), 1u);
    EXPECT_NEAR(short_[0].seconds, 1000 * 1.3, 1e-9);
}

TEST(AutorunForecast, OneGuestComesEveryCycleTwoAlternate) {
    // With a single candidate the rule against repeats gives way, as candidates() returns that
    // guest even when it was the last one.
    const auto one = forecastOf(onlyGuests({{"c64", 1}})).exampleHour();
    for (std::size_t i = 1; i < one.size(); i += 2)
        EXPECT_EQ(one[i].guest, G("c64"));
    // Weights do not matter to two guests: never the last one, so they take turns.
    const auto two = forecastOf(onlyGuests({{"linux", 3}, {"ql", 1}})).exampleHour();
    std::vector<std::string> visits;
    for (const auto& b : two)
        if (b.guest) visits.push_back(b.guest->id);
    // Without enough visits the loop below would pass while checking little or nothing.
    ASSERT_GE(visits.size(), 10u);
    for (std::size_t i = 1; i < visits.size(); ++i)
        EXPECT_NE(visits[i], visits[i - 1]);
}

TEST(AutorunForecast, MixLevelSetsTheDosStretches) {
    struct Case {
        int mix;
        std::set<int> commands;
    };
    // The counts spread about a quarter to either side of the usual one. Around 3 the ends are
    // 2.25 and 3.75, which round to 2 and 4; around 20 they are 15 and 25.
    for (const Case& c :
         {Case{4, {2}}, Case{3, {2, 3, 4}}, Case{0, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}}}) {
        MachineSettings s;
        s.autoMixLevel = c.mix;
        const AutorunForecast f = forecastOf(s);
        const auto hour = f.exampleHour();
        std::set<int> seen;
        for (std::size_t i = 0; i + 1 < hour.size(); ++i) // the last block may be cut short
            if (!hour[i].guest) seen.insert(static_cast<int>(std::lround(hour[i].seconds / f.dosSeconds)));
        for (int n : seen)
            EXPECT_TRUE(c.commands.count(n)) << "mix " << c.mix << " gave " << n << " commands";
        // Mix 0 is not held to this: its stretches last 195 s or more, so one hour has too few of
        // them to show all eleven counts.
        if (c.mix == 3) {
            EXPECT_EQ(seen, c.commands) << "an hour shows all three counts";
        }
    }
}

TEST(AutorunForecast, WarpNineShrinksEverythingTenfold) {
    MachineSettings s;
    s.warpFactor = 9;
    const AutorunForecast f = forecastOf(s);
    EXPECT_DOUBLE_EQ(f.scale, 0.1);
    EXPECT_DOUBLE_EQ(f.dosSeconds, 1.3);
    EXPECT_DOUBLE_EQ(f.cycle(), 15.5);
    const auto hour = f.exampleHour();
    // At 15.5 s a cycle the hour holds about 232 cycles of two blocks each.
    EXPECT_GT(hour.size(), 400u);
    // Hundreds of fractional lengths are summed, so rounding errors build up and an exact
    // comparison would be too strict.
    EXPECT_NEAR(total(hour), 3600.0, 1e-6);
    s.warpFactor = 8;
    EXPECT_DOUBLE_EQ(forecastOf(s).scale, 2.0 / 9.0);
}

TEST(AutorunForecast, ShortIntervalsShowAsBelowOneMinute) {
    MachineSettings s = onlyGuests({{"c64", 3}});
    s.warpFactor = 9;
    s.autoMixLevel = 4;
    s.autoDelay = 0;
    const auto legend = forecastOf(s).legendItems();
    ASSERT_EQ(legend.size(), 2u);
    // Entry 0 is DOS. The detail has ordinary spaces here; in legendText() the same words are
    // joined by no-break spaces.
    EXPECT_EQ(legend[1].detail, "about every <1 min");
}

TEST(AutorunForecast, OnlyTheFeedingSettingsChangeTheHour) {
    const auto base = forecastOf(MachineSettings{}).exampleHour();
    MachineSettings s;
    s.autorunEnabled = false;
    s.autoTypeStart = 200;
    s.soundEnabled = false;
    EXPECT_EQ(forecastOf(s).exampleHour(), base);
    // Each change is applied alone to fresh defaults, so one that had no effect could not hide
    // behind another. The values must differ from the defaults for this to prove anything.
    for (auto change : std::vector<std::function<void(MachineSettings&)>>{
             [](MachineSettings& m) { m.autoDelay = 6; }, [](MachineSettings& m) { m.autoMixLevel = 1; },
             [](MachineSettings& m) { m.warpFactor = 2; },
             [](MachineSettings& m) { m.autoGuestLevels["atari"] = 3; }}) {
        MachineSettings m;
        change(m);
        EXPECT_NE(forecastOf(m).exampleHour(), base);
    }
}

TEST(AutorunForecast, GuestsWithoutALevelAreAtTheirDefault) {
    MachineSettings s;
    s.autoGuestLevels = {{"linux", 0}, {"win95", 0}, {"c64", 3}};
    const AutorunForecast f = forecastOf(s);
    // Level 0 removes linux and win95, while atari and ql stay in although the map does not name
    // them.
    EXPECT_EQ(f.guests, (AutoGuests::Guests{G("c64"), G("atari"), G("ql")}));
    // Guest levels enter the seed as base-5 digits: linux counts 1, win95 5, c64 25, atari 125 and
    // ql 625. The two unnamed guests count as level 2. With all five at 2 the digits give 2 times
    // 781 = 1562, and the last two terms bring that to the 18055 of the default settings.
    EXPECT_EQ(f.seed(), 25u * 3 + 125u * 2 + 625u * 2 + 7919u * 2 + 131u * 5);
}

// The forecast and the ghost share these rules; the ghost's own behaviour is in test_automode.
TEST(GhostChoiceRules, PickAtWalksTheWeights) {
    const GuestLevels levels = {{"linux", 1}, {"win95", 2}, {"c64", 3}}; // weights 1, 2, 4
    const AutoGuests::Guests all = {G("linux"), G("win95"), G("c64")};
    struct Case {
        double position;
        const char* expected;
    };
    // The running sums are 1, 3 and 7, and a position equal to a sum still belongs to that guest:
    // 3 is win95, 3.5 is c64. A position past the total falls back to the first guest.
    for (const Case c : {Case{0, "linux"}, Case{1, "linux"}, Case{1.01, "win95"}, Case{3, "win95"},
                         Case{3.5, "c64"}, Case{6.99, "c64"}, Case{99, "linux"}})
        EXPECT_EQ(AutoGuests::pickAt(all, levels, c.position), G(c.expected)) << c.position;
    EXPECT_EQ(AutoGuests::pickAt({}, levels, 1), nullptr);
    EXPECT_EQ(AutoGuests::candidates(all, "win95"), (AutoGuests::Guests{G("linux"), G("c64")}));
    EXPECT_EQ(AutoGuests::candidates({G("ql")}, "ql"), AutoGuests::Guests{G("ql")});
    // The half in 2 times 0.75 = 1.5 rounds up to 2.
    EXPECT_EQ(AutoGuests::dosCommandsFor(4, 0.75), 2);
    // 3 times 1.1666 is 3.4998, just below the half, so it stays at 3.
    EXPECT_EQ(AutoGuests::dosCommandsFor(3, 1.1666), 3);
    EXPECT_EQ(AutoGuests::dosCommandsFor(3, 0.75), 2); // 2.25
    EXPECT_EQ(AutoGuests::dosCommandsFor(2, 1.1), 6);  // 5.5 rounds away from zero
}
