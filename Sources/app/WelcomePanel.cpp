// SPDX-License-Identifier: GPL-2.0-or-later
#include "WelcomePanel.hpp"

#include <algorithm>

namespace Welcome {

double monitorHeight(double width) {
    return (width - 50) * 3.0 / 4.0 + 81.2;
}

bool panelAbove(const PanelRect& button, const std::optional<PanelRect>& visible) {
    return visible && button.midY() > visible->midY();
}

WelcomeLayout layout(const PanelRect& button, const std::optional<PanelRect>& visible, PanelSize monitor,
                     PanelSize caption, bool above) {
    const double width = monitor.width + 2 * kSideMargin;
    const double height = caption.height + monitor.height + kExtraHeight;
    double x = button.midX() - monitor.width / 2;
    if (visible) {
        if (x <= visible->x + kScreenInset) x = visible->x + kScreenInset;
        // Checked second, so on a screen narrower than the monitor the right edge wins.
        if (x > visible->right() - monitor.width - kScreenInset)
            x = visible->right() - monitor.width - kScreenInset;
    }
    double y = above ? button.y - kButtonGap - height : button.bottom() + kButtonGap;
    if (visible) {
        // Inside the screen's work area: never over the desktop's panel nor off the screen. Too
        // tall for it, the top wins.
        y = std::min(y, visible->bottom() - height);
        y = std::max(y, visible->y);
    }
    WelcomeLayout out;
    out.frame.x = x - kSideMargin;
    out.frame.y = y;
    out.frame.width = width;
    out.frame.height = height;
    out.monitor = {kSideMargin, 0};
    out.caption = {(width - caption.width) / 2, monitor.height + kCaptionGap};
    return out;
}

} // namespace Welcome
