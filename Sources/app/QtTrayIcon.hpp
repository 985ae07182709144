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
inline constexpr int sizes[] = {16, 22, 24, 32, 44, 48, 64};
// One picture of `size` pixels, transparent around the plate.
QImage render(QSize size);
QImage render(int size);
// The drawn icon, at every size; where a StatusNotifierItem host draws the tray, the themed
// symbolic icon comes first, so the host can colour it to fit its panel.
QIcon drawnIcon();
QIcon icon();
} // namespace QtTrayIcon
