#include "CRTMonitorView.hpp"

#include <algorithm>
#include <cmath>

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
#include <QWindow>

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
constexpr double kTubeRadiusX = 16, kTubeRadiusY = 20.8;

QPainterPath roundedPath(const QRectF& r, double rx, double ry) {
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    return path;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Sizes in this widget are points of 1/96 inch on Linux; fonts are asked for in pixels.
QFont sizedFont(QFont font, double size) {
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setLetterSpacing(QFont::AbsoluteSpacing, size / 10.0);
    return font;
}

} // namespace

// ---- the tube -------------------------------------------------------------------------------

CRTGlassView::CRTGlassView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Clicks go on to the monitor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    effectTimer_.setInterval(16);
    QObject::connect(&effectTimer_, &QTimer::timeout, this, [this] {
        if (effect_ != CRTEffect::none && effectClock_.elapsed() / 1000.0 >= crtEffectDuration(effect_)) {
            effect_ = CRTEffect::none;
            effectTimer_.stop();
        }
        update();
    });
}

void CRTGlassView::startEffect(CRTEffect effect) {
    effect_ = effect;
    if (effect == CRTEffect::none) {
        effectTimer_.stop();
    } else {
        effectClock_.start();
        effectTimer_.start();
    }
    update();
}

void CRTGlassView::showOff() {
    on_ = false;
    startEffect(CRTEffect::none);
}

void CRTGlassView::animateOn(bool animated) {
    on_ = true;
    startEffect(animated ? CRTEffect::on : CRTEffect::none);
}

void CRTGlassView::animateOff(bool animated) {
    on_ = false;
    startEffect(animated ? CRTEffect::off : CRTEffect::none);
}

CRTTubeLook CRTGlassView::look() const {
    const double t = effect_ == CRTEffect::none ? 0 : effectClock_.elapsed() / 1000.0;
    return crtLook(effect_, on_, t);
}

const QImage& CRTGlassView::setScreenImage(const std::optional<RGBAImage>& image) {
    if (!image || image->width <= 0 || image->height <= 0) {
        picture_ = QImage();
        update();
        return picture_;
    }
    const int w = image->width, h = image->height;
    if (picture_.width() != 2 * w || picture_.height() != 2 * h)
        picture_ = QImage(2 * w, 2 * h, QImage::Format_RGB32);
    if (picture_.isNull()) return picture_;
    static const auto gain = [] {
        std::array<std::uint8_t, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(std::min(255, (i * 108 + 50) / 100));
        return table;
    }();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = image->data.data() + static_cast<std::size_t>(y) * w * 4;
        auto* row0 = reinterpret_cast<QRgb*>(picture_.scanLine(2 * y));
        auto* row1 = reinterpret_cast<QRgb*>(picture_.scanLine(2 * y + 1));
        for (int x = 0; x < w; ++x, src += 4) {
            const QRgb px = qRgb(gain[src[0]], gain[src[1]], gain[src[2]]);
            row0[2 * x] = row0[2 * x + 1] = row1[2 * x] = row1[2 * x + 1] = px;
        }
    }
    update();
    return picture_;
}

QImage CRTGlassView::makeOverlay(QSizeF size, double scale) {
    const double w = size.width(), h = size.height();
    const int pw = static_cast<int>(std::ceil(w * scale)), ph = static_cast<int>(std::ceil(h * scale));
    if (pw < 1 || ph < 1) return {};
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Scanlines: a dark point-high line every three points.
    for (double y = 0; y < h; y += 3)
        p.fillRect(QRectF(0, y, w, 1), QColor(0, 0, 0, 31));
    // Glare: a faint ellipse of light a little above the middle.
    {
        QRadialGradient glare(QPointF(0, 0), 1);
        glare.setColorAt(0, QColor(255, 255, 255, 13));
        glare.setColorAt(0.45, QColor(255, 255, 255, 0));
        glare.setColorAt(1, QColor(255, 255, 255, 0));
        p.save();
        p.translate(0.5 * w, 0.45 * h);
        p.scale(0.79 * w, 0.71 * h);
        p.fillRect(QRectF(-1, -1, 2, 2), glare);
        p.restore();
    }
    // Vignette: darker from 60 % of the way out to 30 % black in the corners.
    {
        QRadialGradient vignette(QPointF(0, 0), 1);
        vignette.setColorAt(0, QColor(0, 0, 0, 0));
        vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
        vignette.setColorAt(1, QColor(0, 0, 0, 77));
        vignette.setSpread(QGradient::PadSpread);
        p.save();
        p.setClipRect(QRectF(0, 0, w, h));
        p.translate(0.5 * w, 0.5 * h);
        p.scale(0.5 * w * std::sqrt(2.0), 0.5 * h * std::sqrt(2.0));
        p.fillRect(QRectF(-2, -2, 4, 4), vignette);
        p.restore();
    }
    // Inner shadow: a soft dark edge inside the tube outline, built up from thin rings.
    {
        p.save();
        p.setClipPath(roundedPath(QRectF(0, 0, w, h), kTubeRadiusX, kTubeRadiusY));
        p.setBrush(Qt::NoBrush);
        constexpr int kSteps = 20;
        for (int i = 0; i < kSteps; ++i) {
            const double fade = 1.0 - static_cast<double>(i) / kSteps;
            p.setPen(QPen(QColor(0, 0, 0, static_cast<int>(0.6 * 255 * fade * fade * 0.35)), 1.0));
            const double inset = i + 0.5;
            p.drawPath(roundedPath(QRectF(inset, inset, w - 2 * inset, h - 2 * inset),
                                   std::max(0.0, kTubeRadiusX - i * 0.5),
                                   std::max(0.0, kTubeRadiusY - i * 0.5)));
        }
        p.restore();
    }
    return image;
}

void CRTGlassView::ensureOverlay() {
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2.0;
    if (overlaySize_ == QSizeF(size()) && overlayScale_ == scale) return;
    overlaySize_ = QSizeF(size());
    overlayScale_ = scale;
    overlay_ = makeOverlay(overlaySize_, scale);
    if (!overlay_.isNull()) overlay_.setDevicePixelRatio(scale);
    ++overlayBuilds_;
}

void CRTGlassView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(0, 0, width(), height());
    p.setClipPath(roundedPath(bounds, kTubeRadiusX, kTubeRadiusY));
    p.fillRect(bounds, Qt::black);

    const CRTTubeLook look = this->look();
    if (look.opacity > 0 && look.scaleX > 0.0005 && look.scaleY > 0.0005) {
        p.save();
        p.translate(bounds.center());
        p.scale(look.scaleX, look.scaleY);
        p.translate(-bounds.center());
        p.setOpacity(look.opacity);
        if (look.glowOpacity > 0) {
            // The beam glow around the bright line.
            const double grow = look.glowRadius * 3 / std::max(look.scaleY, 0.01);
            p.fillRect(bounds.adjusted(-grow, -grow, grow, grow),
                       withAlpha(CRTArt::beamGlow(), look.glowOpacity * 0.5));
        }
        if (!picture_.isNull()) p.drawImage(bounds, picture_);
        if (look.flash > 0) p.fillRect(bounds, withAlpha(CRTArt::flash(), look.flash * look.opacity));
        p.restore();
    }
    if (look.dotOpacity > 0) {
        const QPointF c = bounds.center();
        p.save();
        p.setOpacity(look.dotOpacity);
        QRadialGradient halo(c, 14 * look.dotScale);
        halo.setColorAt(0, QColor(0, 255, 65, 128));
        halo.setColorAt(1, QColor(0, 255, 65, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(c, 14 * look.dotScale, 14 * look.dotScale);
        QRadialGradient glow(c, 8 * look.dotScale);
        glow.setColorAt(0, withAlpha(CRTArt::beamGlow(), 0.95));
        glow.setColorAt(1, withAlpha(CRTArt::beamGlow(), 0));
        p.setBrush(glow);
        p.drawEllipse(c, 8 * look.dotScale, 8 * look.dotScale);
        p.setBrush(CRTArt::dot());
        p.drawEllipse(c, 4 * look.dotScale, 4 * look.dotScale);
        p.restore();
    }
    ensureOverlay();
    if (!overlay_.isNull()) p.drawImage(bounds, overlay_);
}

// ---- the POWER button -----------------------------------------------------------------------

CRTPowerButton::CRTPowerButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Monitor power"));
    resize(sizeHint());
}

const QFont& CRTPowerButton::font() {
    return CRTMonitorView::labelFont();
}

double CRTPowerButton::titleWidth() {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("POWER"));
}

double CRTPowerButton::buttonWidth() {
    return std::ceil(titleWidth()) + 27.4 + 9.6 + 1;
}

QSize CRTPowerButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(buttonWidth())), static_cast<int>(std::ceil(kButtonHeight)));
}

void CRTPowerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    const double d = isPressed ? 2 : 0;
    const QRectF face(0, d, w, 30.8);
    if (!isPressed) p.fillPath(roundedPath(QRectF(0, 2, w, 30.8), 4, 4), CRTArt::buttonEdge());
    QLinearGradient faceGradient(face.topLeft(), face.bottomLeft());
    faceGradient.setColorAt(0, CRTArt::buttonTop());
    faceGradient.setColorAt(1, CRTArt::buttonBottom());
    p.fillPath(roundedPath(face, 4, 4), faceGradient);
    p.setPen(QPen(CRTArt::buttonBorder(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedPath(face.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5));

    const QPointF led(10.6 + 4.4, face.center().y());
    p.setPen(Qt::NoPen);
    if (isOn) {
        // A wide soft glow and a tight bright one under the lit LED.
        for (const auto& [radius, alpha] : {std::pair{11.4, 0.6}, std::pair{7.4, 1.0}}) {
            QRadialGradient glow(led, radius);
            glow.setColorAt(0, withAlpha(CRTArt::ledOn(), alpha * 0.6));
            glow.setColorAt(1, withAlpha(CRTArt::ledOn(), 0));
            p.setBrush(glow);
            p.drawEllipse(led, radius, radius);
        }
        p.setBrush(CRTArt::ledOn());
    } else {
        p.setBrush(CRTArt::ledOff());
    }
    p.drawEllipse(led, 4.4, 4.4);

    p.setFont(font());
    p.setPen(isHovering ? CRTArt::buttonTextHover() : CRTArt::buttonText());
    const QFontMetricsF metrics(font());
    const double baseline = face.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    p.drawText(QPointF(27.4, baseline), QStringLiteral("POWER"));
}

void CRTPowerButton::enterEvent(QEnterEvent*) {
    isHovering = true;
    update();
}

void CRTPowerButton::leaveEvent(QEvent*) {
    isHovering = false;
    update();
}

void CRTPowerButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    isPressed = true;
    update();
}

void CRTPowerButton::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    isPressed = rect().contains(event->position().toPoint());
    update();
}

void CRTPowerButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    const bool inside = rect().contains(event->position().toPoint());
    isPressed = false;
    update();
    if (inside && action) action();
}

// ---- the monitor ----------------------------------------------------------------------------

const QFont& CRTMonitorView::labelFont() {
    static const QFont font = [] {
        if (const auto file = ResourceBundle::resource("VT323-Regular", "ttf"))
            QFontDatabase::addApplicationFont(QString::fromStdString(file->string()));
        for (const char* family : {"VT323-Regular", "VT323"}) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
                return sizedFont(QFont(QString::fromLatin1(family)), 19.72);
        }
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

    renderTimer_.setInterval(1000 / 30);
    renderTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&renderTimer_, &QTimer::timeout, this, [this] {
        if (showing()) renderFrame();
    });
    wakeTimer_.setSingleShot(true);
    QObject::connect(&wakeTimer_, &QTimer::timeout, this, [this] { demo_->wake(); });
    demo_ = std::make_unique<CRTDemo>(
        screen_,
        CRTDemo::Hooks{[this](double ms) { wakeTimer_.start(static_cast<int>(std::ceil(ms))); },
                       [this] { return showing(); }, [] { return reduceMotion(); },
                       [this] { renderFrame(); }},
        RandomSource::freshSeed());
    layoutChildren();
}

CRTMonitorView::~CRTMonitorView() {
    if (keysWatched_ && qApp) qApp->removeEventFilter(this);
    demo_->cancel();
}

void CRTMonitorView::showHistory() {
    if (!poweredOn_) powerOn(true);
    if (!keysWatched_ && qApp) {
        // The pager's prompts go on with Space, Return or Enter typed in this window.
        qApp->installEventFilter(this);
        keysWatched_ = true;
    }
    demo_->startHistory(CRTDemo::historyLines());
}

bool CRTMonitorView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !demo_->moreWaiting) return false;
    const auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window()) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    demo_->moreGoOn = true;
    return true;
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
    return !visibleRegion().isEmpty();
}

void CRTMonitorView::updateRendering() {
    // The render timer runs only while there is something to see.
    if (poweredOn_ && isVisible()) {
        if (!renderTimer_.isActive()) renderTimer_.start();
    } else {
        renderTimer_.stop();
    }
}

void CRTMonitorView::showEvent(QShowEvent*) {
    updateRendering();
    if (poweredOn_ && !demo_->hasJob()) demo_->startDemo();
}

void CRTMonitorView::hideEvent(QHideEvent*) {
    updateRendering();
}

void CRTMonitorView::renderFrame() {
    // The cursor blinks with the clock's half-second marks.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const bool cursorOn = (ms / 500) % 2 == 0;
    DOSTextSnapshot text = screen_.snapshot();
    if (shownText_ && shownCursorOn_ == cursorOn && *shownText_ == text) return;
    glass_->setScreenImage(ScreenRenderer::renderTextFrame(screen_, font_, cursorOn));
    shownText_ = std::move(text);
    shownCursorOn_ = cursorOn;
}

void CRTMonitorView::powerOn(bool animated) {
    poweredOn_ = true;
    button_->isOn = true;
    button_->update();
    screen_.setTextattr(7);
    screen_.clrscr();
    renderFrame();
    glass_->animateOn(animated && !reduceMotion());
    demo_->startDemo();
    updateRendering();
}

void CRTMonitorView::powerOff(bool animated) {
    poweredOn_ = false;
    button_->isOn = false;
    button_->update();
    demo_->cancel();
    wakeTimer_.stop();
    glass_->animateOff(animated && !reduceMotion());
    updateRendering();
}

void CRTMonitorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(0, 0, width(), heightFor(width()));
    const QRectF c = caseRect();
    const QRectF s = screenRect();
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
    // Bezel with the tube's green glow around it.
    {
        const QRectF bezel = s.adjusted(-3, -3, 3, 3);
        const QPainterPath bezelPath = roundedPath(bezel, 19, 23.8);
        constexpr int kGlowSteps = 14;
        p.setPen(Qt::NoPen);
        for (int i = kGlowSteps; i >= 1; --i) {
            const double grow = 2.0 * i;
            const double fade = 1.0 - static_cast<double>(i) / (kGlowSteps + 1);
            p.setBrush(withAlpha(CRTArt::tubeGlow(), 0.14 * fade * fade * 0.45));
            p.drawPath(roundedPath(bezel.adjusted(-grow, -grow, grow, grow), 19 + grow, 23.8 + grow));
        }
        p.fillPath(bezelPath, CRTArt::tubeRing());
    }
    // Chin label, centred on the middle of the button's face.
    {
        const QFont& font = labelFont();
        p.setFont(font);
        p.setPen(CRTArt::chinText());
        const QFontMetricsF metrics(font);
        const double centre = s.bottom() + 25;
        p.drawText(QPointF(s.left() + 4.8, centre + (metrics.ascent() - metrics.descent()) / 2),
                   QStringLiteral("PELMORA VGA"));
    }
}
