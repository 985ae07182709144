// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The drawing kit of the Turbo Pascal demonstration: the IDE's desktop, menu bar, edit window,
// scroll bars, status line, pull-down menus and the compile dialog, written cell by cell into
// the shared text screen. It keeps no state: everything lives in the screen's cells.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DOSScreen.hpp"

// One entry of a pull-down menu.
struct TPMenuItem {
    std::string display;
    int hotIdx = 0; // position of the hot letter in display
    std::string shortcut;
    bool hi = false;  // the highlighted entry
    bool sep = false; // a separator line instead of an entry
    bool dis = false; // greyed out
};

// A pull-down menu with where it sits and what the script shows while it is open.
struct TPMenu {
    std::string title;
    int titleCol = 1; // first column of the title in the menu bar
    int boxCol = 1;   // left edge of the box
    int width = 1;    // inner width of the box
    std::vector<TPMenuItem> items;
    std::string status;
    int waitMs = 0;
};

class TurboPascalScreen {
  public:
    explicit TurboPascalScreen(DOSScreen& screen) : screen_(screen) {}

    void tpPutText(std::string_view text, int col, int row, std::uint8_t fg, std::uint8_t bg);
    void tpDrawIDE();
    void tpDrawMenuBar();
    void tpDrawEditTitleBar();
    void tpUpdateVerticalScrollbar(double progress);
    void tpDrawBottomBorder(int line, int col);
    void tpDrawStatusBar(std::string_view context);
    void tpDrawShadow(int col, int row, int width, int height);
    void tpScrollEditAreaUp();
    void tpRepaintEditAreaFromSource();
    static std::uint8_t tpColor(std::string_view line);
    void tpOpenMenu(const TPMenu& menu);
    void tpCloseMenu(const TPMenu& menu);
    void tpDrawDialogFrame(std::string_view title);
    // One text line inside the dialog box: its row blanked in the colours, then the text.
    void tpDialogLine(int row, std::string_view text, std::uint8_t fg = 0, std::uint8_t bg = 7);

  private:
    void drawTitleBar(std::string_view fileName);
    void drawLeftFrame();
    void blank(int fromCol, int toCol, int row, std::uint8_t fg, std::uint8_t bg);

    DOSScreen& screen_;
};
