// SPDX-License-Identifier: GPL-2.0-or-later
#include "CRTMonitorView.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "CRTBlur.hpp"
#include "CRTReducedMotion.hpp"
#include "ResourceBundle.hpp"
#include "ScreenRenderer.hpp"

namespace CRTArt {
QColor caseTop() {
    return {38, 43, 38};
}
QColor caseBottom() {
    return {20, 24, 20};
}
QColor caseRing() {
    return {49, 56, 49};
}
QColor tubeRing() {
    return {11, 13, 11};
}
QColor tubeGlow() {
    return QColor::fromRgbF(0, 1, 65 / 255.0, 0.14);
}
QColor chinText() {
    return {111, 124, 111};
}
QColor buttonTop() {
    return {43, 49, 43};
}
QColor buttonBottom() {
    return {26, 30, 26};
}
QColor buttonBorder() {
    return {59, 68, 59};
}
QColor buttonEdge() {
    return {11, 13, 11};
}
QColor buttonText() {
    return {139, 151, 139};
}
QColor buttonTextHover() {
    return {181, 194, 181};
}
QColor ledOn() {
    return {0, 255, 65};
}
QColor ledOff() {
    return {28, 42, 31};
}
QColor flash() {
    return {230, 255, 236};
}
QColor dot() {
    return {242, 255, 245};
}
QColor beamGlow() {
    return {200, 255, 210};
}
} // namespace CRTArt

namespace {

constexpr double kButtonHeight = 32.8;
constexpr qint64 kFrameMs = 1000 / 30;
constexpr double kGlassTTYSize = 20;

QPainterPath roundedPath(const QRectF& r, double rx, double ry) {
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    return path;
}

// Sizes in this widget are points of 1/96 inch on Linux; fonts are asked for in pixels.
QFont sizedFont(QFont font, double size) {
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setLetterSpacing(QFont::AbsoluteSpacing, size / 10.0);
    return font;
}

} // namespace

// ---- the monitor ----------------------------------------------------------------------------

const QFont& CRTMonitorView::labelFont() {
    static const QFont font = [] {
        if (const auto file = ResourceBundle::resource("VT323-Regular", "ttf"))
            QFontDatabase::addApplicationFont(QString::fromStdString(file->string()));
        for (const char* family : {"VT323-Regular", "VT323"}) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
                return sizedFont(QFont(QString::fromLatin1(family)), 19.72);
        }
        // Debian's VT220 terminal font (fonts-glasstty), at 20 pixels, where its dots fall on whole
        // pixels and POWER comes out nearly as wide as in the screen font above.
        if (QFontDatabase::hasFamily(QStringLiteral("Glass TTY VT220")))
            return sizedFont(QFont(QStringLiteral("Glass TTY VT220")), kGlassTTYSize);
        return sizedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 15.776);
    }();
    return font;
}

CRTMonitorView::CRTMonitorView(double width, bool startsOn, const DOSFont& font, QWidget* parent)
    : QWidget(parent), poweredOn_(startsOn), font_(font) {
    setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::ceil(heightFor(width))));
    glass_ = new CRTGlassView(this);
    button_ = new CRTPowerButton(this);
    button_->isOn = startsOn;
    button_->action = [this] {
        if (onPowerButton) {
            onPowerButton();
        } else if (poweredOn_) {
            powerOff(true);
        } else {
            powerOn(true);
        }
    };
    if (!startsOn) glass_->showOff();

    demoClock_.start();
    renderTimer_.setSingleShot(true);
    renderTimer_.setTimerType(Qt::PreciseTimer);
    const auto drawIfSeen = [this] {
        if (glass_->effect() != CRTEffect::none) return; // its next frame draws the change
        if (showing())
            renderFrame();
        else
            stale_ = true;
    };
    // While an effect plays, the screen is drawn with its frames, and the demonstration's steps
    // that fell due since the last one run then: nobody sees the screen between two frames.
    glass_->onEffectFrame = [this] {
        if (!following_) return;
        while (demoDue_ >= 0 && demoDue_ <= demoClock_.elapsed())
            stepDemo(demoDue_);
        if (showing())
            renderFrame();
        else
            stale_ = true;
        armDemo(); // once the effect is over, its timer again
    };
    QObject::connect(&renderTimer_, &QTimer::timeout, this, drawIfSeen);
    blinkTimer_.setSingleShot(true);
    blinkTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&blinkTimer_, &QTimer::timeout, this, drawIfSeen);
    // The demonstration writes on this thread: its first write after a redraw asks for the next,
    // at most 30 times a second. A step of it is drawn when it pauses, in the wakeup that ran it.
    screen_.setChangeHandler([this] {
        if (!following_ || renderTimer_.isActive() || glass_->effect() != CRTEffect::none) return;
        if (stepping_) {
            changedInStep_ = true;
            return;
        }
        const qint64 since = lastRender_.isValid() ? lastRender_.elapsed() : kFrameMs;
        renderTimer_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
    });
    wakeTimer_.setSingleShot(true);
    QObject::connect(&wakeTimer_, &QTimer::timeout, this, [this, drawIfSeen] {
        stepDemo(-1);
        if (!changedInStep_ || !following_ || renderTimer_.isActive() || glass_->effect() != CRTEffect::none)
            return;
        const qint64 since = lastRender_.isValid() ? lastRender_.elapsed() : kFrameMs;
        if (since >= kFrameMs)
            drawIfSeen();
        else
            renderTimer_.start(static_cast<int>(kFrameMs - since));
    });
    demo_ = std::make_unique<CRTDemo>(
        screen_,
        CRTDemo::Hooks{[this](double ms) {
                           // A step run late at an effect's frame counts its pause from when it
                           // was due, as it would have run.
                           const qint64 from = steppingFor_ >= 0 ? steppingFor_ : demoClock_.elapsed();
                           demoDue_ = from + static_cast<qint64>(std::ceil(ms));
                           armDemo();
                       },
                       [this] { return showing(); }, [] { return reduceMotion(); },
                       [this] { renderFrame(); }},
        RandomSource::freshSeed());
    demo_->onMoreWaitingChanged = [this] { updatePromptKeys(); };
    // With the pointer over the tube a prompt goes on whatever has the focus; these keys are
    // switched on only for that time, so they never take a key from another control.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
          QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        shortcut->setEnabled(false);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { goOnAtPrompt(); });
        promptKeys_.push_back(shortcut);
    }
    setMouseTracking(true);
    layoutChildren();
}

CRTMonitorView::~CRTMonitorView() {
    demo_->onMoreWaitingChanged = nullptr;
    screen_.setChangeHandler(nullptr);
    demo_->cancel();
}

void CRTMonitorView::showHistory() {
    if (!poweredOn_) powerOn(true);
    demo_->startHistory(CRTDemo::historyLines());
}

bool CRTMonitorView::takesPromptKeys() const {
    return demo_->moreWaiting && pointerOverTube_ && isVisible();
}

void CRTMonitorView::updatePromptKeys() {
    const bool on = takesPromptKeys();
    for (QShortcut* shortcut : promptKeys_)
        shortcut->setEnabled(on);
}

void CRTMonitorView::goOnAtPrompt() {
    if (demo_->moreWaiting) demo_->moreGoOn = true;
}

// The tube lets the pointer through to the monitor, so the monitor itself follows it.
void CRTMonitorView::pointerAt(std::optional<QPointF> position) {
    const bool over = position && screenRect().contains(*position);
    if (over == pointerOverTube_) return;
    pointerOverTube_ = over;
    updatePromptKeys();
}

void CRTMonitorView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerAt(event->position());
}

void CRTMonitorView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerAt(std::nullopt);
}

void CRTMonitorView::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position());
    event->ignore();
}

void CRTMonitorView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (demo_->moreWaiting && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        goOnAtPrompt();
        return;
    }
    event->ignore(); // on to the page and the window
}

void CRTMonitorView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CRTMonitorView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void CRTMonitorView::mousePressEvent(QMouseEvent* event) {
    if (demo_->moreWaiting && screenRect().contains(event->position())) {
        demo_->moreGoOn = true;
        return;
    }
    // Passed on to the panel or page around the monitor.
    event->ignore();
}

QRectF CRTMonitorView::caseRect() const {
    return QRectF(0, 0, width(), heightFor(width())).adjusted(1, 1, -1, -1);
}

QRectF CRTMonitorView::screenRect() const {
    const QRectF c = caseRect();
    const double w = c.width() - 48;
    return QRectF(c.left() + 24, c.top() + 24, w, w * 3.0 / 4.0);
}

void CRTMonitorView::layoutChildren() {
    const QRectF s = screenRect();
    // Widgets sit on whole pixels; the tube covers the rectangle rounded outward.
    glass_->setGeometry(s.toAlignedRect());
    const double bw = CRTPowerButton::buttonWidth();
    button_->setGeometry(QRectF(s.right() - 4.8 - bw, s.bottom() + 9.6, bw, kButtonHeight).toAlignedRect());
}

void CRTMonitorView::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

bool CRTMonitorView::showing() const {
    if (!poweredOn_ || !isVisible()) return false;
    const QWidget* top = window();
    if (!top || !top->isVisible() || top->isMinimized()) return false;
    // A tube that puts its own pixels is where nothing covers or clips it (worked out for
    // every frame, the region would cost more than the frame's picture).
    if (glass_->putsOwnPixels()) return true;
    // The tube's own region: it has no children to cut out of it, the monitor has.
    return !glass_->visibleRegion().isEmpty();
}

void CRTMonitorView::updateRendering() {
    // The render timer runs only while there is something to see.
    const bool follow = poweredOn_ && isVisible();
    if (follow == following_) return;
    following_ = follow;
    if (follow) {
        renderFrame();
    } else {
        renderTimer_.stop();
        blinkTimer_.stop();
    }
}

void CRTMonitorView::showEvent(QShowEvent*) {
    updateRendering();
    if (poweredOn_ && !demo_->hasJob()) demo_->startDemo();
    updatePromptKeys();
}

void CRTMonitorView::hideEvent(QHideEvent*) {
    // Out of sight (another page, the window closed or minimised) the monitor runs no job and
    // takes no keys; back in sight it starts the demonstration from its beginning.
    demo_->cancel();
    wakeTimer_.stop();
    demoDue_ = -1;
    pointerOverTube_ = false;
    updateRendering();
    updatePromptKeys();
}

void CRTMonitorView::stepDemo(qint64 due) {
    stepping_ = true;
    changedInStep_ = false;
    steppingFor_ = due;
    demoDue_ = -1; // the step asks for its next wakeup itself
    demo_->wake();
    steppingFor_ = -1;
    stepping_ = false;
}

void CRTMonitorView::armDemo() {
    if (demoDue_ < 0 || (following_ && glass_->effect() != CRTEffect::none)) {
        wakeTimer_.stop();
        return;
    }
    wakeTimer_.start(static_cast<int>(std::max<qint64>(0, demoDue_ - demoClock_.elapsed())));
}

void CRTMonitorView::armBlink(const DOSTextSnapshot& text) {
    const auto columns = ScreenRenderer::usableColumns(text.columns);
    // An effect's frames draw the cursor as it is at each of them.
    if (!following_ || !columns || !ScreenRenderer::cursorDrawn(text, true, *columns) ||
        glass_->effect() != CRTEffect::none) {
        blinkTimer_.stop();
        return;
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    blinkTimer_.start(static_cast<int>(500 - ms % 500) + 1);
}

void CRTMonitorView::renderFrame() {
    ensureCaseImage();
    lastRender_.start();
    screen_.takeChanges();
    stale_ = false;
    // The cursor blinks with the clock's half-second marks.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const bool cursorOn = (ms / 500) % 2 == 0;
    DOSTextSnapshot text = screen_.snapshot();
    armBlink(text);
    if (textImage_ && shownText_ && shownCursorOn_ == cursorOn && *shownText_ == text) return;
    const auto columns = ScreenRenderer::usableColumns(text.columns);
    if (!columns) {
        // Nothing to draw with: the tube shows black, and the next tick tries again.
        if (textImage_) glass_->clearScreenImage();
        textImage_.reset();
        shownText_.reset();
        return;
    }
    // The picture is kept: only the cells that changed, the cursor's old and new cell among
    // them, are drawn again, and the tube redraws only their box.
    int r0 = 0, r1 = ScreenRenderer::kRows, c0 = 0, c1 = *columns;
    if (textImage_ && shownText_ && shownText_->columns == text.columns) {
        r0 = c0 = std::numeric_limits<int>::max();
        r1 = c1 = -1;
        const auto mark = [&](int row, int from, int to) {
            if (row < 0 || row >= ScreenRenderer::kRows) return;
            from = std::clamp(from, 0, *columns);
            to = std::clamp(to, 0, *columns);
            if (to <= from) return;
            r0 = std::min(r0, row);
            r1 = std::max(r1, row + 1);
            c0 = std::min(c0, from);
            c1 = std::max(c1, to);
        };
        for (int r = 0; r < ScreenRenderer::kRows; ++r) {
            const auto& was = shownText_->cells[r];
            const auto& is = text.cells[r];
            if (was == is) continue;
            int from = 0, to = *columns;
            while (from < to && was[from] == is[from])
                ++from;
            while (to > from && was[to - 1] == is[to - 1])
                --to;
            mark(r, from, to);
        }
        const bool cursorWas = ScreenRenderer::cursorDrawn(*shownText_, shownCursorOn_, *columns);
        const bool cursorIs = ScreenRenderer::cursorDrawn(text, cursorOn, *columns);
        if (cursorWas != cursorIs || shownText_->cursorX != text.cursorX ||
            shownText_->cursorY != text.cursorY) {
            if (cursorWas) mark(shownText_->cursorY - 1, shownText_->cursorX - 1, shownText_->cursorX);
            if (cursorIs) mark(text.cursorY - 1, text.cursorX - 1, text.cursorX);
        }
    } else {
        textImage_ = ScreenRenderer::renderTextFrame(text, font_.glyphMasks(), cursorOn);
    }
    if (textImage_ && r1 > r0 && c1 > c0) {
        ScreenRenderer::renderTextCells(text, font_.glyphMasks(), cursorOn, *columns, *textImage_, c0, r0, c1,
                                        r1);
        using ScreenRenderer::kCellHeight, ScreenRenderer::kCellWidth;
        glass_->setScreenImage(*textImage_, QRect(c0 * kCellWidth, r0 * kCellHeight, (c1 - c0) * kCellWidth,
                                                  (r1 - r0) * kCellHeight));
    }
    shownText_ = std::move(text);
    shownCursorOn_ = cursorOn;
}

bool CRTMonitorView::reduceMotion() {
    return CRTReducedMotion::shared().value();
}

void CRTMonitorView::powerOn(bool animated) {
    poweredOn_ = true;
    button_->setLit(true);
    screen_.setTextattr(7);
    screen_.clrscr();
    renderFrame();
    glass_->animateOn(animated && !reduceMotion());
    if (glass_->effect() != CRTEffect::none) blinkTimer_.stop();
    demo_->startDemo();
    updateRendering();
}

void CRTMonitorView::powerOff(bool animated) {
    poweredOn_ = false;
    button_->setLit(false);
    demo_->cancel();
    wakeTimer_.stop();
    demoDue_ = -1;
    glass_->animateOff(animated && !reduceMotion());
    updateRendering();
}

QImage CRTMonitorView::caseImage(QSizeF size, double scale) {
    const int pw = static_cast<int>(std::ceil(size.width() * scale));
    const int ph = static_cast<int>(std::ceil(size.height() * scale));
    if (pw < 1 || ph < 1) return {};
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    const QRectF bounds(0, 0, size.width(), heightFor(size.width()));
    const QRectF c = bounds.adjusted(1, 1, -1, -1);
    const double sw = c.width() - 48;
    const QRectF s(c.left() + 24, c.top() + 24, sw, sw * 3.0 / 4.0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    // Rim, then the case with its gradient tilted 10 degrees off the vertical.
    p.fillPath(roundedPath(bounds, 23.4, 23.4), CRTArt::caseRing());
    const QPainterPath casePath = roundedPath(c, 22.4, 22.4);
    {
        const QPointF mid = c.center();
        const double angle = 80.0 * M_PI / 180.0;
        const double half =
            0.5 * (std::abs(std::cos(angle)) * c.width() + std::abs(std::sin(angle)) * c.height());
        const QPointF dir(std::cos(angle), std::sin(angle));
        QLinearGradient gradient(mid - dir * half, mid + dir * half);
        gradient.setColorAt(0, CRTArt::caseTop());
        gradient.setColorAt(0.7, CRTArt::caseBottom());
        gradient.setColorAt(1, CRTArt::caseBottom());
        p.fillPath(casePath, gradient);
    }
    // A hairline of light along the top edge and upper corners.
    {
        p.save();
        p.setClipPath(casePath);
        p.setClipRect(QRectF(c.left(), c.top(), c.width(), 22.4), Qt::IntersectClip);
        QPainterPath band = casePath;
        band.addPath(casePath.translated(0, 1));
        band.setFillRule(Qt::OddEvenFill);
        p.fillPath(band, QColor(255, 255, 255, 18));
        p.restore();
    }
    // Bezel, with the tube's green glow around it: the bezel's own shadow, seen outside it.
    {
        const QRectF bezel = s.adjusted(-3, -3, 3, 3);
        const QPainterPath bezelPath = roundedPath(bezel, 19, 23.8);
        const QImage glow = CRTBlur::shadow(bezelPath, size, scale, 28, CRTArt::tubeGlow());
        p.save();
        p.setClipPath(casePath);
        p.drawImage(QPointF(0, 0), glow);
        p.restore();
        p.fillPath(bezelPath, CRTArt::tubeRing());
    }
    // Chin label, centred on the middle of the button's face.
    {
        const QFont& font = labelFont();
        p.setFont(font);
        p.setPen(CRTArt::chinText());
        const QFontMetricsF metrics(font);
        const double centre = s.bottom() + 25;
        p.drawText(QPointF(s.left() + 4.8, centre + metrics.capHeight() / 2), QStringLiteral("PELMORA VGA"));
    }
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

CRTShadowImage CRTMonitorView::dropShadow(QSizeF size, double scale) {
    // Black at 0.7 behind the case, blurred by 60 and set 24 lower; the image reaches three
    // deviations past the case so the blur fades out inside it.
    const double reach = 3 * kShadowBlur / 2;
    const QRectF c = QRectF(0, 0, size.width(), heightFor(size.width())).adjusted(1, 1, -1, -1);
    const QSizeF area(size.width() + 2 * reach, heightFor(size.width()) + 2 * reach);
    const QImage image = CRTBlur::shadow(roundedPath(c.translated(reach, reach), 22.4, 22.4), area, scale,
                                         kShadowBlur, QColor::fromRgbF(0, 0, 0, kShadowOpacity));
    return {image, QPointF(-reach, -reach + kShadowOffset)};
}

void CRTMonitorView::ensureCaseImage() {
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    if (!caseImage_.isNull() && caseImage_.devicePixelRatio() == scale &&
        caseImage_.deviceIndependentSize() == QSizeF(size()))
        return;
    caseImage_ = caseImage(QSizeF(size()), scale);
    // The tube lays its corners over the case's own pixels under it and so paints opaque: its
    // frames draw nothing of the case or the window again.
    const QRect tube = glass_->geometry();
    const QRect pixels(static_cast<int>(std::lround(tube.x() * scale)),
                       static_cast<int>(std::lround(tube.y() * scale)),
                       static_cast<int>(std::ceil(tube.width() * scale)),
                       static_cast<int>(std::ceil(tube.height() * scale)));
    QImage under = caseImage_.isNull() ? QImage() : caseImage_.copy(pixels);
    under.setDevicePixelRatio(scale);
    glass_->setBackdrop(under);
}

void CRTMonitorView::prepare() {
    ensureCaseImage();
    glass_->prepare();
}

void CRTMonitorView::paintEvent(QPaintEvent* event) {
    ensureCaseImage();
    if (stale_ && following_) renderFrame();
    QPainter p(this);
    // In bands, so that Qt blends the picture on this thread.
    const QRect area = event->rect();
    const int band = std::max(1, static_cast<int>(CRTGlassView::kBandRows / caseImage_.devicePixelRatio()));
    for (int top = area.top(); top <= area.bottom(); top += band) {
        p.setClipRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)));
        p.drawImage(QPointF(0, 0), caseImage_);
    }
    p.setClipping(false);
    if (hasFocus()) {
        // The focus ring follows the case's outline, in the desktop's highlight colour.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(caseRect().adjusted(0.5, 0.5, -0.5, -0.5), 22.4, 22.4));
    }
}
