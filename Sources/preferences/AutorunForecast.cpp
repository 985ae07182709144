// SPDX-License-Identifier: GPL-2.0-or-later
#include "AutorunForecast.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Estimates how autorun divides its time between DOS and the guests, for the settings page. The
// constructor fixes the eligible guests, the DOS commands per cycle and the time scale, and the
// other methods derive their results from these on demand. exampleHour plays one hour with a
// generator seeded by seed(), while legendItems draws no random numbers and works from the average
// cycle(), so the hour and the percentages need not agree exactly.
constexpr const char* kNbsp = "\xC2\xA0";
constexpr const char* kSquare = "\xE2\x96\xA0";

// Nominal seconds of one visit before the warp scale: the guest's own, and its shell
// commands' pauses.
double nominalVisit(const GuestDescriptor& g, int autoDelay) {
    return g.ghost.visitSeconds + g.ghost.visitCommands * (autoDelay + 5.0);
}

std::string noBreak(std::string text) {
    std::string out;
    for (char c : text)
        if (c == ' ')
            out += kNbsp;
        else
            out += c;
    return out;
}

} // namespace

std::uint32_t Mulberry32::next() {
    state_ += 0x6D2B79F5u;
    // Setting the lowest bit keeps the multiplier odd, so the multiplication modulo 2^32 loses no
    // bits.
    std::uint32_t t = (state_ ^ (state_ >> 15)) * (state_ | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return t ^ (t >> 14);
}

long long AutorunForecast::roundHalfAway(double v) {
    return std::llround(v);
}

AutorunForecast::AutorunForecast(const MachineSettings& s, const GuestRoster& guestRoster)
    : roster(&guestRoster), guests(AutoGuests::eligible(guestRoster, s.autoGuestLevels)),
      levels(s.autoGuestLevels), mixLevel(std::clamp(s.autoMixLevel, 0, 4)), autoDelay(s.autoDelay) {
    dosCommands = AutoGuests::mixCommands[static_cast<std::size_t>(mixLevel)];
    // Warp 1 gives 1.0 and warp 5 about 0.56. From 9 up the scale stays at 0.1: the formula would
    // reach 0 at 10, and exampleHour would never get to the end of its hour.
    scale = s.warpFactor >= 9 ? 0.1 : (10.0 - s.warpFactor) / 9.0;
    dosSeconds = (autoDelay + 8) * scale;
}

int AutorunForecast::weightSum() const {
    int sum = 0;
    for (const GuestDescriptor* g : guests)
        sum += AutoGuests::weight(levels, *g);
    return sum;
}

double AutorunForecast::visitSeconds(const GuestDescriptor& g) const {
    return nominalVisit(g, autoDelay) * scale;
}

double AutorunForecast::cycle() const {
    double c = dosCommands * dosSeconds;
    // With no guests the loop adds nothing and the cycle is DOS time alone; the floor of 1 keeps
    // the divisor from being zero.
    const int sum = std::max(weightSum(), 1);
    for (const GuestDescriptor* g : guests)
        c += visitSeconds(*g) * AutoGuests::weight(levels, *g) / sum;
    return c;
}

// Mix 2 and delay 10 give 15838 + 1310 = 17148; levels 3 and 1 for the first two guests add 3 and
// 5, making 17156.
std::uint32_t AutorunForecast::seed() const {
    // Each guest's level, the guests that are off too, as a digit of base 5 in roster order.
    unsigned long long s =
        7919ULL * static_cast<unsigned>(mixLevel) + 131ULL * static_cast<unsigned>(autoDelay);
    unsigned long long place = 1;
    for (const GuestDescriptor& g : *roster) {
        s += place * static_cast<unsigned long long>(static_cast<long long>(AutoGuests::level(levels, g)));
        place *= 5;
    }
    // Keeps the low 32 bits. Powers of 5 are odd, so guests late in a long roster still affect
    // them.
    return static_cast<std::uint32_t>(s);
}

std::vector<ForecastBlock> AutorunForecast::exampleHour() const {
    Mulberry32 random(seed());
    std::vector<ForecastBlock> blocks;
    double t = 0;
    std::optional<std::string_view> last;
    for (;;) {
        const int n = guests.empty() ? kCommandsWithoutGuests
                                     : AutoGuests::dosCommandsFor(mixLevel, 0.75 + 0.5 * random.fraction());
        const double d = n * dosSeconds;
        blocks.push_back({nullptr, std::min(kHourSeconds - t, d)});
        // Without guests this single DOS block is the whole forecast: 1000 commands of 18 s make
        // 18000 s, cut to 3600 above.
        if (guests.empty() || t + d >= kHourSeconds) return blocks;

        const AutoGuests::Guests candidates = AutoGuests::candidates(guests, last);
        int total = 0;
        for (const GuestDescriptor* g : candidates)
            total += AutoGuests::weight(levels, *g);
        // The fraction stays below 1, so the drawn point is always less than the total weight. The
        // command count is drawn before the guest; swapping the two draws would change the hour
        // for the same settings.
        const GuestDescriptor* picked = AutoGuests::pickAt(candidates, levels, total * random.fraction());
        const double g = visitSeconds(*picked);
        // A visit gets only what is left: at t = 3000 with 400 s of DOS, a 300 s visit is cut to
        // 200.
        blocks.push_back({picked, std::min(kHourSeconds - (t + d), g)});
        t += d + g;
        last = picked->id;
        if (t >= kHourSeconds) return blocks;
    }
}

std::string AutorunForecast::systemName(const GuestDescriptor* guest) {
    return guest ? guest->title : "DOS";
}

std::vector<ForecastLegendItem> AutorunForecast::legendItems() const {
    std::vector<ForecastLegendItem> items;
    const double c = cycle();
    const double dosShare = guests.empty() ? 1.0 : dosCommands * dosSeconds / c;
    items.push_back({nullptr, "DOS", static_cast<int>(roundHalfAway(dosShare * 100)), ""});
    const int sum = weightSum();
    for (const GuestDescriptor* g : guests) {
        const double p = static_cast<double>(AutoGuests::weight(levels, *g)) / sum;
        const double share = p * visitSeconds(*g) / c;
        // A guest picked with probability p comes once in 1/p cycles on average: a 600 s cycle and
        // p = 0.25 give 40 minutes.
        const double minutes = c / p / 60;
        const long long m = roundHalfAway(minutes);
        const std::string every = m < 1 ? "<1" : std::to_string(m);
        items.push_back({g, systemName(g), static_cast<int>(roundHalfAway(share * 100)),
                         "about every " + every + " min"});
    }
    return items;
}

std::string AutorunForecast::legendText() const {
    std::string out;
    for (const ForecastLegendItem& item : legendItems()) {
        // These blanks stay ordinary, so a line can wrap between items but not inside one.
        if (!out.empty()) out += "    ";
        out += kSquare;
        out += kNbsp;
        out += noBreak(item.name);
        out += noBreak(" " + std::to_string(item.percent) + " %");
        if (!item.detail.empty()) out += noBreak(" " + item.detail);
    }
    return out;
}
