// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Abacus on the canvas: the grid of 8 columns by 15 rows, headers, the input line and status.
#include "AbacusProgram.hpp"
#include "QLCanvas.hpp"

class QLSession;
struct QLCursorOverlay;

// Draws the whole screen; answers where the input line's cursor blinks. Every shown cell is
// evaluated once, through one evaluator for the whole picture.
QLCursorOverlay drawAbacus(QLCanvas& canvas, const AbacusState& state);
// Draws into the session's canvas and marks it for presenting.
void renderAbacus(QLSession& session, AbacusState& state);
