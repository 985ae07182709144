// SPDX-License-Identifier: GPL-2.0-or-later
#include "WelcomePanel.hpp"

#include <algorithm>
#include <cmath>

namespace Welcome {

// At the full width of 460 this gives 410 * 3/4 + 81.2 = 388.7. fittingMonitorWidth inverts this
// formula, so the two must change together.
double monitorHeight(double width) {
    return (width - 50) * 3.0 / 4.0 + 81.2;
}

Edge edgeOf(const PanelRect& button, const std::optional<PanelRect>& visible) {
    if (!visible) return Edge::top;
    const PanelRect& v = *visible;
    // Above and below are tested before the sides, so a button beyond a corner counts as top or
    // bottom.
    if (button.midY() < v.y) return Edge::top;
    if (button.midY() > v.bottom()) return Edge::bottom;
    if (button.midX() < v.x) return Edge::left;
    if (button.midX() > v.right()) return Edge::right;
    const double top = button.midY() - v.y, bottom = v.bottom() - button.midY();
    const double left = button.midX() - v.x, right = v.right() - button.midX();
    const double nearest = std::min({top, bottom, left, right});
    // Comparing doubles for equality works here because nearest is a copy of one of the four. Ties
    // go to the top, then bottom, then left.
    if (nearest == top) return Edge::top;
    if (nearest == bottom) return Edge::bottom;
    return nearest == left ? Edge::left : Edge::right;
}

const char* subtitleFor(Edge edge) {
    switch (edge) {
    case Edge::top:
        break;
    case Edge::bottom:
        return kSubtitleBelow;
    case Edge::left:
        return kSubtitleLeft;
    case Edge::right:
        return kSubtitleRight;
    }
    return kSubtitle;
}

// Each result has its centre 12 beyond the work area, which is how edgeOf then recognises the
// side. With a screen of 1920 x 1080 and a work area 1040 high from the top, the bottom gap is 40
// and the button becomes 24 x 24 at (1896, 1040). A side equal to the top gap loses to the top.
PanelRect assumedButton(const PanelRect& screen, const PanelRect& visible) {
    constexpr double size = 24;
    const double top = visible.y - screen.y, bottom = screen.bottom() - visible.bottom();
    const double left = visible.x - screen.x, right = screen.right() - visible.right();
    const double widest = std::max({top, bottom, left, right});
    if (widest > 0 && widest == bottom && bottom > top)
        return {visible.right() - size, visible.bottom(), size, size};
    if (widest > 0 && widest == left && left > top)
        return {visible.x - size, visible.bottom() - size, size, size};
    if (widest > 0 && widest == right && right > top)
        return {visible.right(), visible.bottom() - size, size, size};
    return {visible.right() - size, visible.y - size, size, size};
}

double fittingMonitorWidth(const PanelRect& button, const std::optional<PanelRect>& visible,
                           PanelSize caption, Edge edge) {
    if (!visible) return kMonitorWidth;
    // A button at the left or right takes no height from the panel, so the full height counts
    // there.
    double room = visible->height;
    if (edge == Edge::top) room = visible->bottom() - std::max(visible->y, button.bottom() + kButtonGap);
    if (edge == Edge::bottom) room = std::min(visible->bottom(), button.y - kButtonGap) - visible->y;
    // The panel's height is the caption's, the monitor's and 80; the monitor's is (w - 50) * 3/4 + 81.2.
    const double byHeight = (room - caption.height - kExtraHeight - 81.2) * 4.0 / 3.0 + 50;
    // Only the insets are taken off, not the 70 side margins, which may reach past the visible
    // frame.
    const double byWidth = visible->width - 2 * kScreenInset;
    const double width = std::floor(std::min({kMonitorWidth, byHeight, byWidth}));
    // Below this the tube shows too few letters to be read; the panel then overhangs.
    return std::max(width, 200.0);
}

WelcomeLayout layout(const PanelRect& button, const std::optional<PanelRect>& visible, PanelSize monitor,
                     PanelSize caption, Edge edge) {
    const double width = monitor.width + 2 * kSideMargin;
    const double height = caption.height + monitor.height + kExtraHeight;
    // Until the frame is filled in, x is the monitor's left edge, not the panel's. With the
    // button's centre at 1900 and a visible right edge of 1920, a 460 monitor starts at 1670 and
    // is pulled back to 1452.
    double x = button.midX() - monitor.width / 2;
    if (edge == Edge::left) x = button.right() + kButtonGap;
    if (edge == Edge::right) x = button.x - kButtonGap - monitor.width;
    if (visible) {
        if (x <= visible->x + kScreenInset) x = visible->x + kScreenInset;
        // Checked second, so on a screen narrower than the monitor the right edge wins.
        if (x > visible->right() - monitor.width - kScreenInset)
            x = visible->right() - monitor.width - kScreenInset;
    }
    double y = button.bottom() + kButtonGap;
    // The full panel height is subtracted, so the panel's bottom, not the monitor's, ends 4 above
    // the button.
    if (edge == Edge::bottom) y = button.y - kButtonGap - height;
    // Beside the item, the monitor's middle level with it.
    if (edge == Edge::left || edge == Edge::right) y = button.midY() - monitor.height / 2;
    if (visible) {
        // Inside the screen's work area: never over the desktop's panel nor off the screen. Too
        // tall for it, the top wins.
        y = std::min(y, visible->bottom() - height);
        y = std::max(y, visible->y);
    }
    WelcomeLayout out;
    // Moving the frame left by the margin and the monitor right by the same amount inside it puts
    // the monitor at x on the desktop.
    out.frame.x = x - kSideMargin;
    out.frame.y = y;
    out.frame.width = width;
    out.frame.height = height;
    out.monitor = {kSideMargin, 0};
    out.caption = {(width - caption.width) / 2, monitor.height + kCaptionGap};
    return out;
}

} // namespace Welcome
