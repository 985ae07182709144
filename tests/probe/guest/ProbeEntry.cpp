// SPDX-License-Identifier: GPL-2.0-or-later
#include "ProbeEntry.hpp"

namespace {
// The code supplies one complete guest for the tests: a descriptor with its names, help text,
// ghost settings and tile, and a run function that echoes its words. The values are deliberately
// distinct, since tests compare them literally in the BOOT hint, the HELP list, the configuration
// file and the tile's pixels.
GuestDescriptor probeGuest() {
    using namespace Tile;
    GuestDescriptor g;
    g.id = "probe";
    g.title = "Probe Box";
    g.bootWords = {"PROBE", "PB"};
    g.bootHandsOnWords = true;
    g.programNames = {"PROBE.EXE"};
    g.helpName = "PROBE";
    g.helpDescription = "Starts the probe system.";
    g.ghost.configKey = "AutoProbe";
    g.ghost.subtitle = "A box that says which words it got";
    g.ghost.defaultLevel = 1;
    g.ghost.typed = "boot probe";
    g.ghost.words = {"GHOST"};
    g.ghost.visitSeconds = 30;
    g.tile = {fill(0, 0, 34, 34, {10, 120, 10}), text(6, 9, "P", 13, white)};
    g.forecastLight = {10, 120, 10};
    g.forecastDark = {40, 200, 40};
    g.searchWords = "probe box";
    return g;
}
} // namespace

GuestEntry probeEntry() {
    return {"probe",
            [](GuestContext& ctx, const Params& params) {
                // Each word brings its own leading space, so a start without words prints just
                // "PROBE" with nothing trailing.
                std::string line = "PROBE";
                for (const std::string& word : params)
                    line += " " + word;
                ctx.screen().writeln(line);
                return GuestEnd::returned;
            },
            probeGuest()};
}
