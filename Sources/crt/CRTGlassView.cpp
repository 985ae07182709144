#include <algorithm>
#include <array>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "CRTBlur.hpp"
#include "CRTMonitorView.hpp"

namespace {

constexpr double kTubeRadiusX = 16, kTubeRadiusY = 20.8;
// The text keeps this far inside the tube, so the rounded corners cut no glyph.
constexpr double kPictureInset = 6;

QPainterPath tubeOutline(QSizeF size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), kTubeRadiusX, kTubeRadiusY);
    return path;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

const std::array<std::uint8_t, 256>& gainTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<std::uint8_t>(std::min(255, (i * 108 + 50) / 100));
        return t;
    }();
    return table;
}

// The part of a Gaussian-blurred span [lo, hi] that reaches x.
double blurredSpan(double x, double lo, double hi, double sigma) {
    const double k = 1.0 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erf((x - lo) * k) - std::erf((x - hi) * k));
}

} // namespace

// Area-average taps from source pixels to one target pixel.
struct CRTGlassView::Taps {
    int first = 0;
    std::vector<float> weights;
};

CRTGlassView::CRTGlassView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Clicks go on to the monitor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The effects step with the widget's own 30 Hz frames.
    effectTimer_.setInterval(33);
    QObject::connect(&effectTimer_, &QTimer::timeout, this, [this] {
        if (effect_ != CRTEffect::none && effectClock_.elapsed() / 1000.0 >= crtEffectDuration(effect_)) {
            effect_ = CRTEffect::none;
            effectTimer_.stop();
        }
        update();
    });
}

CRTGlassView::~CRTGlassView() = default;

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

QRectF CRTGlassView::pictureRect(QSizeF tube) {
    return QRectF(QPointF(0, 0), tube).adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
}

QImage CRTGlassView::doubled(const RGBAImage& image) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.data.size() < static_cast<std::size_t>(w) * h * 4) return {};
    QImage out(2 * w, 2 * h, QImage::Format_RGB32);
    if (out.isNull()) return out;
    const auto& gain = gainTable();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = image.data.data() + static_cast<std::size_t>(y) * w * 4;
        auto* row0 = reinterpret_cast<QRgb*>(out.scanLine(2 * y));
        auto* row1 = reinterpret_cast<QRgb*>(out.scanLine(2 * y + 1));
        for (int x = 0; x < w; ++x, src += 4) {
            const QRgb px = qRgb(gain[src[0]], gain[src[1]], gain[src[2]]);
            row0[2 * x] = row0[2 * x + 1] = row1[2 * x] = row1[2 * x + 1] = px;
        }
    }
    return out;
}

double CRTGlassView::scale() const {
    return devicePixelRatioF() > 0 ? devicePixelRatioF() : 2.0;
}

std::vector<CRTGlassView::Taps> CRTGlassView::makeTaps(int sourceCount, int targetCount, double start,
                                                       double length) {
    // Target pixel i covers [i, i + 1); the picture spans [start, start + length) of the target.
    std::vector<Taps> taps(static_cast<std::size_t>(targetCount));
    const double perPixel = sourceCount / length;
    for (int i = 0; i < targetCount; ++i) {
        const double s0 = std::max(0.0, (i - start) * perPixel);
        const double s1 = std::min(static_cast<double>(sourceCount), (i + 1 - start) * perPixel);
        Taps& t = taps[static_cast<std::size_t>(i)];
        if (s1 <= s0) continue;
        t.first = static_cast<int>(std::floor(s0));
        const int last = std::min(sourceCount - 1, static_cast<int>(std::ceil(s1)) - 1);
        for (int k = t.first; k <= last; ++k) {
            const double overlap = std::min<double>(k + 1, s1) - std::max<double>(k, s0);
            t.weights.push_back(static_cast<float>(std::max(0.0, overlap) / perPixel));
        }
    }
    return taps;
}

void CRTGlassView::ensureStatic() {
    const double s = scale();
    const QSizeF size(this->size());
    if (staticSize_ == size && staticScale_ == s) return;
    staticSize_ = size;
    staticScale_ = s;
    if (overlaySize_ != size || overlayScale_ != s) {
        overlaySize_ = size;
        overlayScale_ = s;
        overlay_ = makeOverlay(size, s);
        if (!overlay_.isNull()) overlay_.setDevicePixelRatio(s);
        ++overlayBuilds_;
    }
    const int pw = static_cast<int>(std::ceil(size.width() * s)),
              ph = static_cast<int>(std::ceil(size.height() * s));
    if (pw < 1 || ph < 1) {
        coverage_ = coverageMask_ = picture_ = composed_ = offComposed_ = QImage();
        return;
    }
    coverage_ = QImage(pw, ph, QImage::Format_Alpha8);
    coverage_.fill(0);
    {
        QPainter p(&coverage_);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(s, s);
        p.fillPath(tubeOutline(size), Qt::black);
    }
    // The same outline as a premultiplied image, which cuts an effect frame on the fast path.
    coverageMask_ = coverage_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture_ = QImage(pw, ph, QImage::Format_RGB32);
    picture_.fill(Qt::black);
    picture_.setDevicePixelRatio(s);
    composed_ = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
    composed_.setDevicePixelRatio(s);
    const QRectF pic = pictureRect(size);
    columnTaps_ = makeTaps(sourceWidth_, pw, pic.x() * s, pic.width() * s);
    rowTaps_ = makeTaps(sourceHeight_, ph, pic.y() * s, pic.height() * s);
    composeRows(0, ph);
    // Switched off, the glass still shows its scanlines and glare over the dark tube.
    offComposed_ = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
    offComposed_.setDevicePixelRatio(s);
    for (int y = 0; y < ph; ++y) {
        const uchar* cov = coverage_.constScanLine(y);
        const auto* ov =
            overlay_.isNull() ? nullptr : reinterpret_cast<const QRgb*>(overlay_.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(offComposed_.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            const QRgb o = ov ? ov[x] : 0;
            out[x] = qRgba(qRed(o) * cov[x] / 255, qGreen(o) * cov[x] / 255, qBlue(o) * cov[x] / 255, cov[x]);
        }
    }
    if (!source_.data.empty()) scaleRows(0, ph);
}

void CRTGlassView::scaleRows(int y0, int y1) {
    const int sw = source_.width;
    const auto& gain = gainTable();
    std::vector<float> line(static_cast<std::size_t>(sw) * 3);
    for (int y = y0; y < y1; ++y) {
        const Taps& rt = rowTaps_[static_cast<std::size_t>(y)];
        auto* out = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        if (rt.weights.empty()) continue;
        std::fill(line.begin(), line.end(), 0.0f);
        for (std::size_t k = 0; k < rt.weights.size(); ++k) {
            const std::uint8_t* src = source_.data.data() + static_cast<std::size_t>(rt.first + k) * sw * 4;
            const float w = rt.weights[k];
            for (int x = 0; x < sw; ++x) {
                line[3 * x] += w * src[4 * x];
                line[3 * x + 1] += w * src[4 * x + 1];
                line[3 * x + 2] += w * src[4 * x + 2];
            }
        }
        for (std::size_t x = 0; x < columnTaps_.size(); ++x) {
            const Taps& ct = columnTaps_[x];
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < ct.weights.size(); ++k) {
                const float* v = &line[3 * (ct.first + k)];
                r += ct.weights[k] * v[0];
                g += ct.weights[k] * v[1];
                b += ct.weights[k] * v[2];
            }
            const auto byte = [](float v) { return static_cast<int>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
            out[x] = qRgb(gain[byte(r)], gain[byte(g)], gain[byte(b)]);
        }
    }
    composeRows(y0, y1);
}

void CRTGlassView::composeRows(int y0, int y1) {
    // The glass over the picture, cut to the tube's outline: what a resting tube shows.
    const int pw = composed_.width();
    for (int y = y0; y < y1; ++y) {
        const auto* pic = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
        const auto* ov =
            overlay_.isNull() ? nullptr : reinterpret_cast<const QRgb*>(overlay_.constScanLine(y));
        const uchar* cov = coverage_.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(composed_.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            const QRgb o = ov ? ov[x] : 0;
            const int keep = 255 - qAlpha(o), c = cov[x];
            const int r = qRed(pic[x]) * keep / 255 + qRed(o);
            const int g = qGreen(pic[x]) * keep / 255 + qGreen(o);
            const int b = qBlue(pic[x]) * keep / 255 + qBlue(o);
            out[x] = qRgba(r * c / 255, g * c / 255, b * c / 255, c);
        }
    }
}

const QImage& CRTGlassView::setScreenImage(const std::optional<RGBAImage>& image, int firstRow, int lastRow) {
    ensureStatic();
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->data.size() < static_cast<std::size_t>(image->width) * image->height * 4) {
        source_ = RGBAImage();
        if (!picture_.isNull()) {
            picture_.fill(Qt::black);
            composeRows(0, picture_.height());
        }
        update();
        return picture_;
    }
    const bool resized =
        image->width != sourceWidth_ || image->height != sourceHeight_ || source_.data.empty();
    if (resized) {
        source_ = *image;
    } else {
        // Only the changed rows are new.
        const std::size_t stride = static_cast<std::size_t>(image->width) * 4;
        const double rowBand = image->height / 25.0;
        const auto from =
            static_cast<std::size_t>(std::floor(std::clamp(firstRow, 0, 24) * rowBand)) * stride;
        const auto to = std::min(
            image->data.size(),
            static_cast<std::size_t>(std::ceil((std::clamp(lastRow, 0, 24) + 1) * rowBand)) * stride);
        if (to > from)
            std::copy(image->data.begin() + from, image->data.begin() + to, source_.data.begin() + from);
    }
    if (picture_.isNull()) return picture_;
    const int ph = picture_.height();
    if (resized) {
        sourceWidth_ = image->width;
        sourceHeight_ = image->height;
        const QRectF pic = pictureRect(staticSize_);
        columnTaps_ =
            makeTaps(sourceWidth_, picture_.width(), pic.x() * staticScale_, pic.width() * staticScale_);
        rowTaps_ = makeTaps(sourceHeight_, ph, pic.y() * staticScale_, pic.height() * staticScale_);
        firstRow = 0;
        lastRow = 24;
    }
    firstRow = std::clamp(firstRow, 0, 24);
    lastRow = std::clamp(lastRow, firstRow, 24);
    // Text rows are bands of the source; find the target rows that read from them.
    const double band = sourceHeight_ / 25.0;
    const int s0 = static_cast<int>(std::floor(firstRow * band));
    const int s1 = static_cast<int>(std::ceil((lastRow + 1) * band));
    int y0 = ph, y1 = 0;
    for (int y = 0; y < ph; ++y) {
        const Taps& t = rowTaps_[static_cast<std::size_t>(y)];
        if (t.weights.empty()) continue;
        const int tFirst = t.first, tLast = t.first + static_cast<int>(t.weights.size()) - 1;
        if (tLast >= s0 && tFirst < s1) {
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    if (y1 <= y0) return picture_;
    scaleRows(y0, y1);
    const int top = static_cast<int>(std::floor(y0 / staticScale_));
    const int bottom = static_cast<int>(std::ceil(y1 / staticScale_));
    update(QRect(0, top, width(), bottom - top));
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
    // Inner shadow: the blurred shadow of everything outside the outline, seen inside it.
    {
        const double margin = 40;
        QPainterPath outside;
        outside.addRect(QRectF(-margin, -margin, w + 2 * margin, h + 2 * margin));
        outside.addPath(tubeOutline(size).translated(0, 0));
        outside.setFillRule(Qt::OddEvenFill);
        const QImage shade =
            CRTBlur::shadow(outside.translated(margin, margin), QSizeF(w + 2 * margin, h + 2 * margin), scale,
                            20, QColor::fromRgbF(0, 0, 0, 0.6f));
        p.save();
        p.setClipPath(tubeOutline(size));
        p.drawImage(QPointF(-margin, -margin), shade);
        p.restore();
    }
    return image;
}

void CRTGlassView::paintGlow(QPainter& p, const QRectF& beam, double radius, double alpha) {
    // The beam's soft glow: a Gaussian-blurred box, worked out per pixel of the tube.
    const double s = staticScale_;
    const double sigma = radius / 2 * s;
    if (sigma < 0.05 || alpha <= 0) return;
    const QRectF px(beam.x() * s, beam.y() * s, beam.width() * s, beam.height() * s);
    const double reach = 3 * sigma;
    const int x0 = std::max(0, static_cast<int>(std::floor(px.left() - reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(px.top() - reach)));
    const int x1 = std::min(picture_.width(), static_cast<int>(std::ceil(px.right() + reach)));
    const int y1 = std::min(picture_.height(), static_cast<int>(std::ceil(px.bottom() + reach)));
    if (x1 <= x0 || y1 <= y0) return;
    std::vector<double> across(static_cast<std::size_t>(x1 - x0)), down(static_cast<std::size_t>(y1 - y0));
    for (int x = x0; x < x1; ++x)
        across[static_cast<std::size_t>(x - x0)] = blurredSpan(x + 0.5, px.left(), px.right(), sigma);
    for (int y = y0; y < y1; ++y)
        down[static_cast<std::size_t>(y - y0)] = blurredSpan(y + 0.5, px.top(), px.bottom(), sigma);
    QImage glow(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    const QColor c = CRTArt::beamGlow();
    const int red = c.red(), green = c.green(), blue = c.blue();
    // Inside the beam the picture covers the glow: only the ring around it is worked out.
    const int innerLeft = std::max(0, static_cast<int>(std::ceil(px.left())) - x0);
    const int innerRight = std::min(glow.width(), static_cast<int>(std::floor(px.right())) - x0);
    const int innerTop = static_cast<int>(std::ceil(px.top())) - y0;
    const int innerBottom = static_cast<int>(std::floor(px.bottom())) - y0;
    for (int y = 0; y < glow.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(glow.scanLine(y));
        const double k = 255 * alpha * down[static_cast<std::size_t>(y)];
        const bool covered = y >= innerTop && y < innerBottom;
        for (int x = 0; x < glow.width(); ++x) {
            if (covered && x == innerLeft && innerRight > innerLeft) {
                x = innerRight - 1;
                continue;
            }
            const int a = static_cast<int>(k * across[static_cast<std::size_t>(x)] + 0.5);
            row[x] = qRgba(red * a / 255, green * a / 255, blue * a / 255, a);
        }
    }
    p.save();
    p.resetTransform();
    p.drawImage(QPoint(x0, y0), glow);
    p.restore();
}

QImage CRTGlassView::frame(const CRTTubeLook& look) {
    ensureStatic();
    if (picture_.isNull()) return {};
    const double s = staticScale_;
    if (scratch_.size() != picture_.size()) {
        scratch_ = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
    }
    scratch_.setDevicePixelRatio(1);
    scratch_.fill(Qt::black);
    QPainter p(&scratch_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(s, s);
    const QRectF bounds(QPointF(0, 0), staticSize_);
    if (look.opacity > 0 && look.scaleX > 0.0005 && look.scaleY > 0.0005) {
        const QPointF c = bounds.center();
        const QRectF beam(c.x() - bounds.width() * look.scaleX / 2, c.y() - bounds.height() * look.scaleY / 2,
                          bounds.width() * look.scaleX, bounds.height() * look.scaleY);
        paintGlow(p, beam, look.glowRadius, look.glowOpacity * look.opacity);
        p.setOpacity(look.opacity);
        // Squeezed into a line and back in well under a second: nearest neighbour is enough.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(beam, picture_);
        if (look.flash > 0) p.fillRect(beam, withAlpha(CRTArt::flash(), look.flash));
        p.setOpacity(1);
    }
    if (look.dotOpacity > 0) {
        const QPointF c = bounds.center();
        p.save();
        p.setOpacity(look.dotOpacity);
        p.setPen(Qt::NoPen);
        QRadialGradient halo(c, 28 * look.dotScale);
        halo.setColorAt(0, QColor(0, 255, 65, 128));
        halo.setColorAt(0.5, QColor(0, 255, 65, 64));
        halo.setColorAt(1, QColor(0, 255, 65, 0));
        p.setBrush(halo);
        p.drawEllipse(c, 28 * look.dotScale, 28 * look.dotScale);
        QRadialGradient glow(c, 9 * look.dotScale);
        glow.setColorAt(0, withAlpha(CRTArt::beamGlow(), 0.95));
        glow.setColorAt(1, withAlpha(CRTArt::beamGlow(), 0));
        p.setBrush(glow);
        p.drawEllipse(c, 9 * look.dotScale, 9 * look.dotScale);
        p.setBrush(CRTArt::dot());
        p.drawEllipse(c, 4 * look.dotScale, 4 * look.dotScale);
        p.restore();
    }
    if (!overlay_.isNull()) p.drawImage(bounds, overlay_);
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPoint(0, 0), coverageMask_);
    p.end();
    scratch_.setDevicePixelRatio(s);
    return scratch_;
}

void CRTGlassView::paintEvent(QPaintEvent*) {
    ensureStatic();
    if (composed_.isNull()) return;
    QPainter p(this);
    // At rest the tube is one ready image; only the effects are drawn afresh.
    if (effect_ == CRTEffect::none) {
        p.drawImage(QPointF(0, 0), on_ ? composed_ : offComposed_);
    } else {
        p.drawImage(QPointF(0, 0), frame(look()));
    }
}
