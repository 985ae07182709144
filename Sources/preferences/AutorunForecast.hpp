// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An example hour of autorun for the settings: the ghost writer's own choice rules
// (AutoGuests::eligible, candidates, pickAt, dosCommandsFor) played with a small generator seeded
// from the settings, so the same settings always draw the same hour. Durations are estimates.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AutoGuests.hpp"
#include "MachineSettings.hpp"

// One stretch of the hour: DOS (no guest) or a guest's visit.
struct ForecastBlock {
    const GuestDescriptor* guest = nullptr; // a guest of the forecast's roster; none: DOS
    double seconds = 0;
    bool operator==(const ForecastBlock&) const = default;
};

// One entry of the legend.
struct ForecastLegendItem {
    const GuestDescriptor* guest = nullptr; // none: DOS
    std::string name;
    int percent = 0;
    std::string detail; // "about every 13 min"; empty for DOS
};

// Mulberry32: small, fast, and the same on every platform.
class Mulberry32 {
  public:
    explicit Mulberry32(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next();
    // In [0, 1).
    double fraction() { return next() * 0x1p-32; }

  private:
    std::uint32_t state_;
};

// The blocks and the legend point into `roster`, which outlives them.
struct AutorunForecast {
    AutorunForecast(const MachineSettings& settings, const GuestRoster& roster);

    const GuestRoster* roster = nullptr;
    AutoGuests::Guests guests;
    GuestLevels levels;
    int dosCommands = 0;
    int mixLevel = 0;
    int autoDelay = 0;
    double dosSeconds = 0;
    double scale = 1;

    static constexpr double kHourSeconds = 3600;
    // With every guest off the ghost stays in DOS; the hour shows that many commands' worth.
    static constexpr int kCommandsWithoutGuests = 1000;

    int weightSum() const;
    // Expected seconds of one cycle: the DOS commands and one guest visit.
    double cycle() const;
    // Seconds of one visit, already scaled by the warp factor.
    double visitSeconds(const GuestDescriptor& g) const;
    std::uint32_t seed() const;

    std::vector<ForecastBlock> exampleHour() const;
    std::vector<ForecastLegendItem> legendItems() const;
    // The legend as one line of text: items joined by four blanks, no-break spaces inside them.
    std::string legendText() const;

    static std::string systemName(const GuestDescriptor* guest);
    // Rounds half away from zero, as the page shows numbers.
    static long long roundHalfAway(double v);
};
