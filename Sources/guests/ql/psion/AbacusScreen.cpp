// SPDX-License-Identifier: GPL-2.0-or-later
#include "AbacusScreen.hpp"

#include "PsionFrame.hpp"
#include "QLSession.hpp"

QLCursorOverlay drawAbacus(QLCanvas& canvas, const AbacusState& s) {
    canvas.fill(0);
    const bool menu = s.ui.mode.is(PsMode::Kind::menu);
    psControl(canvas, abacusBoxes(s), menu ? std::optional<PsMenu>(abacusMenu()) : std::nullopt,
              s.ui.showControl);

    for (int i = 0; i < AbacusState::visibleColumns; ++i) {
        const std::string letters = abColName(s.left + i);
        // Centres the letters over a cell 60 pixels wide, at 6 pixels a character: the first
        // cell's middle is 24 + 30 = 54, so "A" starts at 51.
        canvas.text(letters, 54 + 60 * i - 3 * static_cast<int>(letters.size()), 44, 4);
    }
    for (int j = 0; j < AbacusState::visibleRows; ++j) {
        const std::string number = std::to_string(s.top + j);
        // Right-aligns the row number to end at x = 18: "1" starts at 12 and "15" at 6.
        canvas.text(number, 18 - 6 * static_cast<int>(number.size()), 54 + 10 * j, 4);
    }

    // The grid and the status line share this evaluator, so both show values from the same pass
    // over the sheet.
    AbacusEvaluator values(s.cells);
    for (int j = 0; j < AbacusState::visibleRows; ++j) {
        for (int i = 0; i < AbacusState::visibleColumns; ++i) {
            const int col = s.left + i, row = s.top + j;
            const int x = 24 + 60 * i, y = 54 + 10 * j;
            // The cursor block is filled before the cell's content is drawn, otherwise it would
            // cover the text.
            if (col == s.col && row == s.row) canvas.fillRect(x, y, 60, 10, 2);
            if (col >= kAbColumns || row > kAbRows) continue;
            auto it = s.cells.find(abCellName(col, row));
            if (it == s.cells.end()) continue;
            if (it->second.kind == QLCell::Kind::text) {
                // Ten characters of 6 pixels fill the 60 pixels of a cell; longer text is cut,
                // even if the next cell is empty.
                canvas.text(std::string_view(it->second.text).substr(0, 10), x + 1, y, 7);
                continue;
            }
            std::string shown = abFormat(values.value(AbRef{col, row}));
            // Nine characters take 54 pixels, and the figure is right-aligned to end at x + 57, so
            // the longest one starts at x + 3.
            if (shown.size() > 9) shown.resize(9);
            canvas.text(shown, x + 57 - 6 * static_cast<int>(shown.size()), y, 7);
        }
    }

    const QLCursorOverlay cursor = psInputLine(canvas, s.ui);
    const auto [first, second] = abacusStatus(s, values);
    psStatus(canvas, first, second);
    return cursor;
}

void renderAbacus(QLSession& session, AbacusState& state) {
    session.cursorOverlay = drawAbacus(session.canvas, state);
    session.dirty = true;
}
