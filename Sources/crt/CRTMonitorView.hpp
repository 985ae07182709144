// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The drawn CRT monitor: a dark case with a glowing bezel around a 4:3 tube, the chin label and a
// POWER button. Behind the glass its own DOSScreen plays the scripted demonstration.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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
// which a new frame of the screen redraws only the rows that changed; an effect frame redraws
// only the rows its beam, glow and dot reach now or reached in the frame before.
class WaylandWindowPixels;
class X11WindowPixels;

class CRTGlassView final : public QWidget {
  public:
    // Qt's raster engine hands a fill or blend over more than about 96 rows to its thread pool,
    // waking several threads for each; drawn in bands of at most this many rows it stays here.
    static constexpr int kBandRows = 64;

    explicit CRTGlassView(QWidget* parent);
    ~CRTGlassView() override;

    // Makes the images the tube draws from for its present size and scale, as the first frame
    // would.
    void prepare();
    void showOff();
    void animateOn(bool animated);
    void animateOff(bool animated);
    // A frame of the text screen of which the pixels in `changed` are new (all of them when it
    // is empty); answers the tube's picture at its pixel size, each channel 8 % brighter.
    const QImage& setScreenImage(const RGBAImage& image, QRect changed = {});
    // No picture: the tube shows black.
    void clearScreenImage();
    // What shows around the tube's rounded corners (the case under it), at the tube's pixel size
    // and scale. With one the tube paints every pixel of its own, so nothing under it is drawn
    // again for its frames.
    void setBackdrop(const QImage& backdrop);
    // A frame at twice its size, nearest neighbour, each channel 8 % brighter; null when empty.
    static QImage doubled(const RGBAImage& image);
    // The glass overlay for a tube of `size` points at a backing `scale`; null for an empty size.
    static QImage makeOverlay(QSizeF size, double scale);
    // Where the text goes in a tube of `size`: inset, so that the rounded corners cut no glyph.
    static QRectF pictureRect(QSizeF size);
    // The tube as it looks with `look`, at its pixel size, cut to its outline; drawn in bands of
    // `bandRows` rows. Rows the beam fills are worked out from the picture, and rows it leaves
    // dark copied, unless `drawEveryRow`: then the painter draws them all, as they must look.
    QImage frame(const CRTTubeLook& look, int bandRows = kBandRows, bool drawEveryRow = false);

    // Whether `look` draws just what the tube shows at rest, switched on: the switch-on ends
    // there, its flash and overshoot faded below a level and a row.
    bool drawsTheRest(const CRTTubeLook& look);

    // Called at each frame of an effect and once as it ends, before the frame is drawn: the
    // picture may be brought up to date then, in the same wakeup.
    std::function<void()> onEffectFrame;

    CRTEffect effect() const { return effect_; }
    bool lit() const { return on_; }
    CRTTubeLook look() const;
    const QImage& overlay() const { return overlay_; }
    int overlayBuilds() const { return overlayBuilds_; }
    // Before the tube is first shown: on X11 it becomes a window of its own whose pixels go to
    // the server straight, without the round trip Qt's backing store makes before each repaint.
    // Only where nothing may cover or clip it (the welcome panel, not a scrolled page).
    void putOwnPixels();
    bool putsOwnPixels() const { return ownPixels_ || waylandPixels_; }
    QPaintEngine* paintEngine() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    // Draws `area` of the tube: into our own pixels and puts them, or through Qt's painter.
    void draw(const QRect& area);
    // Has `area` drawn again: at once where the tube puts its own pixels, else by Qt.
    void redraw(const QRect& area);
    bool holdRedraws_ = false; // a whole redraw follows
    // Draws `image` into `area` of our own pixels, or of the widget without them.
    void paintImage(QImage* own, const QImage& image, const QRect& area);
    std::unique_ptr<X11WindowPixels> ownPixels_;
    std::unique_ptr<WaylandWindowPixels> waylandPixels_; // the same on Wayland
    struct Taps;
    struct Glow {
        QImage image;
        QPoint at;
    };
    static std::vector<Taps> makeTaps(int sourceCount, int targetCount, double start, double length);
    void startEffect(CRTEffect effect);
    void stepEffect();
    void endEffect();
    // The pixel rows (top, bottom exclusive) that `look` draws anything into beyond the dark
    // tube: the beam with its glow, and the dot; empty when it draws nothing there.
    std::pair<int, int> effectRows(const CRTTubeLook& look);
    void ensureStatic();
    // Scales the source into the picture and lays the glass over it, in the box x0 to x1, y0 to
    // y1 of the tube's pixels.
    void scaleBox(int x0, int y0, int x1, int y1);
    // The taps between the source and the tube's pixels, for the current sizes of both.
    void makeAllTaps();
    // The part of source row y between columns x0 and x1 from its first to its last pixel that
    // is not black; empty when all of it is.
    std::pair<int, int> litColumns(int y, int x0, int x1) const;
    void composeBox(int x0, int y0, int x1, int y1);
    // Draws `look` into rows y0 to y1 of `target`, over the backdrop when `opaque`.
    void renderLook(QImage& target, const CRTTubeLook& look, int y0, int y1, int bandRows, bool opaque,
                    bool drawEveryRow = false);
    // Rows y0 to y1 of the painter's drawing of `look` into `target`, in bands.
    void drawLook(QImage& target, const CRTTubeLook& look, int y0, int y1, int bandRows, bool opaque);
    // Rows y0 to y1 of a look whose beam covers them over the tube's whole width.
    void litRows(QImage& target, const CRTTubeLook& look, int y0, int y1);
    // The glow around `beam` in the tube's pixel rows rowFrom to rowTo.
    Glow makeGlow(const QRectF& beam, double radius, double alpha, int rowFrom, int rowTo) const;
    double scale() const;

    bool on_ = true;
    CRTEffect effect_ = CRTEffect::none;
    QElapsedTimer effectClock_;
    QTimer effectTimer_;
    CRTTubeLook shownLook_;               // the effect's look of the frame on show
    std::pair<int, int> shownRows_{0, 0}; // and the rows it drew
    bool pictureChanged_ = false;         // the picture changed while an effect played
    RGBAImage source_;
    int sourceWidth_ = 640, sourceHeight_ = 400;
    std::vector<Taps> columnTaps_, rowTaps_;
    std::vector<int> firstReader_, lastReader_; // per source column, the tube columns reading it
    std::vector<float> scaleLine_;
    QImage picture_; // the screen at the tube's pixels, black around the text
    // Which of its rows are black throughout, and one black row to read in their place.
    std::vector<char> blackRows_;
    std::vector<QRgb> blackLine_;
    void noteBlackRows(int y0, int y1);
    QImage coverage_; // the tube's outline
    QImage coverageMask_;
    QImage backdrop_;
    bool opaque_ = false; // the backdrop fits: the tube paints opaque
    // The tube at rest, switched on (picture and glass) and off (the glass over the dark tube),
    // cut to the outline and, with a backdrop, laid over it.
    QImage composed_;
    QImage offComposed_;
    // How much of the picture shows through the glass and the outline at each pixel: the
    // resting tube is offComposed_ plus the picture times this.
    QImage transmission_;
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
    // Makes the case and the tube's images for the monitor's present size and scale, so that
    // its first frame on screen has them ready.
    void prepare();
    // Whether Space, Return and Enter typed anywhere in the window now go on at a pager prompt:
    // only while the prompt waits and the pointer is over the tube. With the keyboard focus the
    // monitor takes them itself.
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
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

  private:
    void ensureCaseImage();
    void updateRendering();
    void layoutChildren();
    void updatePromptKeys();
    void goOnAtPrompt();
    // Where the pointer is over the monitor, none when it left.
    void pointerAt(std::optional<QPointF> position);

    bool poweredOn_;
    DOSScreen screen_;
    const DOSFont& font_;
    CRTGlassView* glass_;
    CRTPowerButton* button_;
    bool following_ = false;
    // A change came while the picture could not be seen: drawn when it can again.
    bool stale_ = false;
    QTimer renderTimer_; // one redraw after a change
    QElapsedTimer lastRender_;
    QTimer blinkTimer_; // the cursor's next half-second mark
    QTimer wakeTimer_;  // the demonstration's next step, due at demoDue_ on demoClock_
    QElapsedTimer demoClock_;
    qint64 demoDue_ = -1;     // none asked for
    qint64 steppingFor_ = -1; // a step run late, at an effect's frame: when it was due
    // Runs the demonstration's step due at `due` (-1: now, from its timer).
    void stepDemo(qint64 due);
    void armDemo();
    bool stepping_ = false;      // the demonstration runs a step
    bool changedInStep_ = false; // and wrote on the screen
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
