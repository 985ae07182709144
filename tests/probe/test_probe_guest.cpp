// SPDX-License-Identifier: GPL-2.0-or-later
// A guest added by its folder and one row reaches BOOT, its own verb, HELP, the ghost writer,
// the configuration file, the Autorun page, the forecast and the search, and the application's
// guests stay as they were.
#include <gtest/gtest.h>

#include "FakePreferencesHost.hpp"
#include "PreferencesModel.hpp"
#include "ProbeTable.hpp"
#include "machine/test_boot_support.hpp"

using boot_test::Machine;

namespace {

// The tests run the application with one extra guest in its table and follow that guest through
// the features that read the table. Shell, ghost and configuration tests hand the table to a
// Machine, while the preferences test gets it through this host's roster. The extra row comes
// last, so the guest has tag 5 and the existing guests keep tags 0 to 4. Some tests also run a
// plain Machine to show that the guest is absent there.
class ProbeHost : public FakePreferencesHost {
  public:
    GuestRoster guests() override { return rosterOf(probeTable()); }
};

bool hasLine(const std::string& text, const std::string& line) {
    // The added newlines at both ends let the first and last lines match too, and only a full line
    // counts: "PROBE" is not found in "PROBE x".
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST(ProbeGuest, BootAndItsOwnVerbStartItWithTheirWords) {
    struct Case {
        const char* verb;
        Params words;
        const char* shown;
    };
    // BOOT uses up its first word to choose the guest, by id or by boot word in either case, and
    // passes on the rest. The guest's own program name passes on all its words.
    for (const Case& c : {Case{"BOOT", {"probe", "one", "two"}, "PROBE one two"},
                          Case{"BOOT", {"PB"}, "PROBE"}, Case{"PROBE.EXE", {"x"}, "PROBE x"}}) {
        Machine m(0, probeTable());
        m.logic.shell().executeCommand(c.verb, c.words);
        EXPECT_TRUE(hasLine(m.text(), c.shown)) << c.verb << "\n" << m.text();
    }
    Machine m(0, probeTable());
    // The roster has a Windows 95 guest, yet BOOT does not accept it and leaves it out of the
    // hint. The hint is built from the table, so PROBE joins at the end and "or" moves along.
    m.logic.shell().executeCommand("BOOT", {"WIN95"});
    EXPECT_EQ(m.text(), "Invalid parameter - WIN95\nUse BOOT DOS, LINUX, C64, ATARI, QL or PROBE\n");
    Machine plain;
    plain.logic.shell().executeCommand("BOOT", {"PROBE"});
    EXPECT_EQ(plain.text(), "Invalid parameter - PROBE\nUse BOOT DOS, LINUX, C64, ATARI or QL\n");
}

TEST(ProbeGuest, HelpListsItAmongTheCommandsByName) {
    Machine m(0, probeTable());
    m.logic.shell().cmdHelp();
    const std::string text = m.text();
    // HELP pads a name to ten columns, so PROBE is followed by five spaces. Comparing the
    // positions proves the alphabetical place between PATH and REN.
    const auto path = text.find("  PATH      "), probe = text.find("  PROBE     Starts the probe system."),
               ren = text.find("  REN       ");
    ASSERT_NE(probe, std::string::npos) << text;
    EXPECT_LT(path, probe);
    EXPECT_LT(probe, ren);
    Machine plain;
    plain.logic.shell().cmdHelp();
    EXPECT_EQ(plain.text().find("PROBE"), std::string::npos);
}

TEST(ProbeGuest, TheGhostPicksItAndVisitsItAsItsRowSays) {
    Machine m(0, probeTable());
    const GuestRoster& guests = m.logic.guests();
    ASSERT_EQ(guests.size(), 6u);
    EXPECT_EQ(AutoGuests::defaultLevels(guests).at("probe"), 1) << "its own default, Rare";
    // With the others at level 0 only the probe is eligible, which makes the pick certain whatever
    // the random choice does.
    GuestLevels levels;
    for (const GuestDescriptor& g : guests)
        levels[g.id] = g.id == "probe" ? 3 : 0;
    m.logic.runSettings().autoGuestLevels = levels;
    const AutoGuests::Guests eligible = AutoGuests::eligible(guests, levels);
    ASSERT_EQ(eligible.size(), 1u);
    // The ghost is started before autoMode() is used through its pointer below.
    m.ghost();
    const GuestDescriptor* picked = m.logic.autoMode()->pickGuest(eligible);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, "probe");
    // The visit types the row's own command and hands over its own words, which the guest echoes
    // as "PROBE GHOST".
    m.logic.autoMode()->runGuest(*picked);
    EXPECT_TRUE(hasLine(m.text(), "boot probe")) << m.text();
    EXPECT_TRUE(hasLine(m.text(), "PROBE GHOST")) << m.text();
}

TEST(ProbeGuest, TheConfigurationFileKeepsItsLevelAfterTheOthers) {
    Machine m(0, probeTable());
    const std::string text = PelmoraConfig::render(m.logic.settings(), m.logic.guests());
    EXPECT_NE(text.find("AutoQL=Normal\nAutoProbe=Rare\n"), std::string::npos) << text;
    // Keys and level names are read without regard to case, and the names map to numbers: Off is
    // 0, Rare 1, Often 3.
    PelmoraConfig::apply("autoprobe=often\nAutoC64=Off\n", m.logic.settings(), m.logic.guests());
    EXPECT_EQ(m.logic.settings().autoGuestLevels.at("probe"), 3);
    EXPECT_EQ(m.logic.settings().autoGuestLevels.at("c64"), 0);
}

TEST(ProbeGuest, TheAutorunPageTheForecastAndTheSearchShowIt) {
    ProbeHost host;
    PreferencesModel model(host);
    OutlineContext context;
    // The outline takes its guests from the context, so leaving this out would leave the probe's
    // row out of the page.
    context.guests = model.guests();
    const PageOutline page = pageOutline(SettingsPane::autorun, context);
    std::vector<std::string> titles;
    for (const OutlineSection& section : page.sections)
        for (const OutlineRow& row : section.rows)
            if (row.guestTile) {
                // Only rows with a guest tile are collected, and the tag in each has to lead to
                // the same setting key as the row.
                titles.push_back(row.title);
                EXPECT_EQ(row.key, SettingKey::ofGuest(*row.guestTile));
            }
    EXPECT_EQ(titles, (std::vector<std::string>{"Linux", "Windows 95", "Commodore 64", "Atari ST",
                                                "Sinclair QL", "Probe Box"}));
    EXPECT_EQ(model.guestLevel(5), 1);
    EXPECT_TRUE(model.setGuestLevel(5, 3));
    EXPECT_EQ(host.settingsValue.autoGuestLevels.at("probe"), 3);

    // Switching off tags 0 to 4 leaves the probe as the only guest with any weight, so the
    // forecast is fully determined.
    for (int tag = 0; tag < 5; ++tag)
        model.setGuestLevel(tag, 0);
    const AutorunForecast forecast = model.forecast();
    ASSERT_EQ(forecast.guests.size(), 1u);
    // The legend joins the words of a title with a no-break space, U+00A0. The literal is split
    // because B is a hex digit and would otherwise be read as part of the escape.
    EXPECT_NE(forecast.legendText().find("Probe\xC2\xA0"
                                         "Box"),
              std::string::npos)
        << forecast.legendText();
    EXPECT_EQ(forecast.exampleHour().at(1).guest->id, "probe");

    EXPECT_EQ(sidebarRows("probe", model.guests()),
              std::vector<SidebarRow>{SidebarRow::of(SettingsPane::autorun)});
}
