// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One injectable source of chance. Production seeds it from std::random_device, tests with a
// fixed seed so ghost runs are reproducible. Not thread-safe: each owner keeps its own.
#include <cstdint>
#include <random>

class RandomSource {
  public:
    explicit RandomSource(std::uint64_t seed) : engine_(seed) {}
    static std::uint64_t freshSeed() {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    }

    // Uniform integer in [lo, hi] (both included).
    int uniformInt(int lo, int hi) {
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi)(engine_);
    }
    // Uniform double in [lo, hi).
    double uniform(double lo = 0.0, double hi = 1.0) {
        if (!(hi > lo)) return lo;
        return std::uniform_real_distribution<double>(lo, hi)(engine_);
    }
    bool chance(double p) { return uniform() < p; }
    std::mt19937_64& engine() { return engine_; }

  private:
    std::mt19937_64 engine_;
};
