// SPDX-License-Identifier: GPL-2.0-or-later
// The settings window draws the probe guest's row and tile from its row of the table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include "FakePreferencesHost.hpp"
#include "PreferencesWindowController.hpp"
#include "ProbeTable.hpp"
#include "SettingsArt.hpp"
#include "SettingsWidgets.hpp"

namespace {
class ProbeHost : public FakePreferencesHost {
  public:
    GuestRoster guests() override { return rosterOf(probeTable()); }
};
} // namespace

TEST(ProbeGuestWindow, TheAutorunPageHasItsLevelsAndItsTile) {
    ProbeHost host;
    PreferencesWindowController window(host);
    window.showWindow();
    window.show(SettingsPane::autorun, true);
    auto* levels = dynamic_cast<LevelControl*>(window.control(SettingKey::ofGuest(5)));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->accessibleName().toStdString(), "Probe Box in autorun");
    EXPECT_EQ(levels->selectedSegment(), 1) << "its default level";
    auto* tile = dynamic_cast<QLabel*>(window.guestTileView(5));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleName().toStdString(), "probe");

    // The tile is its own art: the green of its row at a corner.
    const GuestDescriptor probe = rosterOf(probeTable()).back();
    const QImage art = SettingsArt::guestTile(probe, false, 1).toImage();
    const QColor corner = art.pixelColor(17, 30);
    EXPECT_EQ(corner, QColor(10, 120, 10));
}
