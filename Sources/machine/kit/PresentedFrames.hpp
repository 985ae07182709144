// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The frames a pixel guest hands to the screen, made from the ones the screen and the view have
// let go: such a frame is brought up to date by copying only what changed since it was made,
// instead of a whole new frame being allocated and filled at every present.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "DOSScreen.hpp"

class PresentedFrames {
  public:
    PresentedFrames();
    ~PresentedFrames();
    // A copy starts afresh: it knows no frame made before.
    PresentedFrames(const PresentedFrames&);
    PresentedFrames& operator=(const PresentedFrames&);

    // A frame holding `pixels` (rows of `width`), which differ from the frame made last only
    // inside `changed`.
    std::shared_ptr<const std::vector<std::uint8_t>> make(const std::vector<std::uint8_t>& pixels, int width,
                                                          const DOSPixelBox& changed);
    // The same for pixels that may differ anywhere.
    std::shared_ptr<const std::vector<std::uint8_t>> make(const std::vector<std::uint8_t>& pixels);

  private:
    struct Pool;
    static constexpr std::size_t kSteps = 8;
    std::shared_ptr<const std::vector<std::uint8_t>> made(const std::vector<std::uint8_t>& pixels, int width,
                                                          const DOSPixelBox* changed);

    std::shared_ptr<Pool> pool_;
    std::uint64_t serial_ = 0; // the frame made last
    // Where frame s differs from frame s - 1, at [s % kSteps]; a whole step has no box.
    struct Step {
        std::uint64_t serial = 0;
        bool whole = true;
        DOSPixelBox box;
    };
    std::array<Step, kSteps> steps_{};
};
