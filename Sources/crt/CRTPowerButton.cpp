// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "CRTMonitorView.hpp"

namespace {

// Draws the POWER button, turns left clicks into its `action` callback and presents it to screen
// readers. A press only changes how the button looks; a release inside it runs `action`, and so
// does the accessible press, without the pressed look. Neither path touches `isOn`: the LED
// changes through `setLit`, which also announces the new value. The mouse and hover handlers set
// their flag and ask for a repaint, and `paintEvent` reads those flags to draw the face, LED and
// title.
constexpr double kButtonHeight = 32.8;

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// What screen readers see: a button named "Monitor power" whose value says whether it is lit.
class PowerButtonAccessible final : public QAccessibleWidget {
  public:
    explicit PowerButtonAccessible(CRTPowerButton* button)
        : QAccessibleWidget(button, QAccessible::Button, QStringLiteral("Monitor power")) {}

    QString text(QAccessible::Text t) const override {
        const auto* button = static_cast<const CRTPowerButton*>(widget());
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("Monitor power");
        case QAccessible::Value:
            // Read from the button at each query, so `setLit` must store the new state before it
            // sends its event.
            return button->isOn ? QStringLiteral("on") : QStringLiteral("off");
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<CRTPowerButton*>(widget())->accessiblePress();
    }
};

// Null for other objects leaves them to Qt's other factories.
QAccessibleInterface* powerButtonAccessible(const QString&, QObject* object) {
    if (auto* button = dynamic_cast<CRTPowerButton*>(object)) return new PowerButtonAccessible(button);
    return nullptr;
}

} // namespace

CRTPowerButton::CRTPowerButton(QWidget* parent) : QWidget(parent) {
    // A function-local static, so the factory is installed once however many buttons are made.
    static const bool factory = [] {
        QAccessible::installFactory(powerButtonAccessible);
        return true;
    }();
    (void)factory;
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Monitor power"));
    resize(sizeHint());
}

const QFont& CRTPowerButton::font() {
    return CRTMonitorView::labelFont();
}

double CRTPowerButton::titleWidth() {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("POWER"));
}

double CRTPowerButton::buttonWidth() {
    // 27.4 is where `paintEvent` starts the title; the rest is room to its right. A title 45.3
    // wide gives 46 + 38 = 84.
    return std::ceil(titleWidth()) + 27.4 + 9.6 + 1;
}

QSize CRTPowerButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(buttonWidth())), static_cast<int>(std::ceil(kButtonHeight)));
}

void CRTPowerButton::setLit(bool on) {
    // An unchanged state causes neither a repaint nor an announcement.
    if (isOn == on) return;
    isOn = on;
    update();
    QAccessibleValueChangeEvent event(this, on ? QStringLiteral("on") : QStringLiteral("off"));
    QAccessible::updateAccessibility(&event);
}

void CRTPowerButton::accessiblePress() {
    if (action) action();
}

void CRTPowerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    // Pressed, the face drops 2 onto the place of its lower edge, which is then not drawn. LED and
    // title are placed from the face's centre, so they sink with it. 30.8 + 2 makes up
    // `kButtonHeight`.
    const double d = isPressed ? 2 : 0;
    const QRectF face(0, d, w, 30.8);
    if (!isPressed) p.fillPath(roundedPath(QRectF(0, 2, w, 30.8), 4), CRTArt::buttonEdge());
    QLinearGradient faceGradient(face.topLeft(), face.bottomLeft());
    faceGradient.setColorAt(0, CRTArt::buttonTop());
    faceGradient.setColorAt(1, CRTArt::buttonBottom());
    p.fillPath(roundedPath(face, 4), faceGradient);
    p.setPen(QPen(CRTArt::buttonBorder(), 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the 1-wide border stays within the face; the corner radius
    // shrinks by the same half.
    p.drawPath(roundedPath(face.adjusted(0.5, 0.5, -0.5, -0.5), 3.5));

    // The left margin plus the LED's radius: it spans 10.6 to 19.4, leaving 8 before the title.
    const QPointF led(10.6 + 4.4, face.center().y());
    p.setPen(Qt::NoPen);
    if (isOn) {
        // A wide soft glow and a tight bright one under the lit LED.
        for (const auto& [radius, alpha] : {std::pair{11.4, 0.6}, std::pair{7.4, 1.0}}) {
            QRadialGradient glow(led, radius);
            glow.setColorAt(0, withAlpha(CRTArt::ledOn(), alpha * 0.6));
            glow.setColorAt(1, withAlpha(CRTArt::ledOn(), 0));
            p.setBrush(glow);
            p.drawEllipse(led, radius, radius);
        }
        p.setBrush(CRTArt::ledOn());
    } else {
        p.setBrush(CRTArt::ledOff());
    }
    p.drawEllipse(led, 4.4, 4.4);

    p.setFont(font());
    p.setPen(isHovering ? CRTArt::buttonTextHover() : CRTArt::buttonText());
    const QFontMetricsF metrics(font());
    // Centres the capitals on the face, as y grows downwards: with the centre at 15.4 and capitals
    // 9 high, the baseline is 19.9 and their tops 10.9.
    const double baseline = face.center().y() + (metrics.capHeight()) / 2;
    p.drawText(QPointF(27.4, baseline), QStringLiteral("POWER"));
}

void CRTPowerButton::enterEvent(QEnterEvent*) {
    isHovering = true;
    update();
}

void CRTPowerButton::leaveEvent(QEvent*) {
    isHovering = false;
    update();
}

void CRTPowerButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    isPressed = true;
    update();
}

void CRTPowerButton::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking also delivers moves with no button held. During a drag the face rises when
    // the pointer leaves and sinks again when it returns.
    if (!(event->buttons() & Qt::LeftButton)) return;
    isPressed = rect().contains(event->position().toPoint());
    update();
}

void CRTPowerButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    const bool inside = rect().contains(event->position().toPoint());
    isPressed = false;
    update();
    // Last, once the button's own state is settled; letting go outside cancels the press.
    if (inside && action) action();
}
