// The monitor widget on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "CRTMonitorView.hpp"

namespace {

const DOSFont& testFont() {
    static const DOSFont font;
    return font;
}

void savePicture(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("PELMORA_CRT_PICTURES")) w.grab().save(QString(dir) + "/" + name);
}

} // namespace

TEST(CRTMonitorView, SizeRuleAndLayoutAt460) {
    CRTMonitorView view(460, false, testFont());
    EXPECT_DOUBLE_EQ(CRTMonitorView::heightFor(460), 388.7);
    EXPECT_EQ(view.width(), 460);
    EXPECT_EQ(view.screenRect(), QRectF(25, 25, 410, 307.5));
    const double bw = CRTPowerButton::buttonWidth();
    EXPECT_DOUBLE_EQ(bw, std::ceil(CRTPowerButton::titleWidth()) + 38);
    const QRect button = view.powerButton()->geometry();
    EXPECT_NEAR(button.right() + 1, 430.2, 1.0);
    EXPECT_NEAR(button.top(), 342.1, 1.0);
    EXPECT_FALSE(view.glass()->lit());
    EXPECT_FALSE(view.powerButton()->isOn);
    EXPECT_FALSE(view.demo().hasJob());
}

TEST(CRTMonitorView, PowerOnStartsDemoAndRenderingPowerOffStopsBoth) {
    CRTMonitorView view(460, false, testFont());
    view.show();
    EXPECT_FALSE(view.rendering());
    view.powerOn(true);
    EXPECT_TRUE(view.isPoweredOn());
    EXPECT_TRUE(view.powerButton()->isOn);
    EXPECT_EQ(view.glass()->effect(), CRTEffect::on);
    EXPECT_TRUE(view.demo().running());
    EXPECT_TRUE(view.rendering());
    QTest::qWait(400);
    savePicture(view, "crt-powering-on.png");
    QTest::qWait(1200);
    savePicture(view, "crt-on.png");
    view.powerOff(true);
    EXPECT_FALSE(view.demo().hasJob());
    EXPECT_FALSE(view.rendering());
    EXPECT_EQ(view.glass()->effect(), CRTEffect::off);
    QTest::qWait(550);
    savePicture(view, "crt-off-dot.png");
}

TEST(CRTMonitorView, StartsOnShowsDemoOnceShownWithoutAnimation) {
    CRTMonitorView view(460, true, testFont());
    EXPECT_FALSE(view.demo().hasJob());
    view.show();
    EXPECT_TRUE(view.demo().running());
    EXPECT_EQ(view.glass()->effect(), CRTEffect::none);
    EXPECT_TRUE(view.glass()->lit());
    view.hide();
    EXPECT_FALSE(view.rendering());
}

TEST(CRTMonitorView, PowerButtonRunsCallbackOrToggles) {
    CRTMonitorView view(460, true, testFont());
    view.show();
    CRTPowerButton* button = view.powerButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_FALSE(view.isPoweredOn());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(view.isPoweredOn());

    int calls = 0;
    view.onPowerButton = [&] { ++calls; };
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(view.isPoweredOn());
}

TEST(CRTMonitorView, HistoryPromptGoesOnWithAClickOnTheTubeOrSpaceNotTheCase) {
    CRTMonitorView view(460, false, testFont());
    view.show();
    view.showHistory();
    EXPECT_TRUE(view.isPoweredOn());
    // The text without its bundle resource is one line, so the closing prompt comes soon.
    QTRY_VERIFY_WITH_TIMEOUT(view.demo().moreWaiting, 10000);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 370));
    EXPECT_FALSE(view.demo().moreGoOn);
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_FALSE(view.demo().moreGoOn);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(view.demo().moreGoOn);
    view.demo().moreGoOn = false;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(view.demo().moreGoOn);
}

TEST(CRTPowerButton, ReleaseOutsideDoesNothing) {
    CRTPowerButton button(nullptr);
    int calls = 0;
    button.action = [&] { ++calls; };
    button.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_TRUE(button.isPressed);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(button.isPressed);
    EXPECT_EQ(calls, 0);
}

TEST(CRTGlassView, OverlayPixelSizeFollowsScaleAndEmptySizeGivesNone) {
    const QImage overlay = CRTGlassView::makeOverlay(QSizeF(410, 307.5), 2);
    EXPECT_EQ(overlay.size(), QSize(820, 615));
    // A scanline darkens, the line below it does not.
    EXPECT_GT(qAlpha(overlay.pixel(410, 300)), qAlpha(overlay.pixel(410, 303)));
    EXPECT_TRUE(CRTGlassView::makeOverlay(QSizeF(0, 100), 2).isNull());
}

TEST(CRTGlassView, DoubledPictureIsNearestNeighbourAndBrighter) {
    RGBAImage image(2, 1);
    const std::uint8_t px[8] = {100, 0, 250, 255, 0, 50, 0, 255};
    std::copy(px, px + 8, image.data.begin());
    const QImage out = CRTGlassView::doubled(image);
    ASSERT_EQ(out.size(), QSize(4, 2));
    EXPECT_EQ(out.pixel(0, 0), qRgb(108, 0, 255));
    EXPECT_EQ(out.pixel(1, 1), qRgb(108, 0, 255));
    EXPECT_EQ(out.pixel(2, 0), qRgb(0, 54, 0));
    EXPECT_TRUE(CRTGlassView::doubled(RGBAImage()).isNull());
}

int main(int argc, char** argv) {
    // Test discovery runs without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
