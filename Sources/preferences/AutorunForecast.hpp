// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An example hour of autorun for the settings: the ghost writer's own choice rules
// (AutoGuests::eligible, candidates, pickAt, dosCommandsFor) played with a small generator seeded
// from the settings, so the same settings always draw the same hour. Durations are estimates.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AutoMode.hpp"
#include "MachineSettings.hpp"

// One stretch of the hour: DOS (no guest) or a guest's visit.
struct ForecastBlock {
    std::optional<AutoGuest> guest;
    double seconds = 0;
    bool operator==(const ForecastBlock&) const = default;
};

// One entry of the legend.
struct ForecastLegendItem {
    std::optional<AutoGuest> guest; // none: DOS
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

struct AutorunForecast {
    explicit AutorunForecast(const MachineSettings& settings);

    std::vector<AutoGuest> guests;
    std::map<AutoGuest, int> levels;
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
    double visitSeconds(AutoGuest g) const;
    std::uint32_t seed() const;

    std::vector<ForecastBlock> exampleHour() const;
    std::vector<ForecastLegendItem> legendItems() const;
    // The legend as one line of text: items joined by four blanks, no-break spaces inside them.
    std::string legendText() const;

    static const char* systemName(std::optional<AutoGuest> guest);
    // Rounds half away from zero, as the page shows numbers.
    static long long roundHalfAway(double v);
};
