// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The building blocks of the settings pages: group boxes and hairlines, the snapping slider with
// its ticks, the switch, the number stepper, the level control, the link button, the sidebar's
// panel and glow, and the forecast bar. Plain widgets; the pages put them together.
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include "AutorunForecast.hpp"

// Fonts at the sizes the pages are drawn in (points of the design, pixels at scale 1).
QFont settingsFont(double size, QFont::Weight weight = QFont::Normal);
QFont settingsMonoDigitFont(double size, QFont::Weight weight = QFont::Normal);
QFont settingsMonoFont(double size);

// Every label the pages make: plain text always, so no outside text can turn into markup.
QLabel* makePlainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);

// A view that shows `role` in the page outline dump (rows, sections, the header).
void setOutlineRole(QWidget* w, const char* role);
QString outlineRole(const QWidget* w);

class HairlineView final : public QWidget {
  public:
    explicit HairlineView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 1}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A box with rounded corners around rows, a hairline between each two.
class SettingsGroupView final : public QWidget {
  public:
    explicit SettingsGroupView(const std::vector<QWidget*>& rows, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A slider that settles on whole values when let go, and steps by one on the arrow keys. The
// position is kept in hundredths, so a drag passes through values between the whole ones.
class StepSlider final : public QSlider {
  public:
    explicit StepSlider(int minimum, int maximum, QWidget* parent = nullptr);

    static constexpr int kResolution = 100;
    double position() const { return value() / static_cast<double>(kResolution); }
    void setPosition(double v);
    int minimumWhole() const { return minimum() / kResolution; }
    int maximumWhole() const { return maximum() / kResolution; }
    // Sent whenever the user moves it, and once more after a release that snapped it.
    std::function<void(double)> onAction;
    // After every release, snapped or not.
    std::function<void()> onRelease;
    void step(double delta);
    // Where the knob's centre is at `whole`, in this slider's coordinates.
    double knobCentre(int whole) const;
    // What a release at the current position does (also for tests).
    void release();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    bool settingByCode_ = false;
};

class SliderTicksView final : public QWidget {
  public:
    SliderTicksView(int count, StepSlider* slider, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 5}; }
    // The x of each tick, as drawn.
    std::vector<int> tickPositions() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int count_;
    QPointer<StepSlider> slider_;
};

// An on/off switch.
class SettingsSwitch final : public QAbstractButton {
  public:
    explicit SettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }
    // Sent when the user flips it (not when the page sets it).
    std::function<void(bool)> onToggle;

  protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;
};

// Two small arrows that count up and down within a range, without wrapping.
class NumberStepper final : public QWidget {
  public:
    NumberStepper(int minimum, int maximum, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {15, 22}; }
    int value() const { return value_; }
    void setValue(int v);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    std::function<void(int)> onChange;
    void stepBy(int delta);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    int minimum_, maximum_, value_;
};

// One of four levels at a time, Off to Often, each segment 62 wide.
class LevelControl final : public QWidget {
  public:
    LevelControl(const std::vector<QString>& labels, int tag, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment);
    int tag() const { return tag_; }
    int segmentCount() const { return static_cast<int>(labels_.size()); }
    const QString& label(int i) const { return labels_[static_cast<std::size_t>(i)]; }
    std::function<void(int segment)> onSelect;
    static constexpr int kSegmentWidth = 62;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void choose(int segment);
    std::vector<QString> labels_;
    int tag_;
    int selected_ = -1;
};

// An underlined text in the link colour that runs its handler when clicked.
class LinkButton final : public QAbstractButton {
  public:
    LinkButton(const QString& title, const QString& accessibilityLabel, std::function<void()> action,
               QWidget* parent = nullptr);
    // Opens `url` through `open`; its label says so.
    static LinkButton* opening(const QString& title, const std::string& url,
                               std::function<void(const std::string&)> open, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::function<void()> handler_;
};

class SidebarPanelView final : public QWidget {
  public:
    explicit SidebarPanelView(QWidget* parent = nullptr) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override;
};

class SidebarGlowView final : public QWidget {
  public:
    explicit SidebarGlowView(QWidget* parent = nullptr) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override;
};

// One hour of autorun as a bar of coloured blocks over a minute axis.
class AutorunForecastView final : public QWidget {
  public:
    explicit AutorunForecastView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 36}; }
    void setBlocks(std::vector<ForecastBlock> blocks);
    const std::vector<ForecastBlock>& blocks() const { return blocks_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<ForecastBlock> blocks_;
};

// The ring that tells which control has the keyboard focus, just inside `r`.
void drawFocusRing(QPainter& p, const QWidget* w, const QRectF& r, double radius);

// A ring laid over a control while it has the keyboard focus: the toolkit's own sign of it on a
// pop-up, push button or text field is a thin border that some desktops and the dark appearance
// leave hard to see, and a ring on a switch would vanish on its coloured track. `outside`: the
// ring stands 3 points around the control, on the row; else just inside its edge (for a
// viewer that fills its box).
class FocusRingOverlay final : public QWidget {
  public:
    static constexpr int kGap = 3;
    static void attach(QWidget* control, double radius, bool outside = true);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    FocusRingOverlay(QWidget* control, double radius, bool outside);
    void place();
    QWidget* control_;
    double radius_;
    bool outside_;
};

// Dims a view (alpha 0.42) and disables the controls in it, or undoes both.
void setDimmed(QWidget* view, bool dimmed, double alpha = 0.42);
double dimAlpha(const QWidget* view);
// Enables or disables every control in a view tree; other views are only walked through.
void setControlsEnabled(QWidget* view, bool on);
bool isControl(const QWidget* w);
