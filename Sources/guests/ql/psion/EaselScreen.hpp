// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Easel on the canvas: the control area or its menus, the chart of the document (bar, mixed,
// stacked, line or pie) in the work area, the input line and the status lines.
#include <optional>

#include "EaselProgram.hpp"
#include "QLCanvas.hpp"

class QLSession;
struct QLCursorOverlay;

// Draws the whole screen; answers where the input line's cursor blinks.
QLCursorOverlay drawEasel(QLCanvas& canvas, const EaselState& state);
void renderEasel(QLSession& session, EaselState& state);

// The charts, drawn over rows 44 to 213.
void easelPie(QLCanvas& canvas, const QLEaselDoc& doc);
void easelBars(QLCanvas& canvas, const QLEaselDoc& doc, int kind, std::optional<int> crosswire);
