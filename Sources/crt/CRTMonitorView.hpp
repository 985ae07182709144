#pragma once
// The drawn CRT monitor: a dark case with a glowing bezel around a 4:3 tube, the chin label and a
// POWER button. Behind the glass its own DOSScreen plays the scripted demonstration.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include "CRTDemo.hpp"
#include "CRTTubeEffect.hpp"
#include "DOSFont.hpp"
#include "DOSScreen.hpp"
#include "RGBAImage.hpp"

namespace CRTArt {
QColor caseTop();
QColor caseBottom();
QColor caseRing();
QColor tubeRing();
QColor tubeGlow();
QColor chinText();
QColor buttonTop();
QColor buttonBottom();
QColor buttonBorder();
QColor buttonEdge();
QColor buttonText();
QColor buttonTextHover();
QColor ledOn();
QColor ledOff();
QColor flash();
QColor dot();
QColor beamGlow();
} // namespace CRTArt

// The tube: the rendered screen through scanlines, glare, vignette and inner shadow, and the
// switch-on and switch-off effects. At rest it shows one image made at its own pixel size, of
// which a new frame of the screen redraws only the rows that changed.
class CRTGlassView final : public QWidget {
  public:
    explicit CRTGlassView(QWidget* parent);
    ~CRTGlassView() override;

    void showOff();
    void animateOn(bool animated);
    void animateOff(bool animated);
    // A frame of the text screen (25 rows of 16 pixels) of which rows firstRow to lastRow
    // (0-based) changed; answers the tube's picture at its pixel size, each channel 8 % brighter.
    const QImage& setScreenImage(const std::optional<RGBAImage>& image, int firstRow = 0, int lastRow = 24);
    // A frame at twice its size, nearest neighbour, each channel 8 % brighter; null when empty.
    static QImage doubled(const RGBAImage& image);
    // The glass overlay for a tube of `size` points at a backing `scale`; null for an empty size.
    static QImage makeOverlay(QSizeF size, double scale);
    // Where the text goes in a tube of `size`: inset, so that the rounded corners cut no glyph.
    static QRectF pictureRect(QSizeF size);
    // The tube as it looks with `look`, at its pixel size.
    QImage frame(const CRTTubeLook& look);

    CRTEffect effect() const { return effect_; }
    bool lit() const { return on_; }
    CRTTubeLook look() const;
    const QImage& overlay() const { return overlay_; }
    int overlayBuilds() const { return overlayBuilds_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    struct Taps;
    static std::vector<Taps> makeTaps(int sourceCount, int targetCount, double start, double length);
    void startEffect(CRTEffect effect);
    void ensureStatic();
    void scaleRows(int y0, int y1);
    void composeRows(int y0, int y1);
    void paintGlow(QPainter& p, const QRectF& beam, double radius, double alpha);
    double scale() const;

    bool on_ = true;
    CRTEffect effect_ = CRTEffect::none;
    QElapsedTimer effectClock_;
    QTimer effectTimer_;
    RGBAImage source_;
    int sourceWidth_ = 640, sourceHeight_ = 400;
    std::vector<Taps> columnTaps_, rowTaps_;
    QImage picture_;  // the screen at the tube's pixels, black around the text
    QImage coverage_; // the tube's outline
    QImage coverageMask_;
    QImage composed_;    // picture, glass and outline: the tube at rest, switched on
    QImage offComposed_; // the glass over the dark tube
    QImage scratch_;
    QImage overlay_;
    QSizeF overlaySize_, staticSize_;
    double overlayScale_ = 0, staticScale_ = 0;
    int overlayBuilds_ = 0;
};

class CRTPowerButton final : public QWidget {
  public:
    explicit CRTPowerButton(QWidget* parent);

    std::function<void()> action;
    bool isOn = true;
    bool isPressed = false;
    bool isHovering = false;

    static const QFont& font();
    // The word POWER's width at the font's letter spacing.
    static double titleWidth();
    static double buttonWidth();
    QSize sizeHint() const override;
    // Sets the LED and tells assistive technology the new value.
    void setLit(bool on);
    // A press through accessibility: runs `action` when there is one.
    void accessiblePress();

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
};

// The monitor's drop shadow: drawn by whatever hosts the monitor, `offset` from the monitor's
// top left.
struct CRTShadowImage {
    QImage image;
    QPointF offset;
};

class QShortcut;

class CRTMonitorView final : public QWidget {
  public:
    CRTMonitorView(double width, bool startsOn, const DOSFont& font, QWidget* parent = nullptr);
    ~CRTMonitorView() override;

    std::function<void()> onPowerButton;
    bool isPoweredOn() const { return poweredOn_; }
    void powerOn(bool animated);
    void powerOff(bool animated);
    // Pages the history text on the monitor, then goes on with the demonstration.
    void showHistory();

    static double heightFor(double width) { return (width - 50) * 3.0 / 4.0 + 81.2; }
    static const QFont& labelFont();
    // The desktop's reduced-motion setting (the settings portal's, kept up to date).
    static bool reduceMotion();

    // The drop shadow the case casts: black at this opacity, blurred by this radius, this far down.
    static constexpr double kShadowOpacity = 0.7, kShadowBlur = 60, kShadowOffset = 24;
    static CRTShadowImage dropShadow(QSizeF size, double scale);
    // The case, bezel with its glow and chin label of a monitor `size` points wide, at `scale`.
    static QImage caseImage(QSizeF size, double scale);

    QRectF caseRect() const;
    QRectF screenRect() const;
    DOSScreen& screen() { return screen_; }
    CRTGlassView* glass() const { return glass_; }
    CRTPowerButton* powerButton() const { return button_; }
    CRTDemo& demo() { return *demo_; }
    // Whether the tube follows the screen: each change is drawn within 1/30 s, and the cursor
    // blinks while one shows. Nothing runs while the screen stays as it is.
    bool rendering() const { return following_; }
    // Whether the picture is on show: switched on, in a visible window, not wholly covered.
    bool showing() const;
    // Draws the screen into the tube once.
    void renderFrame();
    // Whether Space, Return and Enter typed anywhere in the window now go on at a pager prompt:
    // only while the prompt waits and the pointer is over the tube.
    bool takesPromptKeys() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateRendering();
    void layoutChildren();
    void updatePromptKeys();
    void goOnAtPrompt();

    bool poweredOn_;
    DOSScreen screen_;
    const DOSFont& font_;
    CRTGlassView* glass_;
    CRTPowerButton* button_;
    bool following_ = false;
    // A change came while the picture could not be seen: drawn when it can again.
    bool stale_ = false;
    QTimer renderTimer_; // one redraw after a change
    QTimer blinkTimer_;  // the cursor's next half-second mark
    QTimer wakeTimer_;
    void armBlink(const DOSTextSnapshot& text);
    std::unique_ptr<CRTDemo> demo_;
    std::vector<QShortcut*> promptKeys_;
    bool pointerOverTube_ = false;
    QImage caseImage_;
    // The picture of the screen as shown, and what it shows: unchanged rows are not drawn again.
    std::optional<RGBAImage> textImage_;
    std::optional<DOSTextSnapshot> shownText_;
    bool shownCursorOn_ = false;
};
