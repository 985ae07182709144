// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Soft shapes for the monitor: a shape's coverage blurred like a drawn shadow, made once per size.
#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace CRTBlur {
// Blurs an 8-bit alpha plane in place, Gaussian-like (three box passes) with deviation `sigma`
// pixels; what lies outside the plane counts as transparent.
void blurAlpha(QImage& alpha8, double sigma);
// `path` (in points) filled in `color` and blurred by a shadow's `radius` (points, deviation half
// of it), drawn into a premultiplied image of `size` points at `scale` pixels per point.
QImage shadow(const QPainterPath& path, QSizeF size, double scale, double radius, const QColor& color);
} // namespace CRTBlur
