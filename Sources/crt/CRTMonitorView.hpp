#pragma once
// The drawn CRT monitor: a dark case with a glowing bezel around a 4:3 tube, the chin label and a
// POWER button. Behind the glass its own DOSScreen plays the scripted demonstration.
#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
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
// switch-on and switch-off effects.
class CRTGlassView final : public QWidget {
  public:
    explicit CRTGlassView(QWidget* parent);

    void showOff();
    void animateOn(bool animated);
    void animateOff(bool animated);
    // The picture of a frame: twice the size, nearest neighbour, each channel 8 % brighter.
    const QImage& setScreenImage(const std::optional<RGBAImage>& image);
    // The glass overlay for a tube of `size` points at a backing `scale`; null for an empty size.
    static QImage makeOverlay(QSizeF size, double scale);

    CRTEffect effect() const { return effect_; }
    bool lit() const { return on_; }
    CRTTubeLook look() const;
    const QImage& overlay() const { return overlay_; }
    int overlayBuilds() const { return overlayBuilds_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void startEffect(CRTEffect effect);
    void ensureOverlay();

    bool on_ = true;
    CRTEffect effect_ = CRTEffect::none;
    QElapsedTimer effectClock_;
    QTimer effectTimer_;
    QImage picture_;
    QImage overlay_;
    QSizeF overlaySize_;
    double overlayScale_ = 0;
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

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
};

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
    // Linux desktops offer no reduce-motion setting to read.
    static bool reduceMotion() { return false; }

    QRectF caseRect() const;
    QRectF screenRect() const;
    DOSScreen& screen() { return screen_; }
    CRTGlassView* glass() const { return glass_; }
    CRTPowerButton* powerButton() const { return button_; }
    CRTDemo& demo() { return *demo_; }
    bool rendering() const { return renderTimer_.isActive(); }
    // Whether the picture is on show: switched on, in a visible window, not wholly covered.
    bool showing() const;
    // Draws the screen into the tube once.
    void renderFrame();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateRendering();
    void layoutChildren();

    bool poweredOn_;
    DOSScreen screen_;
    const DOSFont& font_;
    CRTGlassView* glass_;
    CRTPowerButton* button_;
    QTimer renderTimer_;
    QTimer wakeTimer_;
    std::unique_ptr<CRTDemo> demo_;
    bool keysWatched_ = false;
    // What the tube shows now: an unchanged screen is not drawn again.
    std::optional<DOSTextSnapshot> shownText_;
    bool shownCursorOn_ = false;
};
