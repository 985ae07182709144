// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>

#include "DOSFont.hpp"
#include "QtWelcomePanel.hpp"

namespace {

// Measures the welcome panel's caption, and builds and places the panel under a made-up status
// item to inspect its window. PlacedPanel runs the steps in the order they need: build() gives the
// sizes, Welcome::layout() turns them into positions, place() puts up the window. Its flag says
// whether the desktop is composited, which decides between a window cut to shape by a mask and an
// unmasked one with a soft shadow. Its panels get a pointer to this one static font, which
// outlives them.
const DOSFont& shownFont() {
    static const DOSFont font;
    return font;
}

// A panel with the monitor, placed under a status item at the top right.
struct PlacedPanel {
    explicit PlacedPanel(bool translucent)
        : panel([] { return std::optional<QRect>(QRect(1500, 0, 40, 24)); },
                [translucent] { return translucent; }, [] { return &shownFont(); }) {
        const auto [monitor, caption] = panel.build(
            460, Welcome::kTitle, Welcome::kSubtitle, [] {}, [] {});
        layout = Welcome::layout(*panel.statusButtonFrame(), panel.visibleFrame(), monitor, caption,
                                 Welcome::Edge::top);
        captionSize = caption;
        panel.place(layout);
    }
    QtWelcomePanel panel;
    WelcomeLayout layout;
    PanelSize captionSize;
};

TEST(QtWelcomePanel, CaptionBoxFitsItsTwoLines) {
    QFont title = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    QFont subtitle = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    subtitle.setPixelSize(13);
    const QFontMetricsF t(title), s(subtitle);
    // Each measure is rounded up on its own before it is combined: heights of 17.2 and 15.1 count
    // as 18 + 16 = 34, where rounding their sum would give 33.
    const double w = std::max(std::ceil(t.horizontalAdvance(QString::fromLatin1(Welcome::kTitle))),
                              std::ceil(s.horizontalAdvance(QString::fromLatin1(Welcome::kSubtitle))));
    const PanelSize box = QtWelcomePanel::captionSize(Welcome::kTitle, Welcome::kSubtitle);
    EXPECT_DOUBLE_EQ(box.width, w + 44);
    EXPECT_DOUBLE_EQ(box.height, std::ceil(t.height()) + std::ceil(s.height()) + 27);
}

TEST(QtWelcomePanel, BuildsPlacesAndClosesTheWindow) {
    QtWelcomePanel panel([] { return std::optional<QRect>(QRect(1500, 0, 40, 24)); }, [] { return false; });
    int clicks = 0;
    const auto [monitor, caption] = panel.build(
        460, Welcome::kTitle, Welcome::kSubtitle, [&] { ++clicks; }, [] {});
    EXPECT_DOUBLE_EQ(monitor.height, 388.7);
    const WelcomeLayout layout = Welcome::layout(*panel.statusButtonFrame(), panel.visibleFrame(), monitor,
                                                 caption, Welcome::Edge::top);
    panel.place(layout);
    QWidget* window = panel.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The status item ends at y 24, so a top of 28 puts the window 4 points below it.
    EXPECT_EQ(window->geometry(), QRect(static_cast<int>(std::lround(layout.frame.x)), 28, 600,
                                        static_cast<int>(std::lround(layout.frame.height))));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Without a compositor the window keeps to the monitor and the caption.
    EXPECT_FALSE(window->mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(window->mask().contains(QPoint(300, 100)));
    panel.close();
    EXPECT_FALSE(panel.window());
}

TEST(QtWelcomePanel, WithoutACompositorTheMaskFollowsTheRoundedRimAndCaption) {
    PlacedPanel placed(false);
    const QRegion mask = placed.panel.window()->mask();
    // These positions count from the window's corner, as the mask's points do. The point 2 in and
    // 2 down from the rim's corner is about 30 from the centre of its 23.4 arc, so it lies
    // outside; for the caption, 1 in and 1 down is about 15.6 from the centre of a 12 arc.
    const double mx = placed.layout.monitor.x, cx = placed.layout.caption.x, cy = placed.layout.caption.y;
    // The rim's corners (radius 23.4) and the caption's (radius 12) are cut, their edges kept.
    EXPECT_FALSE(mask.contains(QPoint(static_cast<int>(mx) + 2, 2)));
    // Half of the 460 width here and about half of the 388.7 height next: both points sit on
    // straight stretches of the rim, far from the corners.
    EXPECT_TRUE(mask.contains(QPoint(static_cast<int>(mx) + 230, 1)));
    EXPECT_TRUE(mask.contains(QPoint(static_cast<int>(mx) + 1, 190)));
    EXPECT_FALSE(mask.contains(QPoint(static_cast<int>(cx) + 1, static_cast<int>(cy) + 1)));
    EXPECT_TRUE(
        mask.contains(QPoint(static_cast<int>(cx + placed.captionSize.width / 2), static_cast<int>(cy) + 1)));
    // Between the monitor and the caption, and beside them, the desktop shows.
    EXPECT_FALSE(mask.contains(QPoint(static_cast<int>(mx) + 230, static_cast<int>(cy) - 4)));
    EXPECT_FALSE(mask.contains(QPoint(10, 100)));
}

TEST(QtWelcomePanel, OnACompositedDesktopTheMonitorCastsASoftShadow) {
    PlacedPanel placed(true);
    QWidget* window = placed.panel.window();
    // mask() is empty when no shape is set; a shape cut to the case would clip the shadow around
    // it.
    EXPECT_TRUE(window->mask().isEmpty());
    const QImage picture = window->grab().toImage();
    const double mx = placed.layout.monitor.x;
    // Takes points and reads device pixels: at a ratio of 2, the point (10, 200) is read at (20,
    // 400) of the grabbed image.
    const auto alpha = [&](double x, double y) {
        return qAlpha(picture.pixel(static_cast<int>(x * picture.devicePixelRatio()),
                                    static_cast<int>(y * picture.devicePixelRatio())));
    };
    // Just under the case, inside the shadow's 24-point drop, it is dark; it fades sideways
    // and is gone well away from the monitor.
    const double under = 388.7 + 4;
    EXPECT_GT(alpha(mx + 230, under), 90);
    EXPECT_GT(alpha(mx - 10, 200), 20);
    EXPECT_LT(alpha(mx - 10, 200), alpha(mx + 230, under));
    EXPECT_LT(alpha(mx - 65, 200), 10);
}

} // namespace
