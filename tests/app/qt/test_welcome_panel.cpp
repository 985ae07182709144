#include <gtest/gtest.h>

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>

#include "QtWelcomePanel.hpp"

namespace {

TEST(QtWelcomePanel, CaptionBoxFitsItsTwoLines) {
    QFont title = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    QFont subtitle = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    subtitle.setPixelSize(13);
    const QFontMetricsF t(title), s(subtitle);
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
    const WelcomeLayout layout =
        Welcome::layout(*panel.statusButtonFrame(), panel.visibleFrame(), monitor, caption, false);
    panel.place(layout);
    QWidget* window = panel.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(static_cast<int>(std::lround(layout.frame.x)), 28, 600,
                                        static_cast<int>(std::lround(layout.frame.height))));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Without a compositor the window keeps to the monitor and the caption.
    EXPECT_FALSE(window->mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(window->mask().contains(QPoint(300, 100)));
    panel.close();
    EXPECT_FALSE(panel.window());
}

} // namespace
