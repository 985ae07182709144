// SPDX-License-Identifier: GPL-2.0-or-later
// The view's pictures of whole guest sessions: every redraw through the changed box equals a
// full conversion of the frame, and the scaled copy kept by the damage equals a fresh scale.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "DOSView.hpp"
#include "FakeGuestContext.hpp"
#include "HostFakes.hpp"
#include "atari/GemSession.hpp"
#include "c64/C64Session.hpp"
#include "ql/QLSession.hpp"
#include "windows95/W95Guest.hpp"

namespace {

struct Counts {
    int frames = 0;  // redraws that showed a pixel frame
    int changed = 0; // of them, redraws with damage
    int partial = 0; // of them, damage smaller than the frame
};

Counts watch(const std::function<void(FakeGuestContext&)>& run, long long untilMs) {
    FakeGuestContext ctx(11);
    ctx.ghost = true;
    ctx.settingsValue.soundEnabled = false;
    Trace trace;
    FakeTimers timers(trace);
    DOSFont font;
    DOSView view(ctx.screen(), font, timers);
    view.setBounds(432, 270); // a small view keeps the fresh scales cheap
    view.startRendering();
    ScaledPicture kept;
    Counts counts;
    for (long long ms = 0; ms < untilMs; ms += 33)
        ctx.at(ms, [&] {
            view.redraw();
            const auto frame = ctx.screen().snapshotPixelFrame();
            const DOSView::Picture picture = view.picture();
            const auto damage = view.takeDamage();
            if (!frame || !picture.image) return;
            const auto full = DOSView::makePixelImage(*frame);
            ASSERT_TRUE(full);
            ++counts.frames;
            counts.changed += !damage.empty();
            if (damage && damage.bounding().width * damage.bounding().height < full->width * full->height)
                ++counts.partial;
            ASSERT_EQ(picture.image->data, full->data) << "at " << ctx.nowMs() << " ms";
            kept.update(*picture.image, picture.rect.width, picture.rect.height, damage);
            if (counts.frames % 7 != 0) return;
            ScaledPicture fresh;
            fresh.update(*full, picture.rect.width, picture.rect.height, std::nullopt);
            ASSERT_EQ(kept.width(), fresh.width());
            ASSERT_EQ(kept.height(), fresh.height());
            ASSERT_TRUE(
                std::equal(kept.pixels(), kept.pixels() + kept.width() * kept.height(), fresh.pixels()))
                << "at " << ctx.nowMs() << " ms";
        });
    ctx.stopAt(untilMs);
    run(ctx);
    return counts;
}

struct Guest {
    const char* name;
    std::function<void(FakeGuestContext&)> run;
};

// Named in the test's name, not shown as bytes.
void PrintTo(const Guest& guest, std::ostream* out) {
    *out << guest.name;
}

// One test a guest, so that a parallel run takes them side by side.
class ViewFrames : public ::testing::TestWithParam<Guest> {};

TEST_P(ViewFrames, TheChangedBoxShowsWhatAFullConversionShows) {
    const Counts counts = watch(GetParam().run, 40'000);
    EXPECT_GT(counts.frames, 300);
    EXPECT_GT(counts.changed, 100);
    // Most changes of a ghost session convert less than the whole frame.
    EXPECT_GT(counts.partial, counts.changed / 2) << counts.changed;
}

INSTANTIATE_TEST_SUITE_P(
    Guests, ViewFrames,
    ::testing::Values(Guest{"GEM", [](FakeGuestContext& c) { gemRunSession(c, true, true); }},
                      Guest{"Windows95", [](FakeGuestContext& c) { runW95Guest(c, true); }},
                      Guest{"QL", [](FakeGuestContext& c) { qlRunSession(c, true); }},
                      Guest{"C64", [](FakeGuestContext& c) { C64Session(c, true).run(); }}),
    [](const ::testing::TestParamInfo<Guest>& info) { return std::string(info.param.name); });

} // namespace
