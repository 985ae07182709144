#pragma once
// The tray icon: "C:\>" in pixel letters of our own, light with a dark outline, so it reads on
// light and dark panels alike and fits whole into every slot a tray offers.
#include <QIcon>
#include <QImage>

namespace QtTrayIcon {
// The sizes trays ask for.
inline constexpr int sizes[] = {16, 22, 24, 32, 48, 64};
// One square picture of `size` pixels, transparent around the letters.
QImage render(int size);
// Every size in one icon; where a StatusNotifierItem host draws the tray, the themed symbolic
// icon comes first, so the host can colour it to fit its panel.
QIcon icon();
} // namespace QtTrayIcon
