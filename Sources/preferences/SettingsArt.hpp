// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings window's colours and drawings: the adaptive colours, the page icons, the guest
// and sound tiles and the forecast's system colours. Everything is drawn in code at the scale it
// is shown, so it stays sharp; a colour is looked up each time it is painted, so switching the
// desktop between light and dark recolours without rebuilding anything.
#include <optional>

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "AutoGuests.hpp"
#include "SettingsPane.hpp"
#include "SoundEffects.hpp"

class QWidget;

namespace SettingsArt {

// The widget's palette decides: a dark window background means the dark appearance.
bool isDark(const QWidget* widget);
QColor dynamic(const QWidget* widget, const QColor& light, const QColor& dark);

QColor windowFill(const QWidget* w);
QColor glassFill(const QWidget* w);
QColor glassEdge(const QWidget* w);
QColor groupFill(const QWidget* w);
QColor hairline(const QWidget* w);
QColor secondaryLabel(const QWidget* w);
QColor tertiaryLabel(const QWidget* w);
QColor accent(const QWidget* w);
// The colour of focus rings: the accent where it stands out 3:1 from both the window and the
// rows, else the accent moved toward the text colour until it does.
QColor focusRing(const QWidget* w);

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);
// The ground the rows stand on: the window's fill under a group box's.
QColor rowGround(const QWidget* w);
// `ink` taken `alpha` of the way from the ground (what drawing it at that opacity gives), but
// never below `atLeast` against the ground (3:1 for the shapes of controls, 4.5:1 for words,
// whose thin strokes lose some of it to smoothing): dimmed rows stay readable. An ink that is
// already fainter stays as it is.
inline constexpr double kShapeContrast = 3.05, kTextContrast = 4.5;
QColor dimmedInk(const QColor& ink, const QColor& ground, double alpha = 0.42,
                 double atLeast = kShapeContrast);

// The page's icon, `size` points square, drawn anew at every resolution it is asked for.
QIcon paneIcon(SettingsPane pane, int size);
void drawPaneIcon(QPainter& p, const QRectF& r, SettingsPane pane);

inline constexpr int kTileSize = 34;
// A guest's tile; `off` draws it without colour, keeping its brightness.
QPixmap guestTile(const GuestDescriptor& guest, bool off, qreal devicePixelRatio);
// A sound system's tile: the prompt on black for DOS, the guest tiles for the others.
QPixmap soundTile(SoundSystem system, const GuestRoster& guests, qreal devicePixelRatio);
// The picture of a tile as drawn on `p` in the 34 by 34 square (for tests and the tiles above).
void drawGuestPicture(QPainter& p, const GuestDescriptor& guest);

QColor forecastColor(const GuestDescriptor* guest, bool dark);

} // namespace SettingsArt
