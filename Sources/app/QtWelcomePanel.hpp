// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The welcome panel on the desktop: a borderless window above everything that never takes the
// focus, with the CRT monitor widget and the caption box. Without the shared font the
// monitor is a plain dark area of the widget's size.
#include <functional>
#include <memory>
#include <optional>

#include <QRect>

#include "QtX11Selection.hpp"
#include "WelcomePanel.hpp"

class CRTMonitorView;
class DOSFont;
class QTimer;
class QWidget;
class QtWelcomeWindow;

class QtWelcomePanel final : public WelcomePresenter {
  public:
    using ButtonFrame = std::function<std::optional<QRect>()>;
    // `translucent` says whether transparent parts of a window show the desktop behind them.
    // `font` answers the shared DOSFont for the monitor widget; without one the area stays dark.
    // `settlesIn` answers how long the status item may still move into a tray that is starting.
    QtWelcomePanel(ButtonFrame button, std::function<bool()> translucent,
                   std::function<const DOSFont*()> font = {}, std::function<double()> settlesIn = {});
    ~QtWelcomePanel() override;

    std::optional<PanelRect> statusButtonFrame() override;
    std::optional<PanelRect> visibleFrame() override;
    std::pair<PanelSize, PanelSize> build(double monitorWidth, const std::string& title,
                                          const std::string& subtitle, std::function<void()> onClick,
                                          std::function<void()> onPowerButton) override;
    void place(const WelcomeLayout& layout) override;
    void fade(double alpha, double seconds, std::function<void()> done) override;
    void powerOnMonitor(bool animated) override;
    void powerOffMonitor(bool animated) override;
    void close() override;
    bool reduceMotion() override;
    double statusItemSettlesIn() override { return settlesIn_ ? settlesIn_() : 0; }

    // The caption box of a title and a subtitle: their fitting widths and heights rounded up,
    // 22 at the sides, 12 above and below, 3 between the lines.
    static PanelSize captionSize(const std::string& title, const std::string& subtitle);

    // The panel's window while it exists.
    QWidget* window() const;

  private:
    ButtonFrame button_;
    std::function<bool()> translucent_;
    std::function<const DOSFont*()> font_;
    std::function<double()> settlesIn_;
    std::unique_ptr<QtWelcomeWindow> window_;
    CRTMonitorView* monitor_ = nullptr; // a child of window_
    std::unique_ptr<QTimer> fade_;
    std::unique_ptr<QtX11Selection::Watch> compositorWatch_;
    bool composited_ = false; // a compositor shows the panel's opacity
    PanelSize monitorSize_, captionSize_;
};
