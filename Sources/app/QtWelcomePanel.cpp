// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtWelcomePanel.hpp"

#include <algorithm>
#include <cmath>

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "CRTMonitorView.hpp"
#include "QtX11Selection.hpp"

namespace {

QFont captionFont(bool title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(title ? 15 : 13);
    font.setWeight(title ? QFont::DemiBold : QFont::Normal);
    return font;
}

struct CaptionLines {
    double width, titleHeight, subtitleHeight;
};

CaptionLines measure(const QString& title, const QString& subtitle) {
    const QFontMetricsF t(captionFont(true)), s(captionFont(false));
    return {std::max(std::ceil(t.horizontalAdvance(title)), std::ceil(s.horizontalAdvance(subtitle))),
            std::ceil(t.height()), std::ceil(s.height())};
}

PanelRect panelRect(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

} // namespace

// The panel's window: the monitor area at the top, the caption box under it, transparent around.
class QtWelcomeWindow final : public QWidget {
  public:
    QtWelcomeWindow(QString title, QString subtitle, std::function<void()> onClick, bool translucent)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
          title_(std::move(title)), subtitle_(std::move(subtitle)), onClick_(std::move(onClick)),
          translucent_(translucent) {
        setWindowTitle(QStringLiteral("Welcome to Pelmora"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    }

    void arrange(const WelcomeLayout& layout, PanelSize monitor, PanelSize caption) {
        setFixedSize(static_cast<int>(std::lround(layout.frame.width)),
                     static_cast<int>(std::lround(layout.frame.height)));
        // Wayland has no global window positions: there the compositor places the panel.
        if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
            move(static_cast<int>(std::lround(layout.frame.x)),
                 static_cast<int>(std::lround(layout.frame.y)));
        monitor_ = QRectF(layout.monitor.x, layout.monitor.y, monitor.width, monitor.height);
        caption_ = QRectF(layout.caption.x, layout.caption.y, caption.width, caption.height);
        // Without a compositor transparent pixels show black: the window keeps to the monitor's
        // rounded outline and the caption's rounded box.
        if (!translucent_) setMask(outline());
        if (monitorWidget_) monitorWidget_->move(monitor_.topLeft().toPoint());
    }

    // The panel's visible shape: the monitor's rim and the caption box, each with its corners.
    QRegion outline() const {
        QPainterPath shape;
        shape.addRoundedRect(monitor_, monitorWidget_ ? 23.4 : 18, monitorWidget_ ? 23.4 : 18);
        shape.addRoundedRect(caption_, 12, 12);
        shape.setFillRule(Qt::WindingFill);
        return QRegion(shape.toFillPolygon().toPolygon(), Qt::WindingFill);
    }

    void setMonitorWidget(QWidget* widget) { monitorWidget_ = widget; }

    // The monitor's drop shadow, blurred once per size and backing scale; only a window that
    // shows the desktop through it draws one.
    void prepareShadow() {
        if (!translucent_ || !monitorWidget_) return;
        const double scale = devicePixelRatioF();
        if (shadow_.image.isNull() || shadowSize_ != monitor_.size() || shadowScale_ != scale) {
            shadow_ = CRTMonitorView::dropShadow(monitor_.size(), scale);
            shadowSize_ = monitor_.size();
            shadowScale_ = scale;
        }
    }

    // A compositor that goes away leaves a translucent window's clear pixels black: the window
    // then keeps to its outline, as one made without a compositor does.
    void compositorChanged(bool composited) {
        if (!translucent_) return;
        if (composited)
            clearMask();
        else
            setMask(outline());
    }

    QRectF monitorArea() const { return monitor_; }
    QRectF captionArea() const { return caption_; }
    const QString& subtitle() const { return subtitle_; }
    void click() {
        if (onClick_) onClick_();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // In bands, so that Qt draws the large parts on this thread instead of waking its pool.
        const QRect area = event->rect();
        const int band = std::max(1, static_cast<int>(CRTGlassView::kBandRows / devicePixelRatioF()));
        for (int top = area.top(); top <= area.bottom(); top += band) {
            p.setClipRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)));
            if (!translucent_) p.fillRect(rect(), Qt::black);
            // The monitor's drop shadow, where the desktop shows through the panel.
            if (translucent_ && monitorWidget_) paintShadow(p);
            // Without the monitor widget, a dark case around a dark tube stands in for it.
            if (!monitorWidget_) paintStandIn(p);
        }
        p.setClipping(false);

        // The monitor's frames repaint only their own part of the window: the caption stays.
        if (!event->region().intersects(caption_.toAlignedRect())) return;
        QPainterPath box;
        box.addRoundedRect(caption_, 12, 12);
        p.fillPath(box, QColor(0, 0, 0, static_cast<int>(0.72 * 255)));
        // The texts never change while the panel is up: they are laid out once.
        if (!lines_) lines_ = measure(title_, subtitle_);
        const CaptionLines& lines = *lines_;
        const QRectF titleRect(caption_.x() + 22, caption_.y() + 12, lines.width, lines.titleHeight);
        const QRectF subtitleRect(caption_.x() + 22, caption_.y() + 12 + lines.titleHeight + 3, lines.width,
                                  lines.subtitleHeight);
        p.setFont(captionFont(true));
        p.setPen(QColor(255, 255, 255));
        p.drawText(titleRect, Qt::AlignCenter, title_);
        p.setFont(captionFont(false));
        p.setPen(QColor(255, 255, 255, static_cast<int>(0.85 * 255)));
        p.drawText(subtitleRect, Qt::AlignCenter, subtitle_);
    }
    void mousePressEvent(QMouseEvent*) override { click(); }

  private:
    void paintShadow(QPainter& p) {
        prepareShadow();
        p.drawImage(monitor_.topLeft() + shadow_.offset, shadow_.image);
    }

    void paintStandIn(QPainter& p) {
        QPainterPath body;
        body.addRoundedRect(monitor_, 18, 18);
        p.fillPath(body, QColor(38, 40, 43));
        const QRectF tube =
            monitor_.adjusted(25, 25, -25, -(monitor_.height() - 25 - (monitor_.width() - 50) * 0.75));
        QPainterPath glass;
        glass.addRoundedRect(tube, 10, 10);
        p.fillPath(glass, QColor(12, 14, 13));
    }

    QWidget* monitorWidget_ = nullptr;
    QString title_, subtitle_;
    std::function<void()> onClick_;
    bool translucent_;
    QRectF monitor_, caption_;
    std::optional<CaptionLines> lines_;
    CRTShadowImage shadow_;
    QSizeF shadowSize_;
    double shadowScale_ = 0;
};

QtWelcomePanel::QtWelcomePanel(ButtonFrame button, std::function<bool()> translucent,
                               std::function<const DOSFont*()> font, std::function<double()> settlesIn)
    : button_(std::move(button)), translucent_(std::move(translucent)), font_(std::move(font)),
      settlesIn_(std::move(settlesIn)) {}

QtWelcomePanel::~QtWelcomePanel() {
    compositorWatch_.reset();
    fade_.reset();
    window_.reset();
}

QWidget* QtWelcomePanel::window() const {
    return window_.get();
}

PanelSize QtWelcomePanel::captionSize(const std::string& title, const std::string& subtitle) {
    const CaptionLines lines = measure(QString::fromStdString(title), QString::fromStdString(subtitle));
    return {lines.width + 44, lines.titleHeight + lines.subtitleHeight + 27};
}

namespace {
// The part of the screen that the desktop's panels leave free.
QRect workArea(const QScreen* screen) {
    const QRect area = screen->availableGeometry();
    return area.isEmpty() ? screen->geometry() : area;
}
} // namespace

std::optional<PanelRect> QtWelcomePanel::statusButtonFrame() {
    const std::optional<QRect> frame = button_ ? button_() : std::nullopt;
    if (!frame) return std::nullopt;
    if (!frame->isEmpty()) return panelRect(*frame);
    // A tray that keeps its icon's place to itself: at the end of the desktop's panel.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return Welcome::assumedButton(panelRect(screen->geometry()), panelRect(workArea(screen)));
}

std::optional<PanelRect> QtWelcomePanel::visibleFrame() {
    // The screen of the tray icon; where the tray does not tell its icon's place, the primary.
    QScreen* screen = nullptr;
    if (const std::optional<QRect> frame = button_ ? button_() : std::nullopt; frame && !frame->isEmpty())
        screen = QGuiApplication::screenAt(frame->center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return panelRect(workArea(screen));
}

std::pair<PanelSize, PanelSize> QtWelcomePanel::build(double monitorWidth, const std::string& title,
                                                      const std::string& subtitle,
                                                      std::function<void()> onClick,
                                                      std::function<void()> onPowerButton) {
    fade_.reset();
    monitor_ = nullptr;
    composited_ = translucent_ && translucent_();
    window_ = std::make_unique<QtWelcomeWindow>(
        QString::fromStdString(title), QString::fromStdString(subtitle), std::move(onClick), composited_);
    // Clicks on the monitor outside its POWER button travel on to the panel and dismiss it.
    if (const DOSFont* font = font_ ? font_() : nullptr) {
        monitor_ = new CRTMonitorView(monitorWidth, false, *font, window_.get());
        // Nothing covers or scrolls the panel's tube: its pixels may go to the screen straight.
        monitor_->glass()->putOwnPixels();
        monitor_->onPowerButton = std::move(onPowerButton);
        window_->setMonitorWidget(monitor_);
    }
    monitorSize_ = {monitorWidth, Welcome::monitorHeight(monitorWidth)};
    captionSize_ = captionSize(title, subtitle);
    return {monitorSize_, captionSize_};
}

void QtWelcomePanel::place(const WelcomeLayout& layout) {
    if (!window_) return;
    // The compositor may come or go while the panel is up (a window manager starting at login).
    compositorWatch_ = std::make_unique<QtX11Selection::Watch>("_NET_WM_CM_S", [this] {
        if (!window_) return;
        composited_ = translucent_ && translucent_();
        window_->compositorChanged(composited_);
    });
    window_->arrange(layout, monitorSize_, captionSize_);
    // The blurred shadows and the tube's glass are made before the panel is mapped, so that its
    // first frame on screen is whole.
    window_->prepareShadow();
    if (monitor_) monitor_->prepare();
    window_->setWindowOpacity(0.0);
    window_->show();
    window_->raise();
}

void QtWelcomePanel::fade(double alpha, double seconds, std::function<void()> done) {
    if (!window_) {
        if (done) done();
        return;
    }
    QWidget* w = window_.get();
    if (seconds <= 0) {
        fade_.reset();
        w->setWindowOpacity(alpha);
        if (done) done();
        return;
    }
    if (!composited_ || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Only a compositor shows a window's opacity, and Qt gives none to a Wayland window:
        // there it is set once, and the fade still ends when it would.
        w->setWindowOpacity(alpha);
        fade_.reset();
        if (!done) return;
        fade_ = std::make_unique<QTimer>();
        fade_->setSingleShot(true);
        QObject::connect(fade_.get(), &QTimer::timeout, w, [done = std::move(done)] { done(); });
        fade_->start(static_cast<int>(std::lround(seconds * 1000)));
        return;
    }
    // Stepped with the monitor's own 30 Hz frames, so that both take the same wakeups.
    fade_ = std::make_unique<QTimer>();
    fade_->setInterval(1000 / 30);
    fade_->setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(fade_.get(), &QTimer::timeout, w,
                     [this, w, from = w->windowOpacity(), alpha, seconds, clock, done = std::move(done)] {
                         const double f =
                             std::min(1.0, static_cast<double>(clock.elapsed()) / 1000.0 / seconds);
                         w->setWindowOpacity(from + (alpha - from) * f);
                         if (f < 1) return;
                         fade_->stop();
                         if (done) done();
                     });
    fade_->start();
}

void QtWelcomePanel::powerOnMonitor(bool animated) {
    if (monitor_) monitor_->powerOn(animated);
}

void QtWelcomePanel::powerOffMonitor(bool animated) {
    if (monitor_) monitor_->powerOff(animated);
}

void QtWelcomePanel::close() {
    compositorWatch_.reset();
    if (!window_) return;
    window_->hide();
    monitor_ = nullptr;
    // Not from inside the fade that asked for it.
    QWidget* w = window_.release();
    w->deleteLater();
    if (fade_) fade_.release()->deleteLater();
}

bool QtWelcomePanel::reduceMotion() {
    return CRTMonitorView::reduceMotion();
}
