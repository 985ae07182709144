// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The tube's switch-on and switch-off effects as key-frame tracks, evaluated at a time since the
// effect began. Plain C++; the tube view paints whatever values it answers.
#include <vector>

struct CRTTubeLook {
    double scaleX = 1, scaleY = 1;
    double opacity = 1;
    double glowOpacity = 0, glowRadius = 0; // the beam glow around the picture
    double flash = 0;                       // the pale flash over the picture
    double dotOpacity = 0, dotScale = 1;    // the afterglow dot
    bool operator==(const CRTTubeLook&) const = default;
};

enum class CRTEffect { none, on, off };

struct CRTKeyTrack {
    std::vector<double> values;
    std::vector<double> keyTimes; // fractions of the duration
    bool easeIn = false;          // otherwise eased out
    double at(double fraction) const;
};

// The look at `seconds` into `effect`; the look at rest (on or off) once it has ended.
CRTTubeLook crtLook(CRTEffect effect, bool poweredOn, double seconds);
// How long the effect plays, the dot's afterglow included.
double crtEffectDuration(CRTEffect effect);
