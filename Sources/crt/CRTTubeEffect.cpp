// SPDX-License-Identifier: GPL-2.0-or-later
#include "CRTTubeEffect.hpp"

#include <algorithm>

namespace {

// Turns a time within a switch-on or switch-off effect into the numbers a painter needs: scales,
// opacity, glow, flash and dot. crtLook starts from the look at rest and overwrites fields from
// key-frame tracks while the effect runs, so a time past its end gives the resting look. Seconds
// are first made a fraction of a duration, and CRTKeyTrack::at eases between the two keys around
// that fraction.
double easeIn(double t) {
    return t * t * t;
}
double easeOut(double t) {
    const double u = 1 - t;
    return 1 - u * u * u;
}

constexpr double kOnSeconds = 0.75;
// The picture's collapse takes this first part of a switch-off; the whole effect, with the dot,
// lasts kDotSeconds.
constexpr double kOffSeconds = 0.55;
constexpr double kDotSeconds = 1.9;

CRTTubeLook restingLook(bool on) {
    CRTTubeLook look;
    if (!on) {
        // The same value as the last key of the switch-off scale tracks, so the picture does not
        // jump when the collapse ends.
        look.scaleX = look.scaleY = 0.0001;
        look.opacity = 0;
    }
    return look;
}

} // namespace

// Needs one key time per value, in ascending order. Fractions outside the keys hold the first or
// the last value.
double CRTKeyTrack::at(double fraction) const {
    if (values.empty()) return 0;
    if (fraction <= keyTimes.front()) return values.front();
    for (std::size_t i = 1; i < values.size(); ++i) {
        // The first key time at or past the fraction closes the segment. With keys 0, 0.3, 0.65
        // and 1, a fraction of 0.475 stops at i = 2 with t = 0.5, and easing out makes e 0.875.
        if (fraction > keyTimes[i]) continue;
        const double span = keyTimes[i] - keyTimes[i - 1];
        const double t = span > 0 ? (fraction - keyTimes[i - 1]) / span : 1;
        // The leading :: reaches the function, which the member of the same name hides here.
        const double e = easeIn ? ::easeIn(t) : easeOut(t);
        return values[i - 1] + (values[i] - values[i - 1]) * e;
    }
    return values.back();
}

double crtEffectDuration(CRTEffect effect) {
    switch (effect) {
    case CRTEffect::on:
        return kOnSeconds;
    case CRTEffect::off:
        return kDotSeconds;
    case CRTEffect::none:
        break;
    }
    return 0;
}

CRTTubeLook crtLook(CRTEffect effect, bool poweredOn, double seconds) {
    CRTTubeLook look = restingLook(poweredOn);
    if (effect == CRTEffect::on && seconds < kOnSeconds) {
        static const std::vector<double> keys{0, 0.3, 0.65, 1};
        const double f = std::max(0.0, seconds / kOnSeconds);
        look.scaleX = CRTKeyTrack{{0.015, 1, 1, 1}, keys}.at(f);
        look.scaleY = CRTKeyTrack{{0.006, 0.006, 1.02, 1}, keys}.at(f);
        look.opacity = 1;
        look.glowOpacity = CRTKeyTrack{{1, 0.9, 0, 0}, keys}.at(f);
        look.glowRadius = CRTKeyTrack{{4, 3, 0, 0}, keys}.at(f);
        look.flash = CRTKeyTrack{{1, 1, 0}, {0, 0.3, 1}}.at(f);
    } else if (effect == CRTEffect::off && seconds < kDotSeconds) {
        const double t = std::max(0.0, seconds);
        if (t < kOffSeconds) {
            static const std::vector<double> keys{0, 0.45, 0.78, 1};
            const double f = t / kOffSeconds;
            look.scaleX = CRTKeyTrack{{1, 1, 0.015, 0.0001}, keys, true}.at(f);
            look.scaleY = CRTKeyTrack{{1, 0.006, 0.006, 0.0001}, keys, true}.at(f);
            look.opacity = CRTKeyTrack{{1, 1, 0}, {0, 0.78, 1}, true}.at(f);
            look.glowOpacity = CRTKeyTrack{{0, 0.9, 1, 1}, keys, true}.at(f);
            look.glowRadius = CRTKeyTrack{{0, 3, 4, 4}, keys, true}.at(f);
            look.flash = CRTKeyTrack{{0, 1, 1}, {0, 0.4, 1}, true}.at(f);
        }
        // These are fractions of the full 1.9 s, not of the collapse: the dot starts to show at
        // about 0.49 s and peaks at 0.57 s, just after the picture has gone at 0.55 s.
        static const std::vector<double> dotKeys{0, 0.26, 0.3, 1};
        const double d = t / kDotSeconds;
        look.dotOpacity = CRTKeyTrack{{0, 0, 1, 0}, dotKeys}.at(d);
        look.dotScale = CRTKeyTrack{{1, 1, 1.8, 0.3}, dotKeys}.at(d);
    }
    return look;
}
