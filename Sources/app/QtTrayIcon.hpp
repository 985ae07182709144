// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The tray icon: "C:\>" in pixel letters of our own, light on a dark plate, so it reads on light
// and dark panels alike. It is drawn anew at the exact pixel size a tray asks for, never scaled:
// letters one pixel thick where 22 pixels do not fit (">_" below 15), larger ones from there,
// each at the whole multiple that fits.
#include <QIcon>
#include <QImage>

namespace QtTrayIcon {
// The sizes trays commonly ask for, at 1x and 2x; other sizes are drawn as they are asked for.
// A StatusNotifierItem host gets the pixels of each of them and picks its own.
inline constexpr int sizes[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};
// One picture of `size` pixels, transparent around the plate.
QImage render(QSize size);
QImage render(int size);
// The drawn icon, at every size, without a theme name: whoever shows it gets its pixels.
QIcon drawnIcon();
} // namespace QtTrayIcon
