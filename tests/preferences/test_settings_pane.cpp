// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "EntryTable.hpp"
#include "SettingsPane.hpp"

namespace {
using P = SettingsPane;

// The tests cover the settings window's page catalogue, its sidebar search and the history behind
// its back and forward buttons. A search text and the guest roster go into sidebarRows, which
// returns rows in sidebar order; this helper builds the expected rows from plain page names. The
// navigator tests run as sequences, because each show or step changes the history that the next
// call relies on.
std::vector<SidebarRow> pages(std::initializer_list<P> ps) {
    std::vector<SidebarRow> rows;
    for (P p : ps)
        rows.push_back(SidebarRow::of(p));
    return rows;
}
} // namespace

TEST(SettingsPane, CatalogueRawValuesAndTitles) {
    const char* raws[] = {"general", "autorun", "sound", "security", "update", "log", "about"};
    const char* titles[] = {"General", "Autorun", "Sound", "Security", "Update", "Log", "About"};
    // Both arrays follow the order of allCases, so a page added or moved there has to be added or
    // moved here too.
    for (std::size_t i = 0; i < SettingsPanes::allCases.size(); ++i) {
        EXPECT_EQ(SettingsPanes::rawValue(SettingsPanes::allCases[i]), raws[i]);
        EXPECT_EQ(SettingsPanes::title(SettingsPanes::allCases[i]), titles[i]);
        EXPECT_EQ(SettingsPanes::fromRawValue(raws[i]), SettingsPanes::allCases[i]);
    }
    EXPECT_EQ(SettingsPanes::tint(P::autorun), (Rgb{94, 92, 230}));
    EXPECT_EQ(SettingsPanes::summary(P::about), "");
}

TEST(SettingsPane, NoTextNamesTheMac) {
    for (P p : SettingsPanes::allCases) {
        const std::string s(SettingsPanes::summary(p));
        EXPECT_EQ(s.find("Mac"), std::string::npos) << s;
        EXPECT_EQ(s.find("Apple"), std::string::npos) << s;
    }
}

// A stored name has to match a raw value exactly, including case: "log" is found, "Log" is not.
// Anything else, even no stored value, opens the general page.
TEST(SettingsPane, RememberedPage) {
    EXPECT_EQ(rememberedPane(std::nullopt), P::general);
    EXPECT_EQ(rememberedPane(std::string("log")), P::log);
    EXPECT_EQ(rememberedPane(std::string("GENERAL")), P::general);
    EXPECT_EQ(rememberedPane(std::string("Log")), P::general);
    EXPECT_EQ(rememberedPane(std::string("")), P::general);
}

TEST(SettingsPane, SearchFindsTitlesAndKeywords) {
    struct Case {
        const char* text;
        std::vector<SidebarRow> rows;
    };
    // The text is trimmed, compared without regard to case and matched anywhere inside a title or
    // keyword. One short text can hit several pages: "ar" finds three, listed in sidebar order.
    const Case cases[] = {
        {"  SOUND ", pages({P::sound})},
        {"\tsound\t", pages({P::sound})},
        {"esc", pages({P::security})},
        {"mix", pages({P::autorun})},
        {"gen", pages({P::general})},
        {"ar", pages({P::general, P::autorun, P::sound})},
        {"pelm.log", pages({P::log})},
        {"Tovan", pages({P::about})},
        {"nowhere to be found", {}},
        // The guests' words, from the entry table.
        {"commodore", pages({P::autorun})},
        {"SINCLAIR", pages({P::autorun})},
        {"atari", pages({P::autorun, P::sound})},
    };
    const GuestRoster guests = guestRoster();
    for (const Case& c : cases)
        EXPECT_EQ(sidebarRows(c.text, guests), c.rows) << '"' << c.text << '"';
    EXPECT_EQ(sidebarRows("commodore", {}), std::vector<SidebarRow>{}) << "without guests, no guest words";
    const auto full = sidebarRows("   ", guests);
    // Blank text gives the complete sidebar: seven pages plus one separator at index 5, which puts
    // Log and About at 6 and 7.
    ASSERT_EQ(full.size(), 8u);
    EXPECT_TRUE(full[5].isSeparator());
    EXPECT_EQ(full, sidebarRows("", guests));
    EXPECT_EQ(full[6], SidebarRow::of(P::log));
}

TEST(PaneNavigator, FirstPageThenBackAndForward) {
    PaneNavigator nav;
    EXPECT_EQ(nav.show(P::general, true), PaneNavigator::Outcome::switched);
    EXPECT_EQ(nav.history(), (std::vector<P>{P::general}));
    EXPECT_EQ(nav.historyIndex(), 0);
    EXPECT_FALSE(nav.canGoBack());
    EXPECT_FALSE(nav.canGoForward());

    nav.show(P::sound, true);
    nav.show(P::log, true);
    // goBack returns the page it moved to and selects it. At the first entry it returns nullopt
    // and leaves the selection alone.
    EXPECT_EQ(nav.goBack(), P::sound);
    EXPECT_EQ(nav.goBack(), P::general);
    EXPECT_EQ(nav.goBack(), std::nullopt);
    EXPECT_EQ(nav.selected(), P::general);
    EXPECT_FALSE(nav.canGoBack());
    EXPECT_TRUE(nav.canGoForward());
    // Showing a new page after going back cuts off the forward part: general, sound, log at index
    // 0 becomes general, about.
    nav.show(P::about, true);
    EXPECT_EQ(nav.history(), (std::vector<P>{P::general, P::about}));
    EXPECT_FALSE(nav.canGoForward());
    EXPECT_EQ(nav.goForward(), std::nullopt);
}

TEST(PaneNavigator, ShowingTheShownPageRecordsNothing) {
    PaneNavigator nav;
    nav.show(P::general, true);
    nav.show(P::log, true);
    EXPECT_EQ(nav.show(P::log, true), PaneNavigator::Outcome::alreadyShown);
    EXPECT_EQ(nav.history(), (std::vector<P>{P::general, P::log}));
    // With false the page is selected but not recorded, so the selection and the current history
    // entry may differ.
    EXPECT_EQ(nav.show(P::sound, false), PaneNavigator::Outcome::switched);
    EXPECT_EQ(nav.history(), (std::vector<P>{P::general, P::log})) << "record false never touches it";
    EXPECT_EQ(nav.selected(), P::sound);
}
