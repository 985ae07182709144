// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWindow>

#include "CRTBlur.hpp"
#include "CRTMonitorView.hpp"
#include "WaylandWindowPixels.hpp"
#include "X11WindowPixels.hpp"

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

// A premultiplied pixel over pixel x of an opaque row, or as it is without one.
QRgb over(QRgb px, const QRgb* under, int x) {
    if (!under) return px;
    const int keep = 255 - qAlpha(px);
    const QRgb u = under[x];
    return qRgb(qRed(px) + qRed(u) * keep / 255, qGreen(px) + qGreen(u) * keep / 255,
                qBlue(px) + qBlue(u) * keep / 255);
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
    effectTimer_.setInterval(1000 / 30);
    // On time, so that the panel's fade, stepped at the same rate, wakes with it.
    effectTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&effectTimer_, &QTimer::timeout, this, [this] { stepEffect(); });
}

CRTGlassView::~CRTGlassView() = default;

void CRTGlassView::startEffect(CRTEffect effect) {
    effect_ = effect;
    if (effect == CRTEffect::none) {
        effectTimer_.stop();
    } else {
        effectClock_.start();
        effectTimer_.start();
        shownLook_ = look();
        shownRows_ = effectRows(shownLook_);
    }
    update();
}

void CRTGlassView::endEffect() {
    effect_ = CRTEffect::none;
    effectTimer_.stop();
    // The picture's last changes go with the whole tube, drawn once below.
    holdRedraws_ = true;
    if (onEffectFrame) onEffectFrame();
    holdRedraws_ = false;
    redraw(rect());
}

void CRTGlassView::stepEffect() {
    if (effect_ == CRTEffect::none || effectClock_.elapsed() / 1000.0 >= crtEffectDuration(effect_)) {
        endEffect();
        return;
    }
    // The picture's changes since the last frame come in now, in this wakeup.
    if (onEffectFrame) onEffectFrame();
    // Outside the rows the effect draws into the tube is dark as it was: only the rows it draws
    // now and those it drew last time change.
    const CRTTubeLook next = look();
    if (effect_ == CRTEffect::on && drawsTheRest(next)) {
        // The flash and the overshoot have faded below a level and a row: the rest is shown.
        endEffect();
        return;
    }
    const std::pair<int, int> rows = effectRows(next);
    int top = rows.first, bottom = rows.second;
    if (shownRows_.second > shownRows_.first) {
        top = bottom > top ? std::min(top, shownRows_.first) : shownRows_.first;
        bottom = std::max(bottom, shownRows_.second);
    }
    const bool same = next == shownLook_ && !pictureChanged_;
    shownLook_ = next;
    shownRows_ = rows;
    pictureChanged_ = false;
    if (same || bottom <= top) return;
    const double s = staticScale_ > 0 ? staticScale_ : scale();
    const int y0 = static_cast<int>(std::floor(top / s)), y1 = static_cast<int>(std::ceil(bottom / s));
    redraw(QRect(0, y0, width(), y1 - y0));
}

void CRTGlassView::prepare() {
    ensureStatic();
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
        opaque_ = false;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        return;
    }
    opaque_ = backdrop_.size() == QSize(pw, ph);
    setAttribute(Qt::WA_OpaquePaintEvent, opaque_);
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
    blackRows_.assign(static_cast<std::size_t>(ph), 1);
    blackLine_.assign(static_cast<std::size_t>(pw), qRgb(0, 0, 0));
    // Laid over the backdrop the resting images are opaque: painted by a plain copy.
    const QImage::Format restingFormat = opaque_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    composed_ = QImage(pw, ph, restingFormat);
    composed_.setDevicePixelRatio(s);
    makeAllTaps();
    // Switched off, the glass still shows its scanlines and glare over the dark tube.
    offComposed_ = QImage(pw, ph, restingFormat);
    offComposed_.setDevicePixelRatio(s);
    transmission_ = QImage(pw, ph, QImage::Format_Alpha8);
    for (int y = 0; y < ph; ++y) {
        const uchar* cov = coverage_.constScanLine(y);
        const auto* ov =
            overlay_.isNull() ? nullptr : reinterpret_cast<const QRgb*>(overlay_.constScanLine(y));
        const auto* under = opaque_ ? reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y)) : nullptr;
        auto* out = reinterpret_cast<QRgb*>(offComposed_.scanLine(y));
        uchar* through = transmission_.scanLine(y);
        for (int x = 0; x < pw; ++x) {
            const QRgb o = ov ? ov[x] : 0;
            // Wholly inside the outline (most of the tube) the glass is as it is, opaque.
            if (cov[x] == 255) {
                out[x] = qRgba(qRed(o), qGreen(o), qBlue(o), 255);
                through[x] = static_cast<uchar>(255 - qAlpha(o));
                continue;
            }
            out[x] =
                over(qRgba(qRed(o) * cov[x] / 255, qGreen(o) * cov[x] / 255, qBlue(o) * cov[x] / 255, cov[x]),
                     under, x);
            through[x] = static_cast<uchar>((255 - qAlpha(o)) * cov[x] / 255);
        }
    }
    composeBox(0, 0, pw, ph);
    if (!source_.data.empty()) scaleBox(0, 0, pw, ph);
}

void CRTGlassView::makeAllTaps() {
    const double s = staticScale_;
    const QRectF pic = pictureRect(staticSize_);
    columnTaps_ = makeTaps(sourceWidth_, picture_.width(), pic.x() * s, pic.width() * s);
    rowTaps_ = makeTaps(sourceHeight_, picture_.height(), pic.y() * s, pic.height() * s);
    // For each source column, the first and the last tube column that read it.
    firstReader_.assign(static_cast<std::size_t>(sourceWidth_), std::numeric_limits<int>::max());
    lastReader_.assign(static_cast<std::size_t>(sourceWidth_), -1);
    for (int x = 0; x < static_cast<int>(columnTaps_.size()); ++x) {
        const Taps& t = columnTaps_[static_cast<std::size_t>(x)];
        for (int k = t.first; k < t.first + static_cast<int>(t.weights.size()); ++k) {
            firstReader_[static_cast<std::size_t>(k)] =
                std::min(firstReader_[static_cast<std::size_t>(k)], x);
            lastReader_[static_cast<std::size_t>(k)] = std::max(lastReader_[static_cast<std::size_t>(k)], x);
        }
    }
}

namespace {

// Whether the four pixels at `px` are black (their alpha aside).
inline bool fourBlack(const std::uint8_t* px) {
#if defined(__SSE2__)
    const __m128i v =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px)), _mm_set1_epi32(0x00ffffff));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff;
#else
    for (int i = 0; i < 4; ++i)
        if ((px[4 * i] | px[4 * i + 1] | px[4 * i + 2]) != 0) return false;
    return true;
#endif
}

} // namespace

std::pair<int, int> CRTGlassView::litColumns(int y, int x0, int x1) const {
    const std::uint8_t* row = source_.data.data() + static_cast<std::size_t>(y) * source_.width * 4;
    const auto black = [row](int x) {
        const std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
        return (px[0] | px[1] | px[2]) == 0;
    };
    int from = x0, to = x1;
    while (from + 4 <= to && fourBlack(row + static_cast<std::size_t>(from) * 4))
        from += 4;
    while (from < to && black(from))
        ++from;
    while (to - 4 >= from && fourBlack(row + static_cast<std::size_t>(to - 4) * 4))
        to -= 4;
    while (to > from && black(to - 1))
        --to;
    return {from, to};
}

void CRTGlassView::scaleBox(int x0, int y0, int x1, int y1) {
    const int sw = source_.width;
    const auto& gain = gainTable();
    static const auto level = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<float>(i);
        return t;
    }();
    // The source columns the box reads.
    int s0 = sw, s1 = 0;
    for (int x = x0; x < x1; ++x) {
        const Taps& ct = columnTaps_[static_cast<std::size_t>(x)];
        if (ct.weights.empty()) continue;
        s0 = std::min(s0, ct.first);
        s1 = std::max(s1, ct.first + static_cast<int>(ct.weights.size()));
    }
    if (s1 <= s0) s0 = s1 = 0;
    // One row of the source averaged down, all four channels side by side.
    scaleLine_.resize(static_cast<std::size_t>(sw) * 4);
    float* const acc = scaleLine_.data();
    for (int y = y0; y < y1; ++y) {
        const Taps& rt = rowTaps_[static_cast<std::size_t>(y)];
        auto* out = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        if (rt.weights.empty()) continue;
        // Black in, black out: only the tube columns that read a lit source pixel of these rows
        // are worked out, from all the source pixels they read.
        int lit0 = s1, lit1 = s0;
        for (std::size_t k = 0; k < rt.weights.size(); ++k) {
            const auto [from, to] = litColumns(rt.first + static_cast<int>(k), s0, s1);
            if (to <= from) continue;
            lit0 = std::min(lit0, from);
            lit1 = std::max(lit1, to);
        }
        int xa = x1, xb = x0;
        if (lit1 > lit0) {
            xa = std::max(x0, firstReader_[static_cast<std::size_t>(lit0)]);
            xb = std::min(x1, lastReader_[static_cast<std::size_t>(lit1 - 1)] + 1);
        }
        for (int x = x0; x < std::min(xa, x1); ++x)
            out[x] = qRgb(0, 0, 0);
        for (int x = std::max(xb, x0); x < x1; ++x)
            out[x] = qRgb(0, 0, 0);
        if (xb <= xa) continue;
        const std::size_t from =
            static_cast<std::size_t>(columnTaps_[static_cast<std::size_t>(xa)].first) * 4;
        const Taps& last = columnTaps_[static_cast<std::size_t>(xb - 1)];
        const std::size_t to =
            static_cast<std::size_t>(last.first + static_cast<int>(last.weights.size())) * 4;
        for (std::size_t k = 0; k < rt.weights.size(); ++k) {
            const std::uint8_t* src =
                source_.data.data() + static_cast<std::size_t>(rt.first + static_cast<int>(k)) * sw * 4;
            const float w = rt.weights[k];
            std::size_t i = from;
#if defined(__SSE2__)
            // Sixteen channels at a time.
            const __m128i zero = _mm_setzero_si128();
            const __m128 weight = _mm_set1_ps(w);
            for (; i + 16 <= to; i += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                const __m128i words[2] = {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
                for (int q = 0; q < 4; ++q) {
                    const __m128i ints = q % 2 == 0 ? _mm_unpacklo_epi16(words[q / 2], zero)
                                                    : _mm_unpackhi_epi16(words[q / 2], zero);
                    __m128 v = _mm_mul_ps(weight, _mm_cvtepi32_ps(ints));
                    float* at = acc + i + 4 * static_cast<std::size_t>(q);
                    if (k != 0) v = _mm_add_ps(v, _mm_loadu_ps(at));
                    _mm_storeu_ps(at, v);
                }
            }
#endif
            for (; i < to; ++i)
                acc[i] = k == 0 ? w * level[src[i]] : acc[i] + w * level[src[i]];
        }
        for (int x = xa; x < xb; ++x) {
            const Taps& ct = columnTaps_[static_cast<std::size_t>(x)];
            const float* v = acc + 4 * static_cast<std::size_t>(ct.first);
#if defined(__SSE2__)
            // The four channels of a pixel side by side: red, green, blue, alpha.
            __m128 sum = _mm_setzero_ps();
            for (std::size_t k = 0; k < ct.weights.size(); ++k, v += 4)
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(ct.weights[k]), _mm_loadu_ps(v)));
            // Rounded half up and held to 0..255, as a byte each.
            const __m128i ints =
                _mm_cvttps_epi32(_mm_max_ps(_mm_add_ps(sum, _mm_set1_ps(0.5f)), _mm_setzero_ps()));
            const __m128i words = _mm_packs_epi32(ints, ints);
            const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            out[x] = qRgb(gain[bytes & 0xff], gain[(bytes >> 8) & 0xff], gain[(bytes >> 16) & 0xff]);
#else
            float r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < ct.weights.size(); ++k, v += 4) {
                r += ct.weights[k] * v[0];
                g += ct.weights[k] * v[1];
                b += ct.weights[k] * v[2];
            }
            const auto byte = [](float v) { return static_cast<int>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
            out[x] = qRgb(gain[byte(r)], gain[byte(g)], gain[byte(b)]);
#endif
        }
    }
    composeBox(x0, y0, x1, y1);
    noteBlackRows(y0, y1);
}

void CRTGlassView::noteBlackRows(int y0, int y1) {
    const int w = picture_.width();
    for (int y = std::max(0, y0); y < std::min(y1, picture_.height()); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
        int x = 0;
        while (x < w && (row[x] & 0x00ffffff) == 0)
            ++x;
        blackRows_[static_cast<std::size_t>(y)] = x == w;
    }
}

namespace {

// A flash laid over the picture: each channel v becomes (v * keep + add) / 255.
struct Flash {
    int keep = 255;
    int add[3] = {0, 0, 0}; // blue, green, red, as the bytes of a pixel lie
    // What a black picture pixel under the flash adds to the dark tube, for each transmission.
    const std::uint32_t* onBlack = nullptr;
};

inline int div255(int v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// The flash over black for each transmission: the picture's part that does not depend on it.
std::array<std::uint32_t, 256> flashOnBlack(const Flash& flash) {
    std::array<std::uint32_t, 256> table{};
    for (int t = 0; t < 256; ++t) {
        std::uint32_t px = 0;
        for (int i = 0; i < 3; ++i)
            px |= static_cast<std::uint32_t>(div255(div255(flash.add[i]) * t)) << (8 * i);
        table[static_cast<std::size_t>(t)] = px;
    }
    return table;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PELMORA_CRT_AVX2 1
// throughGlass below eight pixels at a time, where the processor has AVX2: the same sums in
// lanes twice as wide. Answers where it stopped.
__attribute__((target("avx2"))) inline __m256i divideWide(__m256i v) {
    v = _mm256_add_epi16(v, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}

__attribute__((target("avx2"))) int throughGlassWide(QRgb* out, const QRgb* pic, const QRgb* dark,
                                                     const uchar* through, int x, int x1,
                                                     const Flash& flash) {
    const bool flashed = flash.keep != 255;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i keep = _mm256_set1_epi16(static_cast<short>(flash.keep));
    const auto a0 = static_cast<short>(flash.add[0]), a1 = static_cast<short>(flash.add[1]),
               a2 = static_cast<short>(flash.add[2]);
    const __m256i add = _mm256_setr_epi16(a0, a1, a2, 0, a0, a1, a2, 0, a0, a1, a2, 0, a0, a1, a2, 0);
    const __m256i colourOnly = _mm256_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0);
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    // Each pixel's transmission in the four bytes of the pixel.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                            5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    for (; x + 8 <= x1; x += 8) {
        const __m256i p =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pic + x)), colour);
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dark + x));
        std::uint64_t t8;
        std::memcpy(&t8, through + x, 8);
        if ((!flashed || flash.onBlack) && _mm256_movemask_epi8(_mm256_cmpeq_epi32(p, zero)) == -1) {
            if (flashed)
                d = _mm256_adds_epu8(
                    d, _mm256_i32gather_epi32(
                           reinterpret_cast<const int*>(flash.onBlack),
                           _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(t8))), 4));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), d);
            continue;
        }
        const __m256i t = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(t8)), spread);
        __m256i lo = _mm256_unpacklo_epi8(p, zero), hi = _mm256_unpackhi_epi8(p, zero);
        if (flashed) {
            lo =
                _mm256_and_si256(divideWide(_mm256_add_epi16(_mm256_mullo_epi16(lo, keep), add)), colourOnly);
            hi =
                _mm256_and_si256(divideWide(_mm256_add_epi16(_mm256_mullo_epi16(hi, keep), add)), colourOnly);
        }
        lo = divideWide(_mm256_mullo_epi16(lo, _mm256_unpacklo_epi8(t, zero)));
        hi = divideWide(_mm256_mullo_epi16(hi, _mm256_unpackhi_epi8(t, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), d));
    }
    return x;
}
#endif

// The glass and the outline over picture pixels `pic` (under `flash`): the dark tube's pixel
// plus what shows through of the picture, `through` of 255.
void throughGlass(QRgb* out, const QRgb* pic, const QRgb* dark, const uchar* through, int x0, int x1,
                  const Flash flash) {
    int x = x0;
    const bool flashed = flash.keep != 255;
#if defined(PELMORA_CRT_AVX2)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) x = throughGlassWide(out, pic, dark, through, x, x1, flash);
#endif
#if defined(__SSE2__)
    // Four pixels at a time, channels as 16-bit lanes; the picture's alpha does not show through.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i keep = _mm_set1_epi16(static_cast<short>(flash.keep));
    const __m128i add = _mm_set_epi16(0, static_cast<short>(flash.add[2]), static_cast<short>(flash.add[1]),
                                      static_cast<short>(flash.add[0]), 0, static_cast<short>(flash.add[2]),
                                      static_cast<short>(flash.add[1]), static_cast<short>(flash.add[0]));
    const __m128i colour = _mm_set1_epi32(0x00ffffff);
    const auto divide = [&](__m128i v) {
        v = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    for (; x + 4 <= x1; x += 4) {
        const __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pic + x)), colour);
        if ((!flashed || flash.onBlack) && _mm_movemask_epi8(_mm_cmpeq_epi32(p, zero)) == 0xffff) {
            // Black shows nothing through the glass but the flash: the dark tube as it is, with
            // what the flash adds at each pixel's transmission.
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + x));
            if (flashed) {
                const std::uint32_t* f = flash.onBlack;
                d = _mm_adds_epu8(
                    d, _mm_set_epi32(static_cast<int>(f[through[x + 3]]), static_cast<int>(f[through[x + 2]]),
                                     static_cast<int>(f[through[x + 1]]), static_cast<int>(f[through[x]])));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), d);
            continue;
        }
        std::uint32_t t4;
        std::memcpy(&t4, through + x, 4);
        __m128i t = _mm_cvtsi32_si128(static_cast<int>(t4));
        t = _mm_unpacklo_epi8(t, t);
        t = _mm_unpacklo_epi16(t, t);
        __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
        if (flashed) {
            lo = divide(_mm_add_epi16(_mm_mullo_epi16(lo, keep), add));
            hi = divide(_mm_add_epi16(_mm_mullo_epi16(hi, keep), add));
            // The flash is colour only: alpha stays out of it.
            lo = _mm_and_si128(lo, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1));
            hi = _mm_and_si128(hi, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1));
        }
        lo = divide(_mm_mullo_epi16(lo, _mm_unpacklo_epi8(t, zero)));
        hi = divide(_mm_mullo_epi16(hi, _mm_unpackhi_epi8(t, zero)));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_adds_epu8(_mm_packus_epi16(lo, hi), d));
    }
#endif
    for (; x < x1; ++x) {
        const QRgb d = dark[x], p = pic[x];
        const int k = through[x];
        int c[3] = {qBlue(p), qGreen(p), qRed(p)};
        for (int i = 0; i < 3; ++i) {
            if (flashed) c[i] = div255(c[i] * flash.keep + flash.add[i]);
            c[i] = div255(c[i] * k);
        }
        out[x] = qRgba(std::min(255, qRed(d) + c[2]), std::min(255, qGreen(d) + c[1]),
                       std::min(255, qBlue(d) + c[0]), qAlpha(d));
    }
}

} // namespace

void CRTGlassView::composeBox(int x0, int y0, int x1, int y1) {
    // The glass over the picture, cut to the tube's outline: what a resting tube shows.
    for (int y = y0; y < y1; ++y)
        throughGlass(reinterpret_cast<QRgb*>(composed_.scanLine(y)),
                     reinterpret_cast<const QRgb*>(picture_.constScanLine(y)),
                     reinterpret_cast<const QRgb*>(offComposed_.constScanLine(y)),
                     transmission_.constScanLine(y), x0, x1, Flash{});
}

void CRTGlassView::clearScreenImage() {
    ensureStatic();
    source_ = RGBAImage();
    if (!picture_.isNull()) {
        picture_.fill(Qt::black);
        blackRows_.assign(static_cast<std::size_t>(picture_.height()), 1);
        composeBox(0, 0, picture_.width(), picture_.height());
    }
    update();
}

void CRTGlassView::setBackdrop(const QImage& backdrop) {
    if (backdrop.cacheKey() == backdrop_.cacheKey()) return;
    backdrop_ =
        backdrop.format() == QImage::Format_RGB32 ? backdrop : backdrop.convertToFormat(QImage::Format_RGB32);
    staticSize_ = QSizeF(); // the resting images are laid over it again
}

const QImage& CRTGlassView::setScreenImage(const RGBAImage& image, QRect changed) {
    ensureStatic();
    if (image.width <= 0 || image.height <= 0 ||
        image.data.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        clearScreenImage();
        return picture_;
    }
    const QRect all(0, 0, image.width, image.height);
    const bool resized = image.width != sourceWidth_ || image.height != sourceHeight_ || source_.data.empty();
    changed = resized || changed.isEmpty() ? all : changed & all;
    if (changed.isEmpty()) return picture_;
    if (resized) {
        source_ = image;
    } else {
        // Only the changed pixels are new.
        const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            const std::size_t at = y * stride + static_cast<std::size_t>(changed.left()) * 4;
            std::copy_n(image.data.begin() + static_cast<std::ptrdiff_t>(at), changed.width() * 4,
                        source_.data.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    if (resized) {
        sourceWidth_ = image.width;
        sourceHeight_ = image.height;
    }
    if (picture_.isNull()) return picture_;
    if (resized) makeAllTaps();
    // The tube's pixels that read from the changed ones.
    const auto reach = [](const std::vector<Taps>& taps, int from, int to) {
        int lo = static_cast<int>(taps.size()), hi = 0;
        for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
            const Taps& t = taps[static_cast<std::size_t>(i)];
            if (t.weights.empty()) continue;
            if (t.first + static_cast<int>(t.weights.size()) > from && t.first < to) {
                lo = std::min(lo, i);
                hi = std::max(hi, i + 1);
            }
        }
        return std::pair{lo, hi};
    };
    const auto [y0, y1] = reach(rowTaps_, changed.top(), changed.bottom() + 1);
    const auto [x0, x1] = reach(columnTaps_, changed.left(), changed.right() + 1);
    if (y1 <= y0 || x1 <= x0) return picture_;
    scaleBox(x0, y0, x1, y1);
    // While an effect plays its own frames show the picture.
    if (effect_ != CRTEffect::none) {
        pictureChanged_ = true;
        return picture_;
    }
    // Switched off, the tube shows none of the picture.
    if (!on_) return picture_;
    const double s = staticScale_;
    const int left = static_cast<int>(std::floor(x0 / s)), top = static_cast<int>(std::floor(y0 / s));
    redraw(QRect(left, top, static_cast<int>(std::ceil(x1 / s)) - left,
                 static_cast<int>(std::ceil(y1 / s)) - top));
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

CRTGlassView::Glow CRTGlassView::makeGlow(const QRectF& beam, double radius, double alpha, int rowFrom,
                                          int rowTo) const {
    // The beam's soft glow: a Gaussian-blurred box, worked out per pixel of the tube.
    const double s = staticScale_;
    const double sigma = radius / 2 * s;
    if (sigma < 0.05 || alpha <= 0) return {};
    const QRectF px(beam.x() * s, beam.y() * s, beam.width() * s, beam.height() * s);
    const double reach = 3 * sigma;
    const int x0 = std::max(0, static_cast<int>(std::floor(px.left() - reach)));
    // Only the rows asked for: each pixel of the glow is worked out on its own.
    const int y0 = std::max({0, rowFrom, static_cast<int>(std::floor(px.top() - reach))});
    const int x1 = std::min(picture_.width(), static_cast<int>(std::ceil(px.right() + reach)));
    const int y1 = std::min({picture_.height(), rowTo, static_cast<int>(std::ceil(px.bottom() + reach))});
    if (x1 <= x0 || y1 <= y0) return {};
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
    return {glow, QPoint(x0, y0)};
}

namespace {
bool beamShows(const CRTTubeLook& look) {
    return look.opacity > 0 && look.scaleX > 0.0005 && look.scaleY > 0.0005;
}
} // namespace

bool CRTGlassView::drawsTheRest(const CRTTubeLook& look) {
    ensureStatic();
    if (!on_ || picture_.isNull() || !beamShows(look) || look.opacity < 1 || look.scaleX < 1 ||
        look.dotOpacity > 0 || withAlpha(CRTArt::flash(), look.flash).alpha() != 0 ||
        255 * look.glowOpacity >= 0.5)
        return false;
    if (staticSize_.width() * staticScale_ != picture_.width()) return false;
    // Each row of the beam is the picture's own row.
    const double h = staticSize_.height() * staticScale_;
    const double beamTop = (h - h * look.scaleY) / 2, beamHeight = h * look.scaleY;
    const int ph = picture_.height();
    for (int y = 0; y < ph; ++y)
        if (static_cast<int>(std::floor((y + 0.5 - beamTop) * ph / beamHeight)) != y) return false;
    return beamTop <= 0 && beamTop + beamHeight >= ph;
}

std::pair<int, int> CRTGlassView::effectRows(const CRTTubeLook& look) {
    ensureStatic();
    const double s = staticScale_;
    const double middle = staticSize_.height() / 2 * s;
    double top = middle, bottom = middle;
    bool any = false;
    if (beamShows(look)) {
        const double half = staticSize_.height() * look.scaleY / 2 * s;
        const double sigma = look.glowRadius / 2 * s;
        const double reach = sigma >= 0.05 && look.glowOpacity * look.opacity > 0 ? 3 * sigma : 0;
        top = middle - half - reach;
        bottom = middle + half + reach;
        any = true;
    }
    if (look.dotOpacity > 0) {
        const double r = 28 * look.dotScale * s;
        top = std::min(top, middle - r);
        bottom = std::max(bottom, middle + r);
        any = true;
    }
    if (!any) return {0, 0};
    // A pixel more each way for the antialiased edges.
    const int ph = picture_.height();
    return {std::clamp(static_cast<int>(std::floor(top)) - 1, 0, ph),
            std::clamp(static_cast<int>(std::ceil(bottom)) + 1, 0, ph)};
}

void CRTGlassView::renderLook(QImage& target, const CRTTubeLook& look, int y0, int y1, int bandRows,
                              bool opaque, bool drawEveryRow) {
    if (target.size() != picture_.size() || target.format() != QImage::Format_ARGB32_Premultiplied)
        target = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(1);
    y0 = std::clamp(y0, 0, target.height());
    y1 = std::clamp(y1, y0, target.height());
    if (y1 <= y0) return;
    // The resting images hold the glass over the dark tube as the painter would draw it, laid
    // over the backdrop or not: usable only when that is what is asked.
    if (drawEveryRow || opaque != opaque_) {
        drawLook(target, look, y0, y1, bandRows, opaque);
        return;
    }
    // Rows the effect leaves dark are the dark tube's; rows an opaque beam as wide as the tube
    // covers are worked out from the picture; the painter draws only the edges, glow and dot.
    const auto [e0, e1] = effectRows(look);
    int lit0 = 0, lit1 = 0;
    const double s = staticScale_;
    if (beamShows(look) && look.opacity >= 1 && look.scaleX >= 1 && look.dotOpacity <= 0 &&
        staticSize_.width() * s == target.width()) {
        const double h = staticSize_.height() * s;
        const double beamTop = (h - h * look.scaleY) / 2, beamBottom = beamTop + h * look.scaleY;
        lit0 = std::max(e0, static_cast<int>(std::ceil(beamTop)));
        lit1 = std::min(e1, static_cast<int>(std::floor(beamBottom)));
    }
    const auto kind = [&, e0 = e0, e1 = e1](int y) {
        return y < e0 || y >= e1 ? 0 : y >= lit0 && y < lit1 ? 1 : 2;
    };
    for (int y = y0; y < y1;) {
        const int k = kind(y);
        int end = y + 1;
        while (end < y1 && kind(end) == k)
            ++end;
        if (k == 0) {
            for (int r = y; r < end; ++r)
                std::memcpy(target.scanLine(r), offComposed_.constScanLine(r),
                            static_cast<std::size_t>(target.width()) * 4);
        } else if (k == 1) {
            litRows(target, look, y, end);
        } else {
            drawLook(target, look, y, end, bandRows, opaque);
        }
        y = end;
    }
}

void CRTGlassView::litRows(QImage& target, const CRTTubeLook& look, int y0, int y1) {
    // The beam's picture stretched downward, nearest neighbour, under the flash, as the painter
    // draws it: each row one row of the picture.
    const double h = staticSize_.height() * staticScale_;
    const double beamTop = (h - h * look.scaleY) / 2, beamHeight = h * look.scaleY;
    const int ph = picture_.height(), pw = target.width();
    Flash flash;
    if (look.flash > 0) {
        const QColor f = withAlpha(CRTArt::flash(), look.flash);
        const int a = f.alpha();
        flash.keep = 255 - a;
        flash.add[0] = f.blue() * a;
        flash.add[1] = f.green() * a;
        flash.add[2] = f.red() * a;
    }
    const std::array<std::uint32_t, 256> onBlack = flashOnBlack(flash);
    if (flash.keep != 255) flash.onBlack = onBlack.data();
    for (int y = y0; y < y1; ++y) {
        const int from =
            std::clamp(static_cast<int>(std::floor((y + 0.5 - beamTop) * ph / beamHeight)), 0, ph - 1);
        // A black row is read from one short line that stays in the cache, not from the picture.
        const auto* pic = blackRows_[static_cast<std::size_t>(from)]
                              ? blackLine_.data()
                              : reinterpret_cast<const QRgb*>(picture_.constScanLine(from));
        throughGlass(reinterpret_cast<QRgb*>(target.scanLine(y)), pic,
                     reinterpret_cast<const QRgb*>(offComposed_.constScanLine(y)),
                     transmission_.constScanLine(y), 0, pw, flash);
    }
}

void CRTGlassView::drawLook(QImage& target, const CRTTubeLook& look, int y0, int y1, int bandRows,
                            bool opaque) {
    const double s = staticScale_;
    bandRows = std::max(1, bandRows);
    const QRectF bounds(QPointF(0, 0), staticSize_);
    const QPointF c = bounds.center();
    const bool beamOn = beamShows(look);
    QRectF beam;
    Glow glow;
    if (beamOn) {
        beam = QRectF(c.x() - bounds.width() * look.scaleX / 2, c.y() - bounds.height() * look.scaleY / 2,
                      bounds.width() * look.scaleX, bounds.height() * look.scaleY);
        glow = makeGlow(beam, look.glowRadius, look.glowOpacity * look.opacity, y0, y1);
    }
    const QRect whole(QPoint(0, 0), target.size());
    QPainter p(&target);
    for (int top = y0; top < y1; top += bandRows) {
        const QRect band(0, top, target.width(), std::min(bandRows, y1 - top));
        p.resetTransform();
        p.setClipRect(band);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.fillRect(band, Qt::black);
        if (!glow.image.isNull()) p.drawImage(glow.at, glow.image);
        p.scale(s, s);
        if (beamOn) {
            p.setOpacity(look.opacity);
            // Squeezed into a line and back in well under a second: nearest neighbour is enough.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(beam, picture_);
            if (look.flash > 0) p.fillRect(beam, withAlpha(CRTArt::flash(), look.flash));
            p.setOpacity(1);
        }
        if (look.dotOpacity > 0) {
            p.save();
            p.setOpacity(look.dotOpacity);
            p.setPen(Qt::NoPen);
            QRadialGradient halo(c, 28 * look.dotScale);
            halo.setColorAt(0, QColor(0, 255, 65, 128));
            halo.setColorAt(0.5, QColor(0, 255, 65, 64));
            halo.setColorAt(1, QColor(0, 255, 65, 0));
            p.setBrush(halo);
            p.drawEllipse(c, 28 * look.dotScale, 28 * look.dotScale);
            QRadialGradient dotGlow(c, 9 * look.dotScale);
            dotGlow.setColorAt(0, withAlpha(CRTArt::beamGlow(), 0.95));
            dotGlow.setColorAt(1, withAlpha(CRTArt::beamGlow(), 0));
            p.setBrush(dotGlow);
            p.drawEllipse(c, 9 * look.dotScale, 9 * look.dotScale);
            p.setBrush(CRTArt::dot());
            p.drawEllipse(c, 4 * look.dotScale, 4 * look.dotScale);
            p.restore();
        }
        if (!overlay_.isNull()) p.drawImage(bounds, overlay_);
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(whole, coverageMask_, whole);
        if (opaque) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            p.drawImage(whole, backdrop_, whole);
        }
    }
}

QImage CRTGlassView::frame(const CRTTubeLook& look, int bandRows, bool drawEveryRow) {
    ensureStatic();
    if (picture_.isNull()) return {};
    renderLook(scratch_, look, 0, picture_.height(), bandRows, false, drawEveryRow);
    scratch_.setDevicePixelRatio(staticScale_);
    return scratch_;
}

void CRTGlassView::paintEvent(QPaintEvent* event) {
    draw(event->rect());
}

void CRTGlassView::redraw(const QRect& area) {
    if (holdRedraws_) return;
    // Our own pixels go to the compositor at once: through Qt the change would wait for a posted
    // event, which costs the event loop a write to its wakeup, another turn and a read. Not on
    // X11: there Qt's repaint is what sends the requests its connection holds (a fade's opacity
    // steps) to the server.
    const QWindow* window = windowHandle();
    if (waylandPixels_ && isVisible() && window && window->isExposed())
        draw(area);
    else
        update(area);
}

void CRTGlassView::draw(const QRect& asked) {
    ensureStatic();
    if (composed_.isNull()) return;
    const double s = staticScale_;
    const QRect area = asked & rect();
    if (area.isEmpty()) return;
    QImage* own = nullptr;
    if (ownPixels_ || waylandPixels_) {
        // What an opaque frame covers needs nothing of the buffer shown before.
        const QImage& rest = on_ ? composed_ : offComposed_;
        if (waylandPixels_ && (effect_ != CRTEffect::none ? opaque_ : rest.format() == QImage::Format_RGB32))
            waylandPixels_->drawsAnew(QRegion(area));
        if (devicePixelRatioF() == 1)
            own = ownPixels_ ? ownPixels_->begin(winId(), width(), height())
                             : waylandPixels_->begin(windowHandle(), width(), height());
        if (!own) {
            // Drawn through Qt from now on.
            ownPixels_.reset();
            waylandPixels_.reset();
            setAttribute(Qt::WA_PaintOnScreen, false);
            update();
            return;
        }
    }
    if (own && effect_ != CRTEffect::none && opaque_ && s == 1 && own->format() == QImage::Format_RGB32 &&
        own->size() == picture_.size()) {
        // An opaque effect frame is drawn straight into our own pixels, whole rows of it.
        QImage target(own->bits(), own->width(), own->height(), own->bytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
        renderLook(target, shownLook_, area.top(), area.bottom() + 1, kBandRows, true);
        const QRect rows(0, area.top(), own->width(), area.height());
        if (ownPixels_) ownPixels_->put(QRegion(rows));
        if (waylandPixels_) waylandPixels_->put(QRegion(rows));
        return;
    }
    // At rest the tube is one ready image; only the effects are drawn afresh, in the rows asked.
    const QImage* image = on_ ? &composed_ : &offComposed_;
    QImage opaqueView;
    if (effect_ != CRTEffect::none) {
        renderLook(scratch_, shownLook_, static_cast<int>(std::floor(area.top() * s)),
                   static_cast<int>(std::ceil((area.bottom() + 1) * s)), kBandRows, opaque_);
        scratch_.setDevicePixelRatio(s);
        image = &scratch_;
        if (opaque_) {
            // Opaque throughout: shown as the plain pixels it is, which Qt copies.
            opaqueView = QImage(scratch_.constBits(), scratch_.width(), scratch_.height(),
                                scratch_.bytesPerLine(), QImage::Format_RGB32);
            opaqueView.setDevicePixelRatio(s);
            image = &opaqueView;
        }
    }
    if (own && image->format() == QImage::Format_RGB32 && own->format() == QImage::Format_RGB32 &&
        image->size() == own->size()) {
        // Opaque pixels onto our own at the same size: a plain copy of the rows asked.
        const QRect rows = area & own->rect();
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            std::memcpy(own->scanLine(y) + static_cast<std::size_t>(rows.left()) * 4,
                        image->constScanLine(y) + static_cast<std::size_t>(rows.left()) * 4,
                        static_cast<std::size_t>(rows.width()) * 4);
    } else {
        paintImage(own, *image, area);
    }
    if (own && ownPixels_) ownPixels_->put(QRegion(area));
    if (own && waylandPixels_) waylandPixels_->put(QRegion(area));
}

void CRTGlassView::paintImage(QImage* own, const QImage& image, const QRect& area) {
    QPainter p;
    if (own)
        p.begin(own);
    else
        p.begin(this);
    // In bands, so that Qt copies the picture on this thread.
    const int band = std::max(1, static_cast<int>(kBandRows / staticScale_));
    for (int top = area.top(); top <= area.bottom(); top += band) {
        p.setClipRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)));
        p.drawImage(QPointF(0, 0), image);
    }
}

void CRTGlassView::putOwnPixels() {
    if (ownPixels_ || waylandPixels_ || testAttribute(Qt::WA_WState_Created)) return;
    ownPixels_ = X11WindowPixels::open();
    if (!ownPixels_) waylandPixels_ = WaylandWindowPixels::open();
    if (!ownPixels_ && !waylandPixels_) return;
    // A window of its own inside the top-level one; the widgets around it stay Qt's. Qt would
    // make the monitor and the POWER button windows too: on Wayland the monitor's would be a
    // surface without a buffer, which hides the tube's inside it.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    const bool siblings = QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_NativeWindow);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblings);
    setAttribute(Qt::WA_PaintOnScreen);
}

QPaintEngine* CRTGlassView::paintEngine() const {
    // Drawn without Qt's painter on the widget while the tube puts its own pixels.
    return ownPixels_ || waylandPixels_ ? nullptr : QWidget::paintEngine();
}

void CRTGlassView::hideEvent(QHideEvent* event) {
    if (ownPixels_) ownPixels_->release();
    if (waylandPixels_) waylandPixels_->release();
    QWidget::hideEvent(event);
}
