// SPDX-License-Identifier: GPL-2.0-or-later
#include "PresentedFrames.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
// Frames let go and kept for reuse: the screen and the view hold one or two more.
constexpr std::size_t kKept = 2;
} // namespace

// Shared between its PresentedFrames and the deleter of each frame handed out, so a frame that
// outlives its maker still has a pool to return to.
struct PresentedFrames::Pool {
    struct Kept {
        std::unique_ptr<std::vector<std::uint8_t>> pixels;
        std::uint64_t serial = 0;
    };
    // A frame comes back on the thread that lets it go last (the view's).
    std::mutex lock;
    std::vector<Kept> kept;
};

PresentedFrames::PresentedFrames() : pool_(std::make_shared<Pool>()) {}

PresentedFrames::~PresentedFrames() = default;

// Takes a pool of its own, since two makers number their frames separately and serials from one
// would mean nothing to the other.
PresentedFrames::PresentedFrames(const PresentedFrames&) : PresentedFrames() {}

PresentedFrames& PresentedFrames::operator=(const PresentedFrames& other) {
    if (this != &other) {
        // Numbering restarts at 0, so the old pool must go too: its frames carry old serials that
        // could be mistaken for new ones. Frames still out return to the old pool, which they keep
        // alive.
        pool_ = std::make_shared<Pool>();
        serial_ = 0;
        steps_ = {};
    }
    return *this;
}

std::shared_ptr<const std::vector<std::uint8_t>>
PresentedFrames::make(const std::vector<std::uint8_t>& pixels, int width, const DOSPixelBox& changed) {
    return made(pixels, width, &changed);
}

std::shared_ptr<const std::vector<std::uint8_t>>
PresentedFrames::make(const std::vector<std::uint8_t>& pixels) {
    return made(pixels, 0, nullptr);
}

std::shared_ptr<const std::vector<std::uint8_t>>
PresentedFrames::made(const std::vector<std::uint8_t>& pixels, int width, const DOSPixelBox* changed) {
    const std::uint64_t serial = ++serial_;
    // The step is recorded before a frame is sought, because the patching below also replays the
    // current one.
    Step& step = steps_[serial % kSteps];
    step.serial = serial;
    step.whole = !changed || width <= 0;
    if (changed) step.box = *changed;

    Pool::Kept reuse;
    {
        std::lock_guard g(pool_->lock);
        auto& kept = pool_->kept;
        // The newest frame let go misses the fewest changes.
        const auto newest = std::max_element(
            kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.serial < b.serial; });
        if (newest != kept.end()) {
            reuse = std::move(*newest);
            kept.erase(newest);
        }
    }
    std::unique_ptr<std::vector<std::uint8_t>> frame = std::move(reuse.pixels);
    bool patched = false;
    // The ring remembers the last kSteps (8) steps, so an older frame cannot be patched. A frame
    // made as 5 and reused for 7 needs steps 6 and 7; if either is whole, everything is copied.
    if (frame && frame->size() == pixels.size() && reuse.serial < serial && serial - reuse.serial <= kSteps) {
        patched = true;
        for (std::uint64_t s = reuse.serial + 1; s <= serial && patched; ++s)
            patched = steps_[s % kSteps].serial == s && !steps_[s % kSteps].whole;
        if (patched) {
            // Width is above zero here: a step made with no width is marked whole, and that rules
            // out patching.
            const std::size_t rows = pixels.size() / static_cast<std::size_t>(width);
            const DOSPixelBox all{0, 0, width, static_cast<int>(rows)};
            for (std::uint64_t s = reuse.serial + 1; s <= serial; ++s) {
                const DOSPixelBox b = steps_[s % kSteps].box.intersected(all);
                for (int y = b.y; y < b.y + b.height; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * width + b.x;
                    // Each box is filled from the current pixels, not from those of its own step,
                    // so overlapping boxes do no harm.
                    std::memcpy(frame->data() + at, pixels.data() + at, static_cast<std::size_t>(b.width));
                }
            }
        }
    }
    if (!patched) {
        if (frame)
            *frame = pixels;
        else
            frame = std::make_unique<std::vector<std::uint8_t>>(pixels);
    }
    // Let go, the frame comes back here for the next present; frames past the few kept go.
    return std::shared_ptr<const std::vector<std::uint8_t>>(
        frame.release(), [pool = pool_, serial](const std::vector<std::uint8_t>* done) {
            // Declared before the guard and so destroyed after it: a frame the full pool does not
            // take is freed once the lock is released.
            std::unique_ptr<std::vector<std::uint8_t>> owned(const_cast<std::vector<std::uint8_t>*>(done));
            std::lock_guard g(pool->lock);
            if (pool->kept.size() < kKept) pool->kept.push_back({std::move(owned), serial});
        });
}
