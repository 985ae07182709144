// SPDX-License-Identifier: GPL-2.0-or-later
// Lines typed at the Linux guest's root shell, on a fake machine in virtual time: no crash, no
// line that runs longer than a minute of virtual time, and the current directory always one of
// the simulated tree's (the guest never looks at the host's files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FakeGuestContext.hpp"
#include "linux/LinuxShellLines.hpp"

namespace {

// A frame loop (cmatrix) ends on a key or a cut delay, else after 500 frames. Frames are the
// steps its work is bounded by: once an input has drawn 16 frames in all, every further frame
// is cut. An input whose length is a multiple of 8 may draw one run of kLongRun frames (8 more
// in all), enough for trails to fall off the bottom row.
class FuzzContext final : public FakeGuestContext {
  public:
    static constexpr unsigned kLongRun = 40;
    FuzzContext(std::uint64_t seed, std::size_t inputSize)
        : FakeGuestContext(seed), long_(inputSize % 8 == 0) {}
    void framePause(int ms) override {
        FakeGuestContext::framePause(ms);
        ++frames_;
        if ((long_ && frames_ == kLongRun) || frames_ >= (long_ ? kLongRun + 8 : 16u)) interrupted = true;
    }

  private:
    const bool long_;
    unsigned frames_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzContext context(1, size);
    context.settingsValue.warpFactor = 9;
    // Every wait then has an end; exit is refused so the lines go on.
    context.settingsValue.autorunEnabled = true;
    context.passwordAnswer = false;
    const LinuxShellLinesRun run =
        runLinuxShellLines(context, std::string_view(reinterpret_cast<const char*>(data), size), 16);
    if (run.longestLineMs > 60000 || !run.stayedInTree) std::abort();
    return 0;
}
