// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Who a guest system is, as data its own entry file fills in: the words that start it at the
// prompt, what the ghost writer types to visit it and how often by default, and how the
// settings window shows it. The shell, the ghost writer, the configuration file and the
// settings window read every guest from these rows and name none of them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct GuestColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const GuestColour&) const = default;
};

// One step of a settings tile's picture, in points of its 34-point square, drawn in order.
struct TileShape {
    enum class Kind {
        fill,         // the rectangle, filled
        frame,        // the rectangle's outline, `lineWidth` wide
        text,         // `text` in the bold monospaced font of `fontSize`, its top left at x, y
        checkerboard, // single points in every other cell of the rectangle, rows starting at x + y mod 2
    };
    Kind kind = Kind::fill;
    double x = 0, y = 0, width = 0, height = 0;
    GuestColour colour;
    double lineWidth = 1;
    std::string text;
    double fontSize = 0;
};

namespace Tile {
inline TileShape fill(double x, double y, double w, double h, GuestColour c) {
    return {TileShape::Kind::fill, x, y, w, h, c, 1, {}, 0};
}
inline TileShape frame(double x, double y, double w, double h, GuestColour c, double lineWidth) {
    return {TileShape::Kind::frame, x, y, w, h, c, lineWidth, {}, 0};
}
inline TileShape text(double x, double y, std::string text, double fontSize, GuestColour c) {
    return {TileShape::Kind::text, x, y, 34 - x, 34 - y, c, 1, std::move(text), fontSize};
}
inline TileShape checkerboard(double x, double y, double w, double h, GuestColour c) {
    return {TileShape::Kind::checkerboard, x, y, w, h, c, 1, {}, 0};
}
inline constexpr GuestColour white{255, 255, 255};
inline constexpr GuestColour black{0, 0, 0};
} // namespace Tile

// The guest's part in the ghost writer's autorun.
struct GhostRole {
    std::string configKey; // the level's key in the configuration file
    std::string subtitle;  // under the guest's row in the settings
    int defaultLevel = 2;  // "Normal"
    std::string typed;     // the command line the ghost types at the prompt
    // What the guest's entry is then given; a startup menu's choice is picked there instead.
    std::vector<std::string> words;
    // The settings' forecast: seconds of a visit, plus `visitCommands` commands of the
    // guest's own, each with the ghost's pause and 5 seconds.
    double visitSeconds = 60;
    int visitCommands = 0;
};

struct GuestDescriptor {
    std::string id;    // the level's key in the settings ("linux")
    std::string title; // the settings' row and the forecast's legend
    // After BOOT, in upper case; the first of each guest is named in BOOT's usage line.
    std::vector<std::string> bootWords;
    bool bootHandsOnWords = false;         // BOOT ATARI DEMO hands DEMO to the guest
    std::vector<std::string> programNames; // verbs of its own at the prompt ("ATA", "ATA.EXE")
    // A row of HELP (name, description); empty for none.
    std::string helpName, helpDescription;
    // The choice of the PC's startup menu, reached through it alone (BOOT shows the menu).
    bool startupMenuChoice = false;
    GhostRole ghost;
    std::vector<TileShape> tile;
    GuestColour forecastLight, forecastDark;
    bool forecastDithered = false; // its forecast block is a checkerboard on the background
    std::string searchWords;       // lower case, what the settings' search finds it by
};

// Every guest, in the order of the entry table: the order of every scan.
using GuestRoster = std::vector<GuestDescriptor>;
