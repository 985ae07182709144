// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The welcome panel shown shortly after launch: the monitor widget above a caption, hung under
// the status item, or set above or beside it where the desktop's panel is at the bottom or a side. The layout
// is worked out here; the window system draws it through WelcomePresenter.
#include <functional>
#include <optional>
#include <string>
#include <utility>

// Desktop coordinates in logical pixels, y growing downward.
struct PanelRect {
    double x = 0, y = 0, width = 0, height = 0;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const PanelRect&) const = default;
};

struct PanelPoint {
    double x = 0, y = 0;
    bool operator==(const PanelPoint&) const = default;
};

struct PanelSize {
    double width = 0, height = 0;
    bool operator==(const PanelSize&) const = default;
};

struct WelcomeLayout {
    PanelRect frame;    // the panel window
    PanelPoint monitor; // the monitor's top left inside the panel
    PanelPoint caption; // the caption's top left inside the panel
};

namespace Welcome {
inline constexpr double kMonitorWidth = 460;
inline constexpr double kSideMargin = 70;  // each side of the monitor
inline constexpr double kExtraHeight = 80; // 10 between monitor and caption, 70 below the caption
inline constexpr double kCaptionGap = 10;
inline constexpr double kScreenInset = 8; // the monitor keeps this far from the visible frame's sides
inline constexpr double kButtonGap = 4;   // between the status item and the panel
inline constexpr double kFadeInSeconds = 0.15;
inline constexpr double kDismissAfterSeconds = 8;
inline constexpr double kPowerOffWaitSeconds = 0.9;
inline constexpr double kFadeOutSeconds = 0.25;

inline const char* const kTitle = "Welcome to Pelmora!";
// The hint under the title, by the side of the work area the status item is on.
inline const char* const kSubtitle = "Start it from C:\\> in the menu bar above.";
inline const char* const kSubtitleBelow = "Start it from C:\\> in the menu bar below.";
inline const char* const kSubtitleLeft = "Start it from C:\\> in the menu bar on the left.";
inline const char* const kSubtitleRight = "Start it from C:\\> in the menu bar on the right.";

// The side of the work area the status item is on.
enum class Edge { top, bottom, left, right };

// The monitor widget's height for a width: (width - 50) * 3/4 + 81.2.
double monitorHeight(double width);

// Where the status item is next to the visible frame: beyond one of its sides, or, inside it,
// nearest to which. Without a visible frame: the top.
Edge edgeOf(const PanelRect& button, const std::optional<PanelRect>& visible);
const char* subtitleFor(Edge edge);

// For a tray that keeps its icon's place to itself: the icon is taken to be at the end of the
// desktop panel, which sits on the side where the screen reaches furthest beyond the work area
// (its right end, or its bottom end for a panel at the left or right); at the top right when the
// work area is the whole screen.
PanelRect assumedButton(const PanelRect& screen, const PanelRect& visible);

// The monitor's width: 460, or less where the panel would not fit the visible frame beside the
// button (a small screen, a large scale), so that the whole panel stays inside it and clear of
// the button.
double fittingMonitorWidth(const PanelRect& button, const std::optional<PanelRect>& visible,
                           PanelSize caption, Edge edge);

// Where the panel and its parts go: next to the button on the side away from the edge (under an
// item at the top, above one at the bottom, beside one at the left or right), the monitor kept
// off the visible frame's sides, the panel inside it from top to bottom. Without a visible frame
// nothing is clamped.
WelcomeLayout layout(const PanelRect& button, const std::optional<PanelRect>& visible, PanelSize monitor,
                     PanelSize caption, Edge edge);
} // namespace Welcome

// The window-system side of the panel. Main thread only.
class WelcomePresenter {
  public:
    virtual ~WelcomePresenter() = default;
    // The status item's button on the desktop; none when it has no button or no window.
    virtual std::optional<PanelRect> statusButtonFrame() = 0;
    // The visible frame of the screen that shows the button, else of the primary screen; none
    // without any screen.
    virtual std::optional<PanelRect> visibleFrame() = 0;
    // Builds the hidden panel with the monitor (switched off) and the caption box; a click on the
    // panel runs `onClick`, one on the monitor's POWER button `onPowerButton`. Answers the
    // monitor's and the caption's sizes.
    virtual std::pair<PanelSize, PanelSize> build(double monitorWidth, const std::string& title,
                                                  const std::string& subtitle, std::function<void()> onClick,
                                                  std::function<void()> onPowerButton) = 0;
    // Sets the panel at its place, fully transparent, in front of everything but not key.
    virtual void place(const WelcomeLayout& layout) = 0;
    // Takes the panel's opacity to `alpha` over `seconds`, then runs `done` (if set).
    virtual void fade(double alpha, double seconds, std::function<void()> done) = 0;
    virtual void powerOnMonitor(bool animated) = 0;
    virtual void powerOffMonitor(bool animated) = 0;
    // Orders the panel out and lets the monitor go.
    virtual void close() = 0;
    virtual bool reduceMotion() = 0;
    // Seconds until the status item's place can be trusted: a tray that starts with Pelmora
    // (at login) takes the item in moments after launch. 0: now.
    virtual double statusItemSettlesIn() { return 0; }
};
