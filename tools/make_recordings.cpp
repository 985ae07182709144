// SPDX-License-Identifier: GPL-2.0-or-later
// Build-time tool: synthesises the seven drive and modem recordings of the sound device as
// 48 kHz mono 16-bit WAV files. Everything is made from the parameters below with a seeded
// generator, so every build writes the same bytes.
//
//   make_recordings <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Track = std::vector<double>;

std::size_t at(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

void ensure(Track& t, std::size_t n) {
    if (t.size() < n) t.resize(n, 0.0);
}

// xorshift64*: small, fast and the same on every machine.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double noise() { return uniform() * 2.0 - 1.0; }
    double around(double centre, double spread) { return centre * (1.0 + spread * noise()); }
};

// Second-order sections after the usual audio cookbook formulas.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    void apply(Track& t) {
        for (double& s : t)
            s = run(s);
    }

    static Biquad make(double b0, double b1, double b2, double a0, double a1, double a2) {
        Biquad q;
        q.b0 = b0 / a0;
        q.b1 = b1 / a0;
        q.b2 = b2 / a0;
        q.a1 = a1 / a0;
        q.a2 = a2 / a0;
        return q;
    }
    static Biquad lowpass(double f, double Q = 0.7071) {
        const double w = kTwoPi * f / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
        return make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    static Biquad highpass(double f, double Q = 0.7071) {
        const double w = kTwoPi * f / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
        return make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // Peak gain 0 dB at f.
    static Biquad bandpass(double f, double Q) {
        const double w = kTwoPi * f / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
        return make(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    }
    static Biquad peak(double f, double Q, double gainDb) {
        const double A = std::pow(10.0, gainDb / 40.0);
        const double w = kTwoPi * f / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
        return make(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
    }
};

void fadeEdges(Track& t, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(t.size(), at(inSeconds));
    const std::size_t out = std::min(t.size(), at(outSeconds));
    for (std::size_t i = 0; i < in; ++i)
        t[i] *= static_cast<double>(i) / in;
    for (std::size_t i = 0; i < out; ++i)
        t[t.size() - 1 - i] *= static_cast<double>(i) / out;
}

void normalise(Track& t, double peak) {
    double m = 0;
    for (double s : t)
        m = std::max(m, std::fabs(s));
    if (m > 0)
        for (double& s : t)
            s *= peak / m;
}

bool writeWav(const std::string& path, const Track& t) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::uint32_t rate = static_cast<std::uint32_t>(kRate);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(t.size() * 2);
    auto u32 = [&](std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                   std::uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](std::uint16_t v) {
        const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (double s : t) {
        const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------------------------
// 3.5" floppy drive: a stepper that ticks the head across the tracks, and a quiet spindle motor.

struct Mode {
    double freq, decayMs, amp;
};

// The struck resonances of the drive chassis and head carriage.
// Short: in a seek the steps come every few milliseconds, and their train is the buzz.
const Mode kStepModes[] = {{138, 9, 0.30},    {415, 6, 0.32},    {1130, 4, 0.46},
                           {2380, 2.6, 0.50}, {3870, 1.8, 0.34}, {6150, 1.0, 0.18}};
// The head carriage hitting the track-0 stop: harder and lower.
const Mode kStopModes[] = {{96, 30, 0.45}, {262, 26, 0.45}, {780, 13, 0.40}, {1620, 8, 0.35}};

void addModes(Track& t, std::size_t start, const Mode* modes, int count, double strength, Rng& rng) {
    for (int m = 0; m < count; ++m) {
        const double f = rng.around(modes[m].freq, 0.004);
        const double tau = modes[m].decayMs / 1000.0 * kRate;
        const double amp = strength * rng.around(modes[m].amp, 0.08);
        const std::size_t len = static_cast<std::size_t>(tau * 7);
        ensure(t, start + len);
        const double w = kTwoPi * f / kRate;
        for (std::size_t i = 0; i < len; ++i)
            t[start + i] += amp * std::exp(-double(i) / tau) * std::sin(w * i);
    }
}

void addStep(Track& t, double when, double strength, Rng& rng, bool atStop = false) {
    const std::size_t start = at(when);
    addModes(t, start, kStepModes, 6, strength, rng);
    if (atStop) addModes(t, start, kStopModes, 4, strength * 0.9, rng);
    // The click of the pawl itself: a millisecond of bright noise.
    Biquad hp = Biquad::highpass(1800);
    const std::size_t len = at(0.0015);
    ensure(t, start + len);
    for (std::size_t i = 0; i < len; ++i)
        t[start + i] += strength * 0.55 * hp.run(rng.noise()) * (1.0 - double(i) / len);
}

// `steps` head steps `intervalMs` apart; the last `stopHits` of them land on the track-0 stop.
double addSeek(Track& t, double when, int steps, double intervalMs, double strength, Rng& rng,
               int stopHits = 0) {
    for (int k = 0; k < steps; ++k)
        addStep(t, when + k * intervalMs / 1000.0, rng.around(strength, 0.08), rng, k >= steps - stopHits);
    return when + steps * intervalMs / 1000.0;
}

// The spindle motor: a soft whir turning at 300 rpm, with spin-up and run-down.
void addSpindle(Track& t, double from, double to, double level, Rng& rng) {
    const double spinUp = 0.25, runDown = 0.18;
    const std::size_t a = at(from), b = at(to + runDown);
    ensure(t, b);
    Biquad low = Biquad::bandpass(340, 0.8), high = Biquad::bandpass(1750, 2.5);
    for (std::size_t i = a; i < b; ++i) {
        const double s = (i - a) / kRate;
        const double tt = i / kRate;
        double env = std::min(1.0, s / spinUp);
        if (tt > to) env *= std::max(0.0, 1.0 - (tt - to) / runDown);
        const double speed = 0.35 + 0.65 * env;
        const double wobble = 1.0 + 0.3 * std::sin(kTwoPi * 5.0 * speed * s);
        const double hum =
            0.18 * std::sin(kTwoPi * 100.0 * speed * s) + 0.08 * std::sin(kTwoPi * 200.0 * speed * s);
        t[i] += level * env * (wobble * (0.55 * low.run(rng.noise()) + 0.22 * high.run(rng.noise())) + hum);
    }
}

// Early reflections of a desk-side PC case, so the ticks are not dry.
void caseReflections(Track& t) {
    const struct { double ms, gain; } taps[] = {{3.4, 0.24}, {6.3, 0.15}, {10.9, 0.10}, {17.5, 0.05}};
    Track out = t;
    ensure(out, t.size() + at(0.02));
    for (const auto& tap : taps) {
        const std::size_t d = at(tap.ms / 1000.0);
        for (std::size_t i = 0; i < t.size(); ++i)
            out[i + d] += tap.gain * t[i];
    }
    t.swap(out);
    Biquad air = Biquad::lowpass(9500);
    air.apply(t);
}

Track floppyStep() {
    Rng rng(0x5EE1);
    Track t;
    addStep(t, 0.0005, 1.0, rng);
    ensure(t, at(0.075));
    caseReflections(t);
    t.resize(at(0.075));
    fadeEdges(t, 0.0, 0.01);
    normalise(t, 0.85);
    return t;
}

// The empty drive when someone types A:: motor on, recalibrate, seek out and back, one retry.
Track floppyCalibrateShort() {
    Rng rng(0xA0A0);
    Track t;
    addSpindle(t, 0.0, 1.22, 0.08, rng);
    addStep(t, 0.03, 0.7, rng, true); // head load
    double e = addSeek(t, 0.12, 24, 4.0, 0.8, rng, 4);
    e = addSeek(t, e + 0.09, 9, 6.0, 0.75, rng);
    e = addSeek(t, e + 0.05, 9, 6.0, 0.75, rng, 1);
    e = addSeek(t, e + 0.16, 14, 4.0, 0.8, rng, 4);
    e = addSeek(t, e + 0.08, 5, 6.0, 0.7, rng);
    addSeek(t, e + 0.04, 5, 6.0, 0.7, rng, 1);
    ensure(t, at(1.45));
    caseReflections(t);
    t.resize(at(1.45));
    fadeEdges(t, 0.002, 0.05);
    normalise(t, 0.85);
    return t;
}

// The BIOS looking for a boot floppy: long recalibrate, seek across the disk and back, two
// single steps, a last recalibrate, then the motor runs down.
Track floppyCalibrateLong() {
    Rng rng(0xB105);
    Track t;
    addSpindle(t, 0.0, 2.2, 0.08, rng);
    addStep(t, 0.05, 0.75, rng, true); // head load
    double e = addSeek(t, 0.20, 82, 3.5, 0.8, rng, 6);
    e = addSeek(t, e + 0.12, 40, 4.0, 0.78, rng);
    e = addSeek(t, e + 0.10, 40, 4.0, 0.78, rng, 2);
    addStep(t, e + 0.30, 0.8, rng);
    addStep(t, e + 0.50, 0.8, rng, true);
    addSeek(t, e + 0.80, 10, 3.5, 0.75, rng, 3);
    ensure(t, at(2.5));
    caseReflections(t);
    t.resize(at(2.5));
    fadeEdges(t, 0.002, 0.06);
    normalise(t, 0.85);
    return t;
}

// ---------------------------------------------------------------------------------------------
// QL microdrive: a small brushed motor driving an endless tape loop past the head.

constexpr double kLoopSeconds = 2.0; // every periodic part below fits a whole number of times

struct MicrodriveVoice {
    double phase = 0, rotorPhase = 0;
    Biquad tapeBand = Biquad::bandpass(3300, 0.9);
    Biquad tapeLow = Biquad::bandpass(900, 0.7);
    Biquad grainHp = Biquad::highpass(2500);

    // One sample at `speed` (1 = running) and time `s`; `white` and `grain` are noise inputs.
    double sample(double speed, double s, double white, double grain) {
        const double commutator = 498.0 * speed; // three segments at 166 turns per second
        phase += kTwoPi * commutator / kRate;
        rotorPhase += kTwoPi * 166.0 * speed / kRate;
        if (phase > kTwoPi) phase -= kTwoPi;
        if (rotorPhase > kTwoPi) rotorPhase -= kTwoPi;
        double buzz = 0;
        for (int k = 1; k <= 12; ++k)
            buzz += std::sin(k * phase + 0.7 * k) / std::pow(double(k), 0.85);
        // The capstan and the tape joint make the level flutter.
        const double flutter =
            1.0 + 0.22 * std::sin(kTwoPi * 12.0 * s) + 0.1 * std::sin(kTwoPi * 3.5 * s + 1.3);
        const double tape = flutter * (0.9 * tapeBand.run(white) + 0.45 * tapeLow.run(white));
        return speed * (0.3 * buzz + 0.12 * std::sin(rotorPhase)) + speed * speed * 0.6 * tape +
               speed * 0.5 * grainHp.run(grain);
    }
};

// Cartridge rattle: sparse small clicks.
double rattle(Rng& rng) {
    return rng.uniform() < 0.0009 ? rng.noise() * 2.5 : 0.0;
}

void microdriveFinish(Track& t) {
    Biquad body = Biquad::peak(1500, 1.2, 3.0), top = Biquad::lowpass(8000);
    for (double& s : t)
        s = top.run(body.run(s));
}

// The steady run as an exact loop: the noise repeats with the loop and the voice runs three
// times round, so the filters have settled and the last turn joins its own start.
Track microdriveRunLoop() {
    const std::size_t n = at(kLoopSeconds);
    Rng rng(0x0D51);
    std::vector<double> white(n), grain(n);
    for (std::size_t i = 0; i < n; ++i) {
        white[i] = rng.noise();
        grain[i] = rattle(rng);
    }
    MicrodriveVoice v;
    Biquad body = Biquad::peak(1500, 1.2, 3.0), top = Biquad::lowpass(8000);
    Track t(n);
    for (int turn = 0; turn < 3; ++turn)
        for (std::size_t i = 0; i < n; ++i) {
            const double s = body.run(v.sample(1.0, i / kRate, white[i], grain[i]));
            t[i] = top.run(s);
        }
    return t;
}

// Motor start: the solenoid clicks, the motor whines up to speed, and the recording ends on the
// loop's own last stretch so that the queued run follows without a seam.
Track microdriveStart(const Track& run) {
    Rng rng(0x0D50);
    const double total = 1.0, joinFrom = 0.72, join = 0.08;
    Track t(at(total), 0.0);
    MicrodriveVoice v;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double s = i / kRate;
        const double speed = s < 0.03 ? 0.0 : 1.0 - std::exp(-(s - 0.03) / 0.16);
        t[i] = v.sample(speed, s, rng.noise(), rattle(rng));
    }
    microdriveFinish(t);
    // Bring the ramp to the loop's level before joining.
    double ramp = 0, loop = 0;
    for (std::size_t i = at(joinFrom - 0.1); i < at(joinFrom); ++i)
        ramp += t[i] * t[i];
    for (std::size_t i = 0; i < at(0.1); ++i)
        loop += run[i] * run[i];
    const double gain = ramp > 0 ? std::sqrt(loop / ramp) : 1.0;
    for (double& s : t)
        s *= gain;
    Track click;
    addModes(click, 0, kStopModes, 4, 0.5, rng);
    for (std::size_t i = 0; i < click.size() && i < t.size(); ++i)
        t[i] += click[i];
    // The tail: run[n - tail .. n - 1], so the run loop's first sample comes next.
    const std::size_t n = run.size(), a = at(joinFrom), j = at(join), tail = t.size() - a;
    for (std::size_t i = 0; i < tail; ++i) {
        const double loopSample = run[n - tail + i];
        const double w = i < j ? 0.5 - 0.5 * std::cos(kPi * double(i) / j) : 1.0;
        t[a + i] = (1.0 - w) * t[a + i] + w * loopSample;
    }
    for (std::size_t i = 0; i < at(0.002); ++i)
        t[i] *= double(i) / at(0.002);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Modem: what its little speaker plays of the telephone line.

void addTone(Track& t, double from, double to, double freq, double amp, double rampMs = 4.0,
             double phase = 0) {
    const std::size_t a = at(from), b = at(to), r = at(rampMs / 1000.0);
    ensure(t, b);
    for (std::size_t i = a; i < b; ++i) {
        double env = 1.0;
        if (i - a < r) env = double(i - a) / r;
        if (b - i < r) env = std::min(env, double(b - i) / r);
        t[i] += amp * env * std::sin(kTwoPi * freq * (i - a) / kRate + phase);
    }
}

void addLineClick(Track& t, double when, double amp, Rng& rng) {
    const Mode click[] = {{180, 6, 1.0}, {900, 3, 0.6}, {2600, 1.2, 0.4}};
    addModes(t, at(when), click, 3, amp, rng);
}

// Frequency-shift keying with a continuous phase: random bits at `baud`.
void addFsk(Track& t, double from, double to, double mark, double space, double baud, double amp, Rng& rng) {
    const std::size_t a = at(from), b = at(to), bit = static_cast<std::size_t>(kRate / baud), r = at(0.004);
    ensure(t, b);
    double phase = 0, f = mark;
    for (std::size_t i = a; i < b; ++i) {
        if ((i - a) % bit == 0) f = rng.uniform() < 0.5 ? mark : space;
        phase += kTwoPi * f / kRate;
        double env = 1.0;
        if (i - a < r) env = double(i - a) / r;
        if (b - i < r) env = std::min(env, double(b - i) / r);
        t[i] += amp * env * std::sin(phase);
    }
}

// Line probing: every multiple of 150 Hz from 150 to 3750 Hz at once, phases spread so that
// the sum stays within range.
void addProbe(Track& t, double from, double to, double amp) {
    for (int k = 1; k <= 25; ++k) {
        if (k == 6 || k == 8 || k == 11 || k == 14) continue; // left out to find the line's gaps
        addTone(t, from, to, 150.0 * k, amp / 4.6, 3.0, kPi * k * k / 25.0);
    }
}

// Scrambled data: random symbols shaped and put on a carrier, the hiss of a training modem.
void addQam(Track& t, double from, double to, double carrier, double baud, double amp, Rng& rng) {
    const std::size_t a = at(from), b = at(to), r = at(0.01);
    ensure(t, b);
    const double symbol = kRate / baud;
    Biquad i1 = Biquad::lowpass(baud * 0.55), i2 = Biquad::lowpass(baud * 0.55);
    Biquad q1 = Biquad::lowpass(baud * 0.55), q2 = Biquad::lowpass(baud * 0.55);
    double next = 0, iv = 0, qv = 0;
    const double levels[4] = {-3, -1, 1, 3};
    for (std::size_t i = a; i < b; ++i) {
        const double k = double(i - a);
        double pi = 0, pq = 0;
        if (k >= next) {
            iv = levels[rng.next() & 3];
            qv = levels[rng.next() & 3];
            pi = iv;
            pq = qv;
            next += symbol;
        }
        const double I = i2.run(i1.run(pi * symbol * 0.5));
        const double Q = q2.run(q1.run(pq * symbol * 0.5));
        const double w = kTwoPi * carrier * k / kRate;
        double env = 1.0;
        if (i - a < r) env = double(i - a) / r;
        if (b - i < r) env = std::min(env, double(b - i) / r);
        t[i] += amp * env * 0.16 * (I * std::cos(w) - Q * std::sin(w));
    }
}

// The telephone band, the line's hiss and the speaker's small cone.
void telephoneLine(Track& t, Rng& rng, double hiss) {
    Biquad hp1 = Biquad::highpass(300), hp2 = Biquad::highpass(300);
    Biquad lp1 = Biquad::lowpass(3400), lp2 = Biquad::lowpass(3400);
    Biquad cone = Biquad::peak(1900, 1.1, 4.5), boom = Biquad::highpass(420, 0.9);
    Biquad roll = Biquad::lowpass(4200, 0.6); // the cone's top end
    for (double& s : t) {
        double x = s + hiss * rng.noise() + 0.004 * std::sin(kTwoPi * 60.0 * (&s - t.data()) / kRate);
        x = lp2.run(lp1.run(hp2.run(hp1.run(x))));
        x = boom.run(cone.run(x));
        s = roll.run(std::tanh(0.9 * x) / std::tanh(0.9));
    }
}

// Off hook, dial tone, the number in tones, the exchange connecting, one ring at the far end.
Track modemDial() {
    Rng rng(0xD1A1);
    Track t(at(5.2), 0.0);
    addLineClick(t, 0.02, 0.5, rng);
    addTone(t, 0.12, 1.05, 350, 0.22, 10);
    addTone(t, 0.12, 1.05, 440, 0.22, 10);
    const char* number = "5550142";
    const double rows[4] = {697, 770, 852, 941}, cols[3] = {1209, 1336, 1477};
    double when = 1.18;
    for (const char* d = number; *d; ++d) {
        const int digit = *d - '0';
        const int row = digit == 0 ? 3 : (digit - 1) / 3, col = digit == 0 ? 1 : (digit - 1) % 3;
        addTone(t, when, when + 0.085, rows[row], 0.24, 3);
        addTone(t, when, when + 0.085, cols[col], 0.30, 3);
        when += 0.165;
    }
    addLineClick(t, when + 0.25, 0.25, rng);
    addLineClick(t, when + 0.42, 0.15, rng);
    const double ringFrom = 2.95;
    addTone(t, ringFrom, ringFrom + 2.0, 440, 0.2, 15);
    addTone(t, ringFrom, ringFrom + 2.0, 480, 0.2, 15);
    telephoneLine(t, rng, 0.006);
    fadeEdges(t, 0.001, 0.03);
    normalise(t, 0.8);
    return t;
}

// The far modem answers: answer tone with its phase reversals, the two modems' call and joint
// menus, line probing chords, then the roar of equaliser training until the speaker goes off.
Track modemConnect() {
    Rng rng(0xC0DE);
    Track t(at(6.4), 0.0);
    // Answer tone, 2100 Hz, amplitude-modulated at 15 Hz, phase reversed every 450 ms.
    {
        const std::size_t a = at(0.05), b = at(2.35), r = at(0.01);
        for (std::size_t i = a; i < b; ++i) {
            const double s = (i - a) / kRate;
            const double reversals = std::floor(s / 0.45);
            double env = 1.0;
            if (i - a < r) env = double(i - a) / r;
            if (b - i < r) env = std::min(env, double(b - i) / r);
            t[i] += 0.42 * env * (1.0 + 0.2 * std::sin(kTwoPi * 15.0 * s)) *
                    std::sin(kTwoPi * 2100.0 * s + kPi * reversals);
        }
    }
    addFsk(t, 1.55, 2.55, 980, 1180, 300, 0.22, rng);  // call menu from our side
    addFsk(t, 2.42, 2.95, 1650, 1850, 300, 0.30, rng); // joint menu from the far side
    addTone(t, 3.02, 3.32, 1200, 0.22, 5);             // the two probing tones
    addTone(t, 3.02, 3.32, 2400, 0.18, 5);
    addProbe(t, 3.34, 3.50, 0.50);
    addProbe(t, 3.50, 4.02, 0.38);
    addFsk(t, 4.10, 4.22, 1200, 1350, 600, 0.25, rng); // the short information burst
    addQam(t, 4.30, 5.02, 1829, 3200, 0.55, rng);
    addQam(t, 5.05, 6.05, 1959, 3429, 0.55, rng);
    telephoneLine(t, rng, 0.005);
    // The speaker switches off when the carrier is up.
    const std::size_t off = at(6.05), f = at(0.02);
    for (std::size_t i = off; i < t.size(); ++i)
        t[i] *= i < off + f ? 1.0 - double(i - off) / f : 0.0;
    fadeEdges(t, 0.001, 0.01);
    normalise(t, 0.8);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Start and run share one scale so that the run continues the start at the same level.
    Track run = microdriveRunLoop();
    Track start = microdriveStart(run);
    double peak = 0;
    for (double s : run)
        peak = std::max(peak, std::fabs(s));
    for (double s : start)
        peak = std::max(peak, std::fabs(s));
    for (double& s : run)
        s *= 0.7 / peak;
    for (double& s : start)
        s *= 0.7 / peak;

    const struct {
        const char* name;
        std::function<Track()> make;
    } recordings[] = {
        {"floppy_step", floppyStep},
        {"floppy_calibrate_short", floppyCalibrateShort},
        {"floppy_calibrate_long", floppyCalibrateLong},
        {"microdrive_start", [&] { return start; }},
        {"microdrive_run", [&] { return run; }},
        {"modem_dial", modemDial},
        {"modem_connect", modemConnect},
    };
    for (const auto& r : recordings) {
        const std::string path = dir + "/" + r.name + ".wav";
        if (!writeWav(path, r.make())) {
            std::fprintf(stderr, "make_recordings: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
