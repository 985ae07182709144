// SPDX-License-Identifier: GPL-2.0-or-later
#include "SettingsWidgets.hpp"

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include "SettingsArt.hpp"

// Provides the fonts, labels and self-painted controls of the settings window, and the functions
// that disable and dim whole parts of it. Controls report changes made by the user through
// callbacks such as onAction or onChange, while their setters stay silent, so loading a stored
// value does not write it back. Colours of the painted parts are looked up at each paint. Dimming
// works through a tree of widgets: controls are disabled, texts get a fainter ink and pictures an
// opacity, with the needed state kept in dynamic properties on the widgets.
QFont settingsFont(double size, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPointSizeF(size * 0.75); // design points are pixels at scale 1, on a 96 dpi desktop
    f.setWeight(weight);
    return f;
}

QFont settingsMonoDigitFont(double size, QFont::Weight weight) {
    return settingsFont(size, weight);
}

QFont settingsMonoFont(double size) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Pixels to points as in settingsFont: 13 becomes 9.75 points, which is 13 pixels at 96 dpi.
    f.setPointSizeF(size * 0.75);
    return f;
}

QLabel* makePlainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Set before the text, so that a path or title with angle brackets is never taken for markup.
    // It also lets shade recolour the label, as that skips rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

void setOutlineRole(QWidget* w, const char* role) {
    w->setProperty("pelmoraRole", QString::fromLatin1(role));
}

QString outlineRole(const QWidget* w) {
    // A widget without a role gives an empty string.
    return w->property("pelmoraRole").toString();
}

HairlineView::HairlineView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HairlineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SettingsArt::hairline(this));
}

SettingsGroupView::SettingsGroupView(const std::vector<QWidget*>& rows, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Lines go between rows only: three rows get two. Adding a row to the layout also makes
        // this group its parent, and so its owner.
        if (i > 0) stack->addWidget(new HairlineView(this));
        stack->addWidget(rows[i]);
    }
}

void SettingsGroupView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SettingsArt::hairline(this), 1));
    p.setBrush(SettingsArt::groupFill(this));
    // A pen one wide is centred on its path, so the half-pixel inset puts the outline on whole
    // pixels and keeps it inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

StepSlider::StepSlider(int minimum, int maximum, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The slider counts in fractions of a step, kResolution to each whole value, so that the knob
    // can glide between stops while it is dragged. Value 3 is stored as 3 * kResolution.
    setRange(minimum * kResolution, maximum * kResolution);
    setSingleStep(kResolution);
    setPageStep(kResolution);
    setFocusPolicy(Qt::StrongFocus);
    // Qt sends valueChanged for changes by the user and by code alike; the flag set in setPosition
    // tells them apart. While dragging, onAction may receive values between two stops.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
        if (!settingByCode_ && onAction) onAction(position());
    });
}

void StepSlider::setPosition(double v) {
    // The flag needs to stand only around setValue, because the signal is delivered before that
    // call returns.
    settingByCode_ = true;
    setValue(static_cast<int>(std::lround(v * kResolution)));
    settingByCode_ = false;
}

double StepSlider::knobCentre(int whole) const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Asks the style where the knob would stand at this value, without moving the real one, so the
    // ticks line up in whatever style is in use.
    opt.sliderPosition = whole * kResolution;
    opt.sliderValue = whole * kResolution;
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    return handle.x() + handle.width() / 2.0;
}

void StepSlider::step(double delta) {
    // Rounds before stepping, so a knob between stops lands on one: 3.4 plus 1 gives 4, 3.6 plus 1
    // gives 5. setPosition is silent, which makes the call below the only report.
    const double whole = std::lround(position()) + delta;
    const double clamped = std::min<double>(std::max<double>(whole, minimumWhole()), maximumWhole());
    setPosition(clamped);
    if (onAction) onAction(clamped); // also when it stays where it was
}

void StepSlider::release() {
    const long whole = std::lround(position());
    // Compared in the slider's own units, so a knob already on a stop causes no second report. One
    // let go at 3.4 goes to 3 and reports 3; onRelease comes last, when the value has settled.
    if (whole * kResolution != value()) {
        setPosition(static_cast<double>(whole));
        if (onAction) onAction(static_cast<double>(whole));
    }
    if (onRelease) onRelease();
}

void StepSlider::mousePressEvent(QMouseEvent* e) {
    // A click beside the knob takes it there at once, as a drag would.
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    if (e->button() == Qt::LeftButton && !handle.contains(e->position().toPoint())) {
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        // The knob's left edge travels the groove's length less its own width, and half a knob is
        // taken off so that its centre meets the pointer. With a groove of 220 from 0 and a knob
        // of 20, a click at 110 gives 100 of 200, the middle of the range.
        const int span = groove.width() - handle.width();
        const int x = static_cast<int>(e->position().x()) - groove.x() - handle.width() / 2;
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(span, 1)));
    }
    // Comes after the jump, so the base class finds the knob under the pointer and a drag can go
    // on from there.
    QSlider::mousePressEvent(e);
}

void StepSlider::mouseReleaseEvent(QMouseEvent* e) {
    // The base class has to end the drag first; only then may release move the knob to its stop.
    QSlider::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) release();
}

void StepSlider::keyPressEvent(QKeyEvent* e) {
    // The arrows are handled here to get step's rounding and its report at the ends of the range.
    // Other keys keep QSlider's behaviour and report through valueChanged.
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        step(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        step(+1);
        break;
    default:
        QSlider::keyPressEvent(e);
    }
}

SliderTicksView::SliderTicksView(int count, StepSlider* slider, QWidget* parent)
    : QWidget(parent), count_(count), slider_(slider) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<int> SliderTicksView::tickPositions() const {
    std::vector<int> xs;
    // One tick would divide by zero below, as the distance is split into count_ - 1 parts.
    if (count_ < 2 || !slider_) return xs;
    // Both widgets are mapped to their window, so the ticks need not share a parent with the
    // slider. x1 takes the same offset with the knob at the last stop.
    const double x0 = slider_->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x() +
                      slider_->knobCentre(slider_->minimumWhole());
    const double x1 =
        x0 - slider_->knobCentre(slider_->minimumWhole()) + slider_->knobCentre(slider_->maximumWhole());
    for (int i = 0; i < count_; ++i)
        xs.push_back(static_cast<int>(std::lround(x0 + i * (x1 - x0) / (count_ - 1) - 0.5)));
    return xs;
}

void SliderTicksView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int x : tickPositions())
        p.fillRect(QRect(x, 0, 1, height()), SettingsArt::tertiaryLabel(this));
}

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SettingsSwitch::nextCheckState() {
    // Qt calls this when the button is clicked, by mouse or key, but not from setChecked. So
    // onToggle needs no guard flag when code sets the switch.
    QAbstractButton::nextCheckState();
    if (onToggle) onToggle(isChecked());
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    // Leaves 2 pixels around the knob: a switch 22 high has a track of 20 and a knob of 16.
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    const QRectF knob(x, track.top() + 2, d, d);
    if (!isEnabled()) {
        // Dimmed, still 3:1 against the rows: on is a filled track with the knob on the right,
        // off an outlined one with the knob on the left, telling them apart without colour.
        const QColor ground = SettingsArt::rowGround(this);
        // Starts from the Active colours, since the palette's colours for a disabled widget may
        // already be faded and would be dimmed twice.
        const QColor line =
            SettingsArt::dimmedInk(palette().color(QPalette::Active, QPalette::WindowText), ground);
        QColor fill = SettingsArt::dimmedInk(SettingsArt::accent(this), ground);
        // dimmedInk leaves an ink that is already faint as it is, so its limit alone does not lift
        // a pale accent to 3:1.
        if (SettingsArt::contrast(fill, ground) < 3.0) fill = line; // an accent too pale for it
        p.setPen(isChecked() ? Qt::NoPen : QPen(line, 1.2));
        p.setBrush(isChecked() ? fill : QColor(Qt::transparent));
        // The inset of 0.6 is half the pen, which keeps the outline of the off position within the
        // track.
        p.drawRoundedRect(isChecked() ? track : track.adjusted(0.6, 0.6, -0.6, -0.6), radius, radius);
        p.setPen(isChecked() ? Qt::NoPen : QPen(line, 1.2));
        p.setBrush(isChecked() ? QColor(Qt::white) : ground);
        p.drawEllipse(isChecked() ? knob : knob.adjusted(0.6, 0.6, -0.6, -0.6));
        return;
    }
    QColor off = SettingsArt::isDark(this) ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? SettingsArt::accent(this) : off);
    p.drawRoundedRect(track, radius, radius);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(knob.translated(0, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    // The focus ring stands around the switch (FocusRingOverlay): on the track it would vanish.
}

void drawFocusRing(QPainter& p, const QWidget* w, const QRectF& r, double radius) {
    // Saves the painter because callers go on drawing with it; NumberStepper paints its arrows
    // after the ring.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(SettingsArt::focusRing(w), 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

void FocusRingOverlay::attach(QWidget* control, double radius, bool outside) {
    // A ring outside has to live in the control's parent; without one it is drawn inside. Either
    // way its Qt parent owns the new overlay, so no pointer is kept.
    if (outside && !control->parentWidget()) outside = false;
    new FocusRingOverlay(control, radius, outside);
}

FocusRingOverlay::FocusRingOverlay(QWidget* control, double radius, bool outside)
    : QWidget(outside ? control->parentWidget() : control), control_(control), radius_(radius),
      outside_(outside) {
    // The ring lies on top of the control and must let clicks through to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    control->installEventFilter(this);
    // Gone with its control, also when the ring lives beside it.
    if (outside) connect(control, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRingOverlay::place() {
    if (!outside_) {
        setGeometry(control_->rect());
        raise();
        return;
    }
    // On the nearest view around the control with room for the whole ring, so none of it is cut.
    QWidget* host = control_->parentWidget();
    // The control's geometry is in its parent's coordinates, which is what the climb below starts
    // from.
    QRect r = control_->geometry().adjusted(-kGap, -kGap, kGap, kGap);
    while (!host->rect().contains(r) && host->parentWidget() && !host->isWindow()) {
        // Must come before host moves up, as host's position is what turns r into the next view's
        // coordinates. A ring at (-3, -3) in a host standing at (10, 5) becomes (7, 2) one level
        // up. The climb ends at the window even if the ring does not fit there.
        r.translate(host->pos());
        host = host->parentWidget();
    }
    // Reparenting only when the host differs spares the hiding and showing on ordinary moves.
    if (parentWidget() != host) {
        const bool shown = isVisible();
        setParent(host); // which hides it
        setVisible(shown);
    }
    setGeometry(r);
    raise();
}

bool FocusRingOverlay::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        place();
        show();
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Hide is needed for rings outside: they are not children of the control and would stay on
        // screen without it.
        hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A hidden ring may go stale, since the next FocusIn places it anew.
        if (isVisible()) place();
        break;
    case QEvent::ChildAdded:
        // A scroll bar or a viewport added later would cover a ring inside.
        if (isVisible()) raise();
        break;
    default:
        break;
    }
    // The filter only watches, so the control still gets each event.
    return false;
}

void FocusRingOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A ring further out needs a radius larger by the same gap to run parallel to the control's
    // corner.
    drawFocusRing(p, this, QRectF(rect()), outside_ ? radius_ + kGap : radius_);
}

NumberStepper::NumberStepper(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
}

void NumberStepper::setValue(int v) {
    // Brings a stored value from outside the range to the nearest limit without calling onChange.
    // The minimum must not exceed the maximum, as std::clamp requires.
    value_ = std::clamp(v, minimum_, maximum_);
    update();
}

void NumberStepper::stepBy(int delta) {
    const int next = std::clamp(value_ + delta, minimum_, maximum_);
    // At a limit nothing is reported, unlike StepSlider::step. Otherwise value_ is set before
    // onChange, so a callback that reads the stepper sees the new number.
    if (next == value_) return;
    value_ = next;
    update();
    if (onChange) onChange(value_);
}

void NumberStepper::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled() || e->button() != Qt::LeftButton) return;
    // The upper half counts up: in a stepper 24 high, 11.5 adds one and 12 takes one away.
    stepBy(e->position().y() < height() / 2.0 ? +1 : -1);
}

void NumberStepper::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Up)
        stepBy(+1);
    else if (e->key() == Qt::Key_Down)
        stepBy(-1);
    else
        QWidget::keyPressEvent(e);
}

void NumberStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ground = SettingsArt::rowGround(this);
    const QColor ink =
        isEnabled() ? palette().color(QPalette::ButtonText)
                    : SettingsArt::dimmedInk(palette().color(QPalette::Active, QPalette::ButtonText), ground);
    p.setPen(QPen(isEnabled() ? SettingsArt::hairline(this).darker(150) : ink, 1));
    p.setBrush(isEnabled() ? palette().color(QPalette::Button) : ground);
    p.drawRoundedRect(r, 4, 4);
    p.drawLine(QPointF(r.left() + 2, r.center().y()), QPointF(r.right() - 2, r.center().y()));
    if (hasFocus()) drawFocusRing(p, this, QRectF(rect()), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const double cx = r.center().x();
    // The middles of the two halves; each arrow is 6 wide and 4 high around one of them.
    const double top = r.top() + r.height() * 0.25, bottom = r.top() + r.height() * 0.75;
    p.drawPolygon(QPolygonF({QPointF(cx - 3, top + 2), QPointF(cx + 3, top + 2), QPointF(cx, top - 2)}));
    p.drawPolygon(
        QPolygonF({QPointF(cx - 3, bottom - 2), QPointF(cx + 3, bottom - 2), QPointF(cx, bottom + 2)}));
}

LevelControl::LevelControl(const std::vector<QString>& labels, int tag, QWidget* parent)
    : QWidget(parent), labels_(labels), tag_(tag) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
    setFont(settingsFont(13));
}

QSize LevelControl::sizeHint() const {
    // The 4 is a margin of 2 at each side, which painting and hit testing count on as well.
    return {segmentCount() * kSegmentWidth + 4, 24};
}

void LevelControl::setSelectedSegment(int segment) {
    // A segment out of range means that none is chosen, kept as -1. onSelect is not called here,
    // only from choose.
    selected_ = segment >= 0 && segment < segmentCount() ? segment : -1;
    update();
}

void LevelControl::choose(int segment) {
    if (segment < 0 || segment >= segmentCount() || segment == selected_) return;
    selected_ = segment;
    update();
    if (onSelect) onSelect(segment);
}

void LevelControl::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled() || e->button() != Qt::LeftButton) return;
    // The cast cuts toward zero, so a click in the left margin still counts as segment 0. One in
    // the right margin gives segmentCount(), which choose turns away.
    choose(static_cast<int>((e->position().x() - 2) / kSegmentWidth));
}

void LevelControl::keyPressEvent(QKeyEvent* e) {
    // With nothing chosen, -1, both arrows pick the first segment: left gives max(0, -2), right
    // gives -1 + 1.
    if (e->key() == Qt::Key_Left)
        choose(std::max(0, selected_ - 1));
    else if (e->key() == Qt::Key_Right)
        choose(std::min(segmentCount() - 1, selected_ + 1));
    else
        QWidget::keyPressEvent(e);
}

void LevelControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = SettingsArt::isDark(this);
    // Dimmed, the words and the chosen segment's outline keep 3:1 against the rows.
    const QColor dimmedInk =
        SettingsArt::dimmedInk(palette().color(QPalette::Active, QPalette::WindowText),
                               SettingsArt::rowGround(this), 0.42, SettingsArt::kTextContrast);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 15));
    p.drawRoundedRect(r, 6, 6);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRectF seg(2 + i * kSegmentWidth, 2, kSegmentWidth, height() - 4);
        if (i == selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 30));
            // A faint shadow half a pixel lower, drawn first so that the segment covers all but
            // its edge.
            p.drawRoundedRect(seg.adjusted(0, 0.5, 0, 0.5), 5, 5);
            p.setBrush(dark ? QColor(99, 99, 102) : Qt::white);
            if (!isEnabled()) {
                p.setPen(QPen(dimmedInk, 1.2));
                p.setBrush(dark ? QColor(58, 58, 62) : Qt::white);
            }
            p.drawRoundedRect(seg, 5, 5);
        } else if (i > 0 && i != selected_ + 1) {
            // Dividers are left out on both sides of the chosen segment. With four segments and
            // number 1 chosen, only the one before number 3 remains; with none chosen all three
            // are drawn.
            p.setPen(QPen(SettingsArt::hairline(this).darker(130), 1));
            p.drawLine(QPointF(seg.left(), seg.top() + 4), QPointF(seg.left(), seg.bottom() - 4));
        }
        p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : dimmedInk);
        p.drawText(seg, Qt::AlignCenter, labels_[static_cast<std::size_t>(i)]);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SettingsArt::accent(this), 1.5));
        p.drawRoundedRect(r, 6, 6);
    }
}

LinkButton::LinkButton(const QString& title, const QString& accessibilityLabel, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), handler_(std::move(action)) {
    setText(title);
    QFont f = settingsFont(13);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibilityLabel);
    setFocusPolicy(Qt::TabFocus);
    // The clicked() in the lambda is LinkButton's own method, which hides the signal of the same
    // name, so the call runs the handler and does not emit again.
    connect(this, &QAbstractButton::clicked, this, [this] { clicked(); });
}

LinkButton* LinkButton::opening(const QString& title, const std::string& url,
                                std::function<void(const std::string&)> open, QWidget* parent) {
    return new LinkButton(
        title, QStringLiteral("Open ") + title + QStringLiteral(" in the browser"),
        [url, open = std::move(open)] { open(url); }, parent);
}

QSize LinkButton::sizeHint() const {
    // Room around the text for the focus ring.
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 10, fm.height() + 6};
}

void LinkButton::clicked() {
    if (handler_) handler_();
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor ink = palette().color(QPalette::Link);
    if (isDown()) ink = ink.darker(130);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) drawFocusRing(p, this, QRectF(rect()), 4);
}

void SidebarPanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SettingsArt::glassEdge(this), 1));
    p.setBrush(SettingsArt::glassFill(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void SidebarGlowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    auto glow = [&](QPointF centre, double rx, double ry, QColor colour, double alpha) {
        p.save();
        p.translate(centre);
        // A radial gradient is round, so a circle is drawn and stretched to an ellipse. At 200 by
        // 600 the first glow has radii 168 and 252, which makes the scale 1.5.
        p.scale(1, ry / rx);
        QRadialGradient g(QPointF(0, 0), rx);
        // Both ends share one colour and differ only in opacity, so the glow fades out without
        // turning grey.
        QColor inner = colour, outer = colour;
        inner.setAlphaF(static_cast<float>(alpha));
        outer.setAlphaF(0);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), rx, rx);
        p.restore();
    };
    const double w = width(), h = height();
    // The centres lie in the left corners, so just a quarter of each ellipse falls inside the
    // view.
    glow(QPointF(0, 0), 0.84 * w, 0.42 * h, QColor(255, 170, 60), 0.28);
    glow(QPointF(0, h), 0.72 * w, 0.48 * h, QColor(0, 128, 128), 0.22);
}

AutorunForecastView::AutorunForecastView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AutorunForecastView::setBlocks(std::vector<ForecastBlock> blocks) {
    // The blocks point to their guests, so those descriptors must outlive the blocks shown here.
    blocks_ = std::move(blocks);
    update();
}

void AutorunForecastView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double W = width();
    const bool dark = SettingsArt::isDark(this);
    const QColor background = SettingsArt::windowFill(this);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, W, 18), 5, 5);
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, W, 18), background);
    // Blocks and checkerboard need hard edges; the smoothing was for the rounded clip.
    p.setRenderHint(QPainter::Antialiasing, false);
    double total = 0;
    for (const ForecastBlock& b : blocks_)
        total += b.seconds;
    // Without any duration only the empty bar is drawn, which also keeps the division below away
    // from zero.
    if (total > 0) {
        double x = 0;
        for (const ForecastBlock& b : blocks_) {
            const double w = b.seconds / total * W;
            // One pixel is left free as a gap, but a very short block still shows as one pixel.
            // 900 of 3600 seconds in a bar of 400 takes 100 and is drawn 99 wide; x moves on by
            // the full 100, so the gaps do not add up.
            const QRectF block(x, 0, std::max(w - 1, 1.0), 18);
            const QColor colour = SettingsArt::forecastColor(b.guest, dark);
            if (b.guest && b.guest->forecastDithered) {
                // The Atari's block is a checkerboard, like its desktop.
                p.fillRect(block, background);
                for (double y = 0; y < block.height(); y += 2) {
                    // Cells are 2 by 2 and stand 4 apart, with every other row shifted by 2. In a
                    // block from 0 to 99 the shifted row's last cell starts at 98 and is cut to 1
                    // wide.
                    const double start = block.left() + ((static_cast<int>(y / 2) % 2) ? 2 : 0);
                    for (double cx = start; cx < block.right(); cx += 4)
                        p.fillRect(QRectF(cx, y, std::min(2.0, block.right() - cx), 2), colour);
                }
            } else {
                p.fillRect(block, colour);
            }
            x += w;
        }
    }
    // Has to come before the labels, which lie below the clipped bar and would not show.
    p.restore();
    p.setFont(settingsMonoDigitFont(10.5));
    p.setPen(SettingsArt::tertiaryLabel(this));
    const QFontMetricsF fm(p.font());
    const double top = 21;
    auto label = [&](const QString& text, double x, Qt::Alignment align) {
        // The extra pixel in the rectangle below keeps rounding from cutting the last character.
        // The marks stand at fixed quarters of the width, so they match the bar when the blocks
        // add up to one hour.
        const double w = fm.horizontalAdvance(text);
        const double left = align == Qt::AlignLeft ? x : align == Qt::AlignRight ? x - w : x - w / 2;
        p.drawText(QRectF(left, top, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    };
    label(QStringLiteral("0 min"), 0, Qt::AlignLeft);
    label(QStringLiteral("15"), W * 0.25, Qt::AlignHCenter);
    label(QStringLiteral("30"), W * 0.5, Qt::AlignHCenter);
    label(QStringLiteral("45"), W * 0.75, Qt::AlignHCenter);
    label(QStringLiteral("60 min"), W, Qt::AlignRight);
}

bool isControl(const QWidget* w) {
    // The switch, the links and StepSlider are caught by their Qt base classes. The stepper and
    // the level control derive straight from QWidget and are named; another control of that kind
    // must be added, or setControlsEnabled passes it by.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           dynamic_cast<const NumberStepper*>(w) || dynamic_cast<const LevelControl*>(w);
}

namespace {

// Inks of a disabled standard control, kept at 3:1 against the rows.
void shadeDisabledInks(QWidget* w) {
    const QColor ground = SettingsArt::rowGround(w);
    QPalette pal = w->palette();
    if (qobject_cast<QAbstractSlider*>(w)) {
        // A disabled slider's filled part in grey, not in the accent that says it can be moved.
        pal.setColor(QPalette::Disabled, QPalette::Highlight,
                     SettingsArt::dimmedInk(pal.color(QPalette::Active, QPalette::WindowText), ground));
        w->setPalette(pal);
        return;
    }
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QPushButton*>(w))
        return;
    // Computed from the Active colours each time, so disabling twice does not fade the inks
    // further. Controls that paint themselves never get here and choose their disabled inks while
    // painting.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        pal.setColor(QPalette::Disabled, role,
                     SettingsArt::dimmedInk(pal.color(QPalette::Active, role), ground, 0.42,
                                            SettingsArt::kTextContrast));
    w->setPalette(pal);
}

bool isPicture(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().isEmpty() && !l->pixmap().isNull();
    return dynamic_cast<const AutorunForecastView*>(w) || dynamic_cast<const SliderTicksView*>(w);
}

// A picture's own dimming (an Off guest's tile) times that of a dimmed view around it.
void applyPictureOpacity(QWidget* w) {
    const QVariant shade = w->property("pelmoraShade");
    // The two factors multiply: a tile at 0.5 inside a view dimmed to 0.42 is drawn at 0.21.
    const double a = dimAlpha(w) * (shade.isValid() ? shade.toDouble() : 1.0);
    if (a >= 1.0) {
        // Removing the effect also deletes it, and a picture at full strength is painted directly
        // again.
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(a);
}

QColor baseInk(const QLabel* label) {
    // The ink comes from the tone or the window, not from the label's own palette, because shade
    // overwrites that one. Reading it back would dim a dimmed ink again and leave no way to
    // restore it.
    const QString tone = label->property("pelmoraTone").toString();
    if (tone == QLatin1String("tertiary")) return SettingsArt::tertiaryLabel(label);
    if (tone == QLatin1String("secondary")) return SettingsArt::secondaryLabel(label);
    return label->window()->palette().color(QPalette::WindowText);
}

void shade(QWidget* w, bool dimmed, double alpha, const QColor& ground) {
    if (isPicture(w)) {
        // Kept apart from the picture's own alpha, so undimming the view around it brings back
        // that alpha and not full strength.
        w->setProperty("pelmoraShade", dimmed ? alpha : 1.0);
        applyPictureOpacity(w);
    } else if (auto* label = qobject_cast<QLabel*>(w); label && label->textFormat() != Qt::RichText) {
        const QColor ink = baseInk(label);
        QPalette pal = label->palette();
        // The ink is stored in the label, so it has to be set again after a change between light
        // and dark.
        pal.setColor(QPalette::WindowText,
                     dimmed ? SettingsArt::dimmedInk(ink, ground, alpha, SettingsArt::kTextContrast) : ink);
        label->setPalette(pal);
    }
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) shade(cw, dimmed, alpha, ground);
}

} // namespace

void setControlsEnabled(QWidget* view, bool on) {
    if (isControl(view)) {
        // Controls are disabled one by one, not through the view, since disabling the view would
        // also grey the labels in it with the palette's disabled ink. Each control below gets the
        // same state, so outer views must be set before the inner ones that differ.
        view->setEnabled(on);
        if (!on) shadeDisabledInks(view);
    }
    for (QObject* child : view->children())
        if (auto* w = qobject_cast<QWidget*>(child)) setControlsEnabled(w, on);
}

void setDimmed(QWidget* view, bool dimmed, double alpha) {
    const double a = dimmed ? alpha : 1.0;
    // Stored first, because applyPictureOpacity reads it back through dimAlpha.
    view->setProperty("pelmoraAlpha", a);
    if (isPicture(view)) {
        applyPictureOpacity(view);
        return;
    }
    // Texts are drawn in fainter inks rather than see-through, so that they keep 3:1 against
    // the rows; only pictures fade.
    view->setGraphicsEffect(nullptr);
    // Reaches every text below and also restores inks when `dimmed` is false. A later call on an
    // outer view therefore undoes the dimming of texts in a row inside it: set the section first,
    // then its rows.
    shade(view, dimmed, alpha, SettingsArt::rowGround(view));
}

double dimAlpha(const QWidget* view) {
    const QVariant v = view->property("pelmoraAlpha");
    // A view that was never dimmed counts as fully opaque.
    return v.isValid() ? v.toDouble() : 1.0;
}
