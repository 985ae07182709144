// SPDX-License-Identifier: GPL-2.0-or-later
// The monitor widget on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "CRTMonitorView.hpp"
#include "ScreenRenderer.hpp"
#include "TestDebugLog.hpp"

namespace {

const DOSFont& testFont() {
    static const DOSFont font;
    return font;
}

void savePicture(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("PELMORA_CRT_PICTURES")) w.grab().save(QString(dir) + "/" + name);
}

void savePicture(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("PELMORA_CRT_PICTURES")) image.save(QString(dir) + "/" + name);
}

// The share of the glow in a pixel of the case, from how much greener than red it is: the case's
// own colours are 4 to 5 levels greener.
double glowShare(QRgb px) {
    return ((qGreen(px) - qRed(px)) - 4.5) / (255 - 4.5);
}

double normalTail(double z) {
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

// A text frame of blanks with a solid block in each corner cell.
RGBAImage cornerBlocks(const DOSFont& font, std::uint8_t fill = 219) {
    DOSScreen screen;
    for (const auto& [col, row] : {std::pair{1, 1}, std::pair{80, 1}, std::pair{1, 25}, std::pair{80, 25}})
        screen.putChar(fill, col, row, 15, 0);
    screen.cursoroff();
    return *ScreenRenderer::renderTextFrame(screen, font, false);
}

// Runs the monitor's job without its timer until the pager waits at a prompt.
bool runToPrompt(CRTMonitorView& view) {
    for (int i = 0; i < 200000 && !view.demo().moreWaiting; ++i) {
        if (!view.demo().running()) return false;
        view.demo().wake();
    }
    return view.demo().moreWaiting;
}

std::string screenText(CRTMonitorView& view) {
    std::string text;
    auto s = view.screen().lock();
    for (const auto& row : s->cells)
        for (const auto& cell : row)
            text += static_cast<char>(cell.character);
    return text;
}

// A monitor with a text field and a button beside it in one window, the field holding the focus.
struct MonitorBesideAField {
    QWidget window;
    CRTMonitorView* monitor;
    QLineEdit* field;
    QPushButton* button;
    MonitorBesideAField() {
        auto* column = new QVBoxLayout(&window);
        monitor = new CRTMonitorView(460, true, testFont());
        monitor->setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit;
        button = new QPushButton(QStringLiteral("Elsewhere"));
        column->addWidget(monitor);
        column->addWidget(field);
        column->addWidget(button);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }
    // The pointer onto the tube, or away from it onto the field.
    void pointer(bool overTube) {
        if (overTube)
            QTest::mouseMove(monitor, monitor->screenRect().center().toPoint());
        else
            QTest::mouseMove(field, field->rect().center());
    }
};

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
    // The first prompt: "-- More --" after a screenful of the bundle's text (or, without it,
    // the closing prompt after its one line).
    // The demo's wake-ups come straight from here, not from its timer: no wall time.
    for (int wakes = 0; !view.demo().moreWaiting; ++wakes) {
        ASSERT_LT(wakes, 1'000'000) << "the pager never reached its prompt";
        view.demo().wake();
    }
    savePicture(view, "crt-history-more.png");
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

TEST(CRTMonitorView, PromptKeysComeOnlyThroughTheFocusOrThePointerOverTheTube) {
    MonitorBesideAField w;
    int pressed = 0;
    QObject::connect(w.button, &QPushButton::clicked, [&] { ++pressed; });
    w.monitor->showHistory();
    ASSERT_TRUE(runToPrompt(*w.monitor));

    QTest::keyClick(w.field, Qt::Key_Space);
    QTest::keyClick(w.field, Qt::Key_Return);
    EXPECT_FALSE(w.monitor->demo().moreGoOn) << "typed into another control";
    EXPECT_EQ(w.field->text(), " ");

    w.pointer(true);
    EXPECT_TRUE(w.monitor->takesPromptKeys());
    QTest::keyClick(w.field, Qt::Key_Space);
    EXPECT_EQ(w.field->text(), "  ") << "what is typed into a text field stays there";
    EXPECT_FALSE(w.monitor->demo().moreGoOn);
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Space);
    EXPECT_TRUE(w.monitor->demo().moreGoOn) << "the pointer over the tube";
    EXPECT_EQ(pressed, 0);

    w.monitor->demo().moreGoOn = false;
    w.pointer(false);
    EXPECT_FALSE(w.monitor->takesPromptKeys());
    QTest::keyClick(w.button, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(w.monitor->demo().moreGoOn);
    w.monitor->setFocus();
    QTest::keyClick(w.monitor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(w.monitor->demo().moreGoOn) << "the monitor has the focus";
}

TEST(CRTMonitorView, AHiddenMonitorRunsNoJobTakesNoKeysAndStartsOverWhenShown) {
    MonitorBesideAField w;
    w.monitor->showHistory();
    ASSERT_TRUE(runToPrompt(*w.monitor));
    ASSERT_NE(screenText(*w.monitor).find("TYPE HISTORY.TXT | MORE"), std::string::npos);
    w.pointer(true);

    w.monitor->hide();
    EXPECT_FALSE(w.monitor->demo().hasJob());
    EXPECT_FALSE(w.monitor->demo().moreWaiting);
    EXPECT_FALSE(w.monitor->takesPromptKeys());
    QTest::keyClick(w.field, Qt::Key_Space);
    EXPECT_EQ(w.field->text(), " ");

    w.monitor->show();
    EXPECT_TRUE(w.monitor->demo().running());
    EXPECT_EQ(screenText(*w.monitor).find("TYPE HISTORY.TXT"), std::string::npos)
        << "the demonstration from its beginning, not the pager";
}

TEST(CRTMonitorView, LabelsAreInTheBundledScreenFont) {
    // The bundle next to the test programs carries VT323-Regular.ttf.
    const QFont& font = CRTMonitorView::labelFont();
    EXPECT_EQ(font.family(), "VT323");
    EXPECT_NEAR(QFontInfo(font).pixelSize(), 19.72, 0.5);
    EXPECT_EQ(QFontInfo(font).family(), "VT323") << "the font drawn with, not a stand-in";
    EXPECT_EQ(&CRTPowerButton::font(), &font) << "one font for the chin label and POWER";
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

TEST(CRTGlassView, SwitchOnBeamGlowsSoftlyAroundTheLineAndNowhereElse) {
    CRTGlassView glass(nullptr);
    glass.resize(410, 308);
    // 20 ms in: a line about a quarter of the tube wide, under 2 pt high, glowing 4 pt.
    const CRTTubeLook look = crtLook(CRTEffect::on, true, 0.02);
    const QImage f = glass.frame(look);
    savePicture(f, "crt-switch-on-beam.png");
    // Measured against the dark glass, whose glare lightens the middle a little.
    const QImage dark = glass.frame(crtLook(CRTEffect::none, false, 0));
    const double scale = f.devicePixelRatio();
    const auto green = [&](double x, double y) {
        const QPoint p(static_cast<int>(x * scale), static_cast<int>(y * scale));
        return qGreen(f.pixel(p)) - qGreen(dark.pixel(p));
    };
    const double cx = 205, cy = 154, half = 308 * look.scaleY / 2, halfWidth = 410 * look.scaleX / 2;
    EXPECT_GT(green(cx, cy), 200);
    // Above the line the glow fades smoothly over a few points.
    const int g1 = green(cx, cy - half - 1), g2 = green(cx, cy - half - 2), g3 = green(cx, cy - half - 3);
    EXPECT_GT(g1, 40);
    EXPECT_GT(g1, g2);
    EXPECT_GT(g2, g3);
    EXPECT_LE(green(cx, cy - half - 7), 2);
    // Past the line's ends the tube stays dark: no band across its width.
    EXPECT_LE(green(cx + halfWidth + 8, cy), 2);
    EXPECT_LE(green(20, cy), 2);
    EXPECT_LE(green(cx - halfWidth - 8, cy), 2);
}

namespace {
// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// The looks of both effects from start to end, and both looks at rest.
std::vector<CRTTubeLook> effectLooks() {
    std::vector<CRTTubeLook> looks;
    for (const double t : {0.0, 0.02, 0.2, 0.3, 0.4, 0.5, 0.6, 0.74})
        looks.push_back(crtLook(CRTEffect::on, true, t));
    for (const double t : {0.1, 0.3, 0.5, 0.6, 1.2})
        looks.push_back(crtLook(CRTEffect::off, false, t));
    looks.push_back(crtLook(CRTEffect::none, true, 0));
    looks.push_back(crtLook(CRTEffect::none, false, 0));
    return looks;
}
} // namespace

TEST(CRTGlassView, EffectFramesDrawnInBandsOrWorkedOutRowByRowLookAsOneDrawing) {
    CRTGlassView glass(nullptr);
    glass.resize(410, 308);
    glass.setScreenImage(cornerBlocks(testFont()));
    for (const CRTTubeLook& look : effectLooks()) {
        const QImage whole = glass.frame(look, 1 << 20, true);
        // Bands of rows: the painter's own pixels, exactly.
        EXPECT_TRUE(glass.frame(look, CRTGlassView::kBandRows, true) == whole) << look.scaleY;
        // Rows copied from the dark tube or worked out from the picture: within rounding.
        EXPECT_LE(largestDifference(glass.frame(look), whole), 3) << look.scaleY << " " << look.flash;
    }
}

TEST(CRTGlassView, TheSwitchOnEndsOnlyWhereItsFrameIsTheRestingPicture) {
    CRTGlassView glass(nullptr);
    glass.resize(410, 308);
    glass.setScreenImage(cornerBlocks(testFont()));
    const CRTTubeLook rest = crtLook(CRTEffect::none, true, 0);
    const QImage resting = glass.frame(rest, 1 << 20, true);
    double end = 1;
    for (int ms = 0; ms <= 750; ms += 5) {
        const CRTTubeLook look = crtLook(CRTEffect::on, true, ms / 1000.0);
        if (!glass.drawsTheRest(look)) {
            EXPECT_LT(ms / 1000.0, end) << "the rest came and went at " << ms;
            continue;
        }
        end = std::min(end, ms / 1000.0);
        EXPECT_TRUE(glass.frame(look) == glass.frame(rest)) << ms;
        EXPECT_LE(largestDifference(glass.frame(look, 1 << 20, true), resting), 3) << ms;
    }
    // The last frames of the fading flash, not its middle.
    EXPECT_GT(end, 0.6);
    EXPECT_LT(end, 0.75);
}

TEST(CRTMonitorView, TheTubeLaysItsCornersOverTheCaseItself) {
    CRTMonitorView view(460, true, testFont());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.renderFrame();
    // The tube paints every pixel of its own, so its frames draw nothing of the case again...
    EXPECT_TRUE(view.glass()->testAttribute(Qt::WA_OpaquePaintEvent));
    // ...and looks as it would over the case: the case at its cut corners, the glass inside.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage caseImage =
        CRTMonitorView::caseImage(QSizeF(view.size()), 1).convertToFormat(QImage::Format_ARGB32);
    const QRect tube = view.glass()->geometry();
    const QImage glass = view.glass()->frame(crtLook(CRTEffect::none, true, 0));
    QImage expected = caseImage.copy(tube);
    {
        QPainter p(&expected);
        p.drawImage(0, 0, glass);
    }
    EXPECT_LE(largestDifference(shown.copy(tube), expected.convertToFormat(QImage::Format_ARGB32)), 3);
    EXPECT_EQ(shown.pixel(tube.topLeft()), caseImage.pixel(tube.topLeft()));
}

TEST(CRTMonitorView, BezelGlowIsTheBezelsBlurredShadowAt14Percent) {
    const QImage image = CRTMonitorView::caseImage(QSizeF(460, 388.7), 1);
    savePicture(image, "crt-case.png");
    // Left of the bezel at mid height: an alpha of 0.14 blurred by 28 (deviation 14) over a
    // straight edge, so 0.07 at the edge, falling off smoothly.
    const double edge = 25 - 3, y = 25 + 307.5 / 2;
    double previous = 1;
    for (int d = 0; d <= 18; ++d) {
        const double x = edge - d - 0.5;
        const double share = glowShare(image.pixel(static_cast<int>(x), static_cast<int>(y)));
        const double expected = 0.14 * normalTail((d + 0.5) / 14.0);
        EXPECT_NEAR(share, expected, 0.012) << d;
        // No steps: each pixel outward is no stronger than the one inside it.
        EXPECT_LE(share, previous + 0.005) << d;
        previous = share;
    }
}

TEST(CRTGlassView, CornerCellsOfTheTextLieInsideTheRoundedTube) {
    CRTGlassView glass(nullptr);
    glass.resize(410, 308);
    glass.setScreenImage(cornerBlocks(testFont()));
    const QImage f = glass.frame(crtLook(CRTEffect::none, true, 0));
    savePicture(f, "crt-corner-cells.png");
    const double scale = f.devicePixelRatio();
    const QRectF text = CRTGlassView::pictureRect(QSizeF(410, 308));
    const double cw = text.width() / 80, ch = text.height() / 25;
    for (const auto& [col, row] : {std::pair{0, 0}, std::pair{79, 0}, std::pair{0, 24}, std::pair{79, 24}}) {
        const QRectF cell(text.x() + col * cw, text.y() + row * ch, cw, ch);
        // Every corner of the cell is inside the outline, and the block shows bright.
        for (const QPointF& p :
             {cell.topLeft(), cell.topRight() - QPointF(0.01, 0), cell.bottomLeft() - QPointF(0, 0.01),
              cell.bottomRight() - QPointF(0.01, 0.01)})
            EXPECT_EQ(qAlpha(f.pixel(static_cast<int>(p.x() * scale), static_cast<int>(p.y() * scale))), 255)
                << col << "," << row;
        const QPointF mid = cell.center();
        EXPECT_GT(qGreen(f.pixel(static_cast<int>(mid.x() * scale), static_cast<int>(mid.y() * scale))), 80)
            << col << "," << row;
    }
    // The outline itself is unchanged: the tube's very corner is still cut.
    EXPECT_EQ(qAlpha(f.pixel(0, 0)), 0);
}

TEST(CRTGlassView, RedrawingOnlyTheChangedBoxGivesTheWholeFrame) {
    CRTGlassView partial(nullptr), whole(nullptr);
    partial.resize(410, 308);
    whole.resize(410, 308);
    DOSScreen screen;
    screen.cursoroff();
    screen.writeln("first frame");
    partial.setScreenImage(*ScreenRenderer::renderTextFrame(screen, testFont(), false));
    screen.gotoxy(1, 12);
    screen.write("row twelve changed");
    const RGBAImage second = *ScreenRenderer::renderTextFrame(screen, testFont(), false);
    partial.setScreenImage(second, QRect(0, 11 * 16, 18 * 8, 16));
    whole.setScreenImage(second);
    const CRTTubeLook rest = crtLook(CRTEffect::none, true, 0);
    EXPECT_TRUE(partial.frame(rest) == whole.frame(rest));
    EXPECT_TRUE(partial.grab().toImage() == whole.grab().toImage());
}

TEST(CRTGlassView, BlackAroundTheTextIsWorkedOutAsAnyNearlyBlackColourWouldBe) {
    // Text at the start, middle and end of some rows, blank rows between; the same frame with
    // every black pixel a level of red above black goes the long way through the scaling, and
    // differs by that level, grown by the rounding and the gain.
    const auto nearlyBlack = [](RGBAImage image) {
        for (std::size_t i = 0; i + 3 < image.data.size(); i += 4)
            if ((image.data[i] | image.data[i + 1] | image.data[i + 2]) == 0) image.data[i] = 1;
        return image;
    };
    CRTGlassView black(nullptr), nearly(nullptr);
    black.resize(410, 308);
    nearly.resize(410, 308);
    DOSScreen screen;
    screen.cursoroff();
    enum class Shown { not_yet, whole, cells };
    struct Write {
        int col, row;
        std::string_view text;
        Shown shown; // the frame given whole, only the written cells, or not yet
    };
    // The text shown whole, then a changed box that reaches from black into text, and one that
    // blanks text again.
    for (const Write& w : {Write{1, 2, "#PELMORA", Shown::not_yet}, Write{37, 2, "#PELMORA", Shown::not_yet},
                           Write{75, 9, "#PELMORA", Shown::not_yet}, Write{20, 14, "#PELMORA", Shown::whole},
                           Write{30, 2, "ab", Shown::cells}, Write{37, 2, "        ", Shown::cells}}) {
        screen.gotoxy(w.col, w.row);
        screen.write(w.text);
        if (w.shown == Shown::not_yet) continue;
        const RGBAImage frame = *ScreenRenderer::renderTextFrame(screen, testFont(), false);
        const QRect cells((w.col - 1) * 8, (w.row - 1) * 16, static_cast<int>(w.text.size()) * 8, 16);
        const QRect box = w.shown == Shown::whole ? QRect() : cells;
        black.setScreenImage(frame, box);
        nearly.setScreenImage(nearlyBlack(frame), box);
        const CRTTubeLook rest = crtLook(CRTEffect::none, true, 0);
        EXPECT_LE(largestDifference(black.frame(rest), nearly.frame(rest)), 2) << w.col << "," << w.row;
    }
    // And under the switch-on's flash, where black shows the flash alone.
    const CRTTubeLook flash = crtLook(CRTEffect::on, true, 0.5);
    EXPECT_LE(largestDifference(black.frame(flash), nearly.frame(flash)), 2);
}

TEST(CRTPowerButton, IsAnAccessibleButtonWithItsValueAndPress) {
    CRTMonitorView view(460, false, testFont());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(view.powerButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Monitor power"));
    EXPECT_EQ(button->text(QAccessible::Value), QStringLiteral("off"));
    QAccessibleActionInterface* actions = button->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(view.isPoweredOn());
    EXPECT_EQ(button->text(QAccessible::Value), QStringLiteral("on"));
    // With the panel's callback the press runs only that.
    int calls = 0;
    view.onPowerButton = [&] { ++calls; };
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(view.isPoweredOn());
    // A button without an action takes the press and does nothing.
    CRTPowerButton lone(nullptr);
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&lone);
    ASSERT_TRUE(plain && plain->actionInterface());
    plain->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(plain->text(QAccessible::Value), QStringLiteral("on"));
}

int main(int argc, char** argv) {
    // Test discovery runs without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    useTestDebugLog();
    // The desktop's own reduced-motion setting stays out of these tests; the portal tests bring
    // a bus of their own.
    if (qEnvironmentVariableIsEmpty("PELMORA_FAKE_PORTAL"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelmora-test-bus");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
