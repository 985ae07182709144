// SPDX-License-Identifier: GPL-2.0-or-later
#include "PreferencesWindowController.hpp"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>

#include "CRTMonitorView.hpp"
#include "SettingsArt.hpp"
#include "SettingsWidgets.hpp"

namespace {

constexpr int kPaneRole = Qt::UserRole + 1; // the page's index, or -1 for the separator

// Passes the length explicitly because a string_view need not end in a NUL. fromUtf8 copies the
// bytes, so the result may outlive the view.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// The sidebar's rows: 32 high with icon and title, the separator 9 high with a hairline.
class SidebarDelegate final : public QStyledItemDelegate {
  public:
    // The owner plays two parts: as QObject parent it deletes the delegate, and as a widget it
    // supplies the palette and appearance each time a row is painted.
    explicit SidebarDelegate(QWidget* owner) : QStyledItemDelegate(owner), owner_(owner) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // This override doesn't look at the item's own size hint, so these are the heights the
        // list lays out. rebuildSidebarRows() writes the same 9 and 32 into its items; change both
        // together.
        return {180, index.data(kPaneRole).toInt() < 0 ? 9 : 32};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int pane = index.data(kPaneRole).toInt();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (pane < 0) {
            // In a row 9 high the line lands at top + 4, leaving four pixels above and four below.
            p->fillRect(QRect(r.left() + 10, r.top() + r.height() / 2, r.width() - 20, 1),
                        SettingsArt::hairline(owner_));
            p->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r), 8, 8);
            p->fillPath(path, SettingsArt::accent(owner_));
        }
        if (option.state & QStyle::State_HasFocus) {
            // The page list has the keyboard: a ring in the row it moves from.
            p->setPen(QPen(selected ? QColor(Qt::white) : SettingsArt::focusRing(owner_), 2));
            p->setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on its path, so with an inset of 3 the ring covers the
            // pixels from 2 to 4 inside the row's edge. On a selected row it lies on the accent
            // fill, hence the white.
            p->drawRoundedRect(QRectF(r).adjusted(3, 3, -3, -3), 6, 6);
        }
        const auto which = static_cast<SettingsPane>(pane);
        // The icon is 22 square, so in a row 32 high it sits 5 below the top. It ends at 6 + 22 =
        // 28, and the title starts 8 further on, at 36.
        SettingsArt::drawPaneIcon(*p, QRectF(r.left() + 6, r.top() + (r.height() - 22) / 2.0, 22, 22), which);
        p->setFont(settingsFont(13));
        p->setPen(selected ? QColor(Qt::white) : owner_->palette().color(QPalette::WindowText));
        p->drawText(QRect(r.left() + 36, r.top(), r.width() - 40, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, qs(SettingsPanes::title(which)));
        p->restore();
    }

  private:
    QWidget* owner_;
};

// A history button: a chevron, drawn (the desktop's icon theme may have none), in the
// secondary ink while it leads somewhere and the faint tertiary one while it does not.
class HistoryButton final : public QToolButton {
  public:
    HistoryButton(bool left, QWidget* parent) : QToolButton(parent), left_(left) {
        setFixedSize(22, 22);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() reads
        // underMouse() and would otherwise keep a stale background.
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        if (isEnabled() && (underMouse() || isDown())) {
            QColor back = palette().color(QPalette::WindowText);
            back.setAlphaF(isDown() ? 0.16f : 0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawRoundedRect(r, 5, 5);
        }
        const QColor ink = isEnabled() ? SettingsArt::secondaryLabel(this) : SettingsArt::tertiaryLabel(this);
        p.setPen(QPen(ink, isEnabled() ? 2.0 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron is drawn in the fixed 22 by 22 box around the middle height of 11. Pointing
        // left it runs (13.5, 6), (9, 11), (13.5, 16); pointing right, (8.5, 6), (13, 11), (8.5,
        // 16). A new button size needs new numbers here.
        const double x = left_ ? 13.5 : 8.5, dx = left_ ? -4.5 : 4.5;
        p.drawPolyline(QPolygonF({QPointF(x, 6), QPointF(x + dx, 11), QPointF(x, 16)}));
        if (hasFocus()) drawFocusRing(p, this, r, 5);
    }

  private:
    bool left_;
};

// The page area; with the keyboard focus (it scrolls with the arrow and page keys) a ring
// around it says so, drawn over the page.
class PageScrollArea final : public QScrollArea {
  public:
    // The ring is a child of the scroll area itself, not of its viewport or page, so it stays in
    // place while the page scrolls and survives a change of page.
    explicit PageScrollArea(QWidget* parent) : QScrollArea(parent), ring_(new Ring(this)) { ring_->hide(); }

  protected:
    void focusInEvent(QFocusEvent* e) override {
        QScrollArea::focusInEvent(e);
        placeRing();
        ring_->show();
        // The viewport and the scroll bars are siblings of the ring; raising it keeps it above
        // them.
        ring_->raise();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QScrollArea::focusOutEvent(e);
        ring_->hide();
    }
    // In a scroll area this handler gets the viewport's resizes, so the ring also follows when a
    // scroll bar appears and narrows the page.
    void resizeEvent(QResizeEvent* e) override {
        QScrollArea::resizeEvent(e);
        placeRing();
    }

  private:
    class Ring final : public QWidget {
      public:
        // The ring covers the whole viewport, so without this it would take the clicks and wheel
        // turns meant for the page below.
        explicit Ring(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            drawFocusRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 10);
        }
    };
    // The viewport's geometry is in the scroll area's coordinates, which are the ring's parent
    // coordinates too, so it needs no mapping.
    void placeRing() { ring_->setGeometry(viewport()->geometry()); }
    Ring* ring_;
};

// Turns a control into one bracketed text with its current value. An empty result means the widget
// is of no kind known here, which dumpTree() takes as a sign to look at its children instead.
// LinkButton is tested before QPushButton so that a link which is also a push button still reads
// as a link.
QString describeControl(const QWidget* w) {
    QString state;
    if (auto* s = dynamic_cast<const SettingsSwitch*>(w)) {
        state = s->isChecked() ? QStringLiteral("[switch on]") : QStringLiteral("[switch off]");
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        // The current entry stands between asterisks: entries A, B, C with index 1 give "A | *B* |
        // C". With no current entry the index is -1 and none is marked.
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << (i == c->currentIndex() ? QStringLiteral("*%1*").arg(c->itemText(i)) : c->itemText(i));
        state = QStringLiteral("[pop-up: ") + items.join(QStringLiteral(" | ")) + QStringLiteral("]");
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        // A field in Password mode gives its length and not its characters, so the outline can be
        // written out without the secret in it. When empty, its placeholder is shown instead.
        if (e->echoMode() == QLineEdit::Password)
            state = e->text().isEmpty()
                        ? QStringLiteral("[secure field, empty: \"%1\"]").arg(e->placeholderText())
                        : QStringLiteral("[secure field: %1 dots]").arg(e->text().size());
        else
            state = QStringLiteral("[field %1]").arg(e->text());
    } else if (auto* n = dynamic_cast<const NumberStepper*>(w)) {
        state = QStringLiteral("[stepper %1 of %2..%3]").arg(n->value()).arg(n->minimum()).arg(n->maximum());
    } else if (auto* sl = dynamic_cast<const StepSlider*>(w)) {
        state = QStringLiteral("[slider %1 of %2..%3]")
                    .arg(sl->position())
                    .arg(sl->minimumWhole())
                    .arg(sl->maximumWhole());
    } else if (auto* l = dynamic_cast<const LevelControl*>(w)) {
        QStringList items;
        for (int i = 0; i < l->segmentCount(); ++i)
            items << (i == l->selectedSegment() ? QStringLiteral("*%1*").arg(l->label(i)) : l->label(i));
        state = QStringLiteral("[") + items.join(QStringLiteral(" | ")) + QStringLiteral("]");
    } else if (auto* link = dynamic_cast<const LinkButton*>(w)) {
        state = QStringLiteral("[link %1 \"%2\"]").arg(link->text(), link->accessibleName());
    } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
        state = QStringLiteral("[button %1]").arg(b->text());
    } else if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) {
        // Splitting an empty text still gives one empty string, so last() has something to return;
        // an empty log reads as 1 lines.
        const QStringList lines = t->toPlainText().split(QLatin1Char('\n'));
        state = QStringLiteral("[log view, %1 lines, last: %2]").arg(lines.size()).arg(lines.last());
    }
    // isEnabled() is also false when an ancestor is disabled, so a control in a disabled group is
    // marked too. An unknown widget must keep its empty text, hence the first test.
    if (!state.isEmpty() && !w->isEnabled()) state += QStringLiteral(" (disabled)");
    return state;
}

// Walks the widget tree depth first and appends one line for each widget it can name. A widget
// with a role is a container: its line is written and its children go one level deeper. A label or
// control is written and not entered. A widget that yields no text adds no line, and its children
// stay at the same depth, so plain layout widgets leave no trace.
void dumpTree(const QWidget* w, int depth, QStringList& out) {
    const QString role = outlineRole(w);
    QString line;
    int childDepth = depth;
    if (!role.isEmpty()) {
        line = role;
        if (role == QLatin1String("tile")) line = QStringLiteral("tile %1").arg(w->accessibleName());
        if (dimAlpha(w) < 1) line += QStringLiteral(" (alpha %1)").arg(dimAlpha(w));
        childDepth = depth + 1;
    } else if (auto* label = qobject_cast<const QLabel*>(w)) {
        QString text = label->text();
        if (label->textFormat() == Qt::RichText) {
            // Our own coloured legend: read as its words.
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toRawText(); // keeps the no-break spaces
        }
        if (!text.isEmpty())
            line = QStringLiteral("\"%1\"").arg(text.replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        else if (!label->pixmap().isNull())
            line = QStringLiteral("(picture %1)").arg(label->accessibleName());
    } else if (dynamic_cast<const AutorunForecastView*>(w)) {
        const auto& blocks = static_cast<const AutorunForecastView*>(w)->blocks();
        line = QStringLiteral("[forecast bar, %1 blocks]").arg(blocks.size());
    } else if (dynamic_cast<const CRTMonitorView*>(w)) {
        line = QStringLiteral("[CRT monitor %1x%2, %3]")
                   .arg(w->width())
                   .arg(w->height())
                   .arg(static_cast<const CRTMonitorView*>(w)->isPoweredOn() ? "on" : "off");
    } else {
        line = describeControl(w);
    }
    // Two spaces for each level: a label inside a tile at depth 0 is at depth 1 and starts with
    // two spaces.
    if (!line.isEmpty()) out << QString(depth * 2, QLatin1Char(' ')) + line;
    // Controls describe themselves whole; their inner parts are theirs.
    if (!line.isEmpty() && role.isEmpty()) return;
    // children() also holds layouts and other objects that aren't widgets, hence the cast.
    // isHidden() is asked rather than isVisible() because nothing below a hidden ancestor is
    // visible, and pages waiting in pageStore_ would then come out empty.
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isHidden()) dumpTree(cw, childDepth, out);
}

} // namespace

// The steps depend on each other: buildUI() makes the widgets and pages, the focus rings need them
// to exist, the height is measured from the pages, and then the values are loaded and the first
// page is put in place. The host is held by reference and used as late as the destructor, so it
// must outlive the window.
PreferencesWindowController::PreferencesWindowController(PreferencesHost& host, QWidget* parent)
    // Titled and closable only: the window neither resizes nor goes to the task bar's minimised ones.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      host_(host), model_(host) {
    // Window managers show the title in the task bar and window lists, where "Settings" alone
    // could be any program's.
    setWindowTitle(QStringLiteral("Pelmora Settings"));
    // Closing just hides the window, so showWindow() can bring the same object back with its pages
    // and history.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before buildUI() because layoutChrome() works from the current width and height.
    // fitToScreen() may change the height afterwards.
    setFixedSize(kWidth, kHeight);
    confirm = [this](const QString& message, const QString& detail, const QString& confirmTitle) {
        return ask(message, detail, confirmTitle);
    };
    buildUI();
    // Rings of our own where the toolkit's sign of focus is faint, or the control would hide one.
    for (QWidget* w : findChildren<QWidget*>()) {
        // findChildren() returned a finished list, so overlays attached in this loop aren't
        // visited themselves. All pages sit below this window by now; a control created later gets
        // no ring from here.
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w))
            FocusRingOverlay::attach(w, 5);
        else if (dynamic_cast<SettingsSwitch*>(w))
            FocusRingOverlay::attach(w, w->height() / 2.0);
        else if (dynamic_cast<StepSlider*>(w))
            FocusRingOverlay::attach(w, 6);
        else if (qobject_cast<QPlainTextEdit*>(w))
            FocusRingOverlay::attach(w, 6, false); // it fills its box
    }
    fitHeightToTallestPane();
    loadFromModel();
    // This is the class's own show() with two arguments, which chooses a page. The window itself
    // doesn't appear until showWindow().
    show(rememberedPane(host_.storedPane()), true);
    sidebarTable_->setFocus(); // the page list, not a blinking search field, has the keyboard first
    // Installed on the application, so eventFilter() sees key presses before whichever control has
    // the focus, with no need to subclass each control.
    qApp->installEventFilter(this);
}

PreferencesWindowController::~PreferencesWindowController() {
    // Taken out first, so no event reaches eventFilter() while the members are being torn down.
    qApp->removeEventFilter(this);
    if (observingUpdater_) host_.stopObservingUpdateSettings(updaterObservation_);
}

// Creates the chrome and all the pages up front. Siblings stack in the order they are made, so the
// glow has to come before the panel that lies on it. pageStore_ stays hidden and is the parent of
// the pages not on show, which keeps them owned and unpainted.
void PreferencesWindowController::buildUI() {
    sidebarGlow_ = new SidebarGlowView(this);
    sidebarPanel_ = new SidebarPanelView(this);
    pageStore_ = new QWidget(this);
    pageStore_->hide();

    searchField_ = new QLineEdit(sidebarPanel_);
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setFont(settingsFont(13));
    connect(searchField_, &QLineEdit::textChanged, this, [this] { rebuildSidebarRows(); });

    sidebarTable_ = new QListWidget(sidebarPanel_);
    sidebarTable_->setFrameShape(QFrame::NoFrame);
    sidebarTable_->setItemDelegate(new SidebarDelegate(this));
    sidebarTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebarTable_->setAttribute(Qt::WA_MacShowFocusRect, false);
    sidebarTable_->setFocusPolicy(Qt::StrongFocus);
    // The delegate draws its own focus ring, so the style's outline is turned off; the transparent
    // background lets the panel show through.
    sidebarTable_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: none; }"));
    sidebarTable_->viewport()->setAutoFillBackground(false);
    connect(sidebarTable_, &QListWidget::itemSelectionChanged, this, [this] { sidebarSelectionChanged(); });

    versionLabel_ = makePlainLabel(QStringLiteral("Version ") + QString::fromStdString(host_.appVersion()),
                                   settingsFont(11), sidebarPanel_);
    // recolourLabels() finds its labels by this property: "tertiary" gives the faint ink, any
    // other non-empty value the secondary one.
    versionLabel_->setProperty("pelmoraTone", QStringLiteral("tertiary"));

    auto nav = [this](bool left, const char* label) {
        auto* b = new HistoryButton(left, this);
        b->setAccessibleName(QString::fromLatin1(label));
        b->setToolTip(QString::fromLatin1(label));
        return b;
    };
    backButton_ = nav(true, "Back");
    forwardButton_ = nav(false, "Forward");
    connect(backButton_, &QToolButton::clicked, this, [this] { goBack(); });
    connect(forwardButton_, &QToolButton::clicked, this, [this] { goForward(); });

    paneTitleLabel_ = makePlainLabel(QString(), settingsFont(15, QFont::DemiBold), this);
    saveNote_ = makePlainLabel(QString(), settingsFont(12), this);
    saveNote_->setAccessibleName(QStringLiteral("Save status"));
    // Hidden until a note exists, so the first layoutChrome() gives the page the full height.
    saveNote_->hide();
    model_.onSaved = [this] { updateSaveNote(); };

    paneScroll_ = new PageScrollArea(this);
    paneScroll_->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area stretch the page to the viewport's width, so texts wrap there and the
    // page scrolls vertically only.
    paneScroll_->setWidgetResizable(true);
    paneScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paneScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    paneScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    paneScroll_->viewport()->setAutoFillBackground(false);

    // Building every page now, not on first use, lets the constructor's ring loop,
    // recolourLabels() and fitHeightToTallestPane() reach pages that have not been shown yet.
    for (SettingsPane pane :
         {SettingsPane::general, SettingsPane::sound, SettingsPane::autorun, SettingsPane::security,
          SettingsPane::update, SettingsPane::log, SettingsPane::about}) {
        QWidget* page = pane == SettingsPane::about ? buildAboutPane() : buildPage(pane);
        page->setParent(pageStore_);
        paneViews_[pane] = page;
    }
    layoutChrome();
    recolourLabels();
    rebuildSidebarRows();
}

// Places everything by hand from the window's current size and keeps no state, so it can be run
// again after any change. The search field, list and version label are children of sidebarPanel_
// and use its coordinates; the rest use the window's.
void PreferencesWindowController::layoutChrome() {
    const int w = width(), h = height();
    sidebarGlow_->setGeometry(0, 0, 220, h);
    sidebarPanel_->setGeometry(8, 8, 212, h - 16);
    const int panelH = h - 16;
    const int searchH = searchField_->sizeHint().height();
    searchField_->setGeometry(10, 38, 192, searchH);
    const QSize version = versionLabel_->sizeHint();
    versionLabel_->setGeometry(16, panelH - 12 - version.height(), version.width(), version.height());
    const int listTop = 38 + searchH + 10;
    // The list takes what is left between the search field, 10 above it, and the version label, 8
    // below it.
    sidebarTable_->setGeometry(8, listTop, 196, versionLabel_->y() - 8 - listTop);
    // The header row is centred on y = 26, so a button 22 high starts at 15. QRect::right() is the
    // last pixel inside, hence the + 1: the back button at 238 ends at 259, and the forward one
    // starts at 264, a gap of 4.
    backButton_->move(238, 26 - 11);
    forwardButton_->move(backButton_->geometry().right() + 1 + 4, 26 - 11);
    const QSize title = paneTitleLabel_->sizeHint();
    // The title starts at 298 and gets almost all the remaining width instead of its own size
    // hint, so show() can change the text without a new layout.
    paneTitleLabel_->setGeometry(forwardButton_->geometry().right() + 1 + 12, 26 - title.height() / 2,
                                 w - 300, title.height());
    int paneBottom = h;
    // isHidden() gives the note's own state even before the window is on screen, where isVisible()
    // would be false. With a note the page area ends 10 above it.
    if (saveNote_ && !saveNote_->isHidden()) {
        const int noteH = saveNote_->sizeHint().height();
        saveNote_->setGeometry(kPaneLeft + 28, h - 10 - noteH, w - kPaneLeft - 56, noteH);
        paneBottom = saveNote_->y() - 10;
    }
    paneScroll_->setGeometry(kPaneLeft, kPaneTop, w - kPaneLeft, paneBottom - kPaneTop);
}

void PreferencesWindowController::updateSaveNote() {
    const auto note = model_.saveFailureNote();
    if (note) {
        // One line: a long path gives way in its middle, the whole text stays in the tooltip.
        const QString text = QString::fromStdString(*note);
        QPalette pal = saveNote_->palette();
        pal.setColor(QPalette::WindowText,
                     SettingsArt::dynamic(this, QColor(191, 38, 51), QColor(255, 120, 112)));
        saveNote_->setPalette(pal);
        saveNote_->setToolTip(text);
        // The width must match the one layoutChrome() gives the label, or the text would be cut
        // off or shortened too early.
        saveNote_->setText(
            QFontMetrics(saveNote_->font()).elidedText(text, Qt::ElideMiddle, width() - kPaneLeft - 56));
    }
    saveNote_->setVisible(note.has_value());
    // Must follow setVisible(), because layoutChrome() asks whether the note is hidden to decide
    // how far down the page may reach.
    layoutChrome();
}

void PreferencesWindowController::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize can arrive before the interface exists. paneScroll_ is the last of the chrome
    // widgets buildUI() creates, so once it is set, all that layoutChrome() moves is there.
    if (paneScroll_) layoutChrome();
}

void PreferencesWindowController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SettingsArt::windowFill(this));
}

void PreferencesWindowController::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The handlers below set palettes on labels, not on this window, so they don't bring the event
    // back here.
    if (e->type() == QEvent::PaletteChange && paneScroll_) {
        recolourLabels();
        refreshAutorun(); // the legend's colours are written into its text
        refreshSound();   // dimmed inks follow the appearance
        updateSaveNote();
    }
}

// Secondary and tertiary texts follow the appearance; everything else is painted as it goes.
void PreferencesWindowController::recolourLabels() {
    // The search goes through all descendants, so pages parked in pageStore_ are recoloured along
    // with the one on show.
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString tone = label->property("pelmoraTone").toString();
        if (tone.isEmpty()) continue;
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, tone == QLatin1String("tertiary")
                                               ? SettingsArt::tertiaryLabel(this)
                                               : SettingsArt::secondaryLabel(this));
        label->setPalette(pal);
    }
}

// Measures the general and about pages and keeps the larger need in tallest_; other pages scroll
// when they are longer. A page whose texts wrap has to be asked at the width it will really get,
// since its height depends on it. kPaneTop is added because the page starts below the header.
void PreferencesWindowController::fitHeightToTallestPane() {
    int tallest = 0;
    for (SettingsPane pane : {SettingsPane::general, SettingsPane::about}) {
        QWidget* page = paneView(pane);
        if (!page) continue;
        const int fitting =
            page->hasHeightForWidth() ? page->heightForWidth(kWidth - kPaneLeft) : page->sizeHint().height();
        tallest = std::max(tallest, fitting + kPaneTop);
    }
    tallest_ = tallest;
    fitToScreen();
}

// Chooses the height and then centres the window in the work area. The height is at least kHeight
// and tallest_, but the screen has the last word: with 900 wanted and a work area 800 high, it
// becomes 760.
void PreferencesWindowController::fitToScreen() {
    int width = kWidth, height = std::max(kHeight, tallest_);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The work area less the title bar: on a small screen or at a large scale the window
        // gets lower (its page scrolls) rather than cut off below the screen's edge.
        const QRect area = screen->availableGeometry();
        height = std::min(height, area.height() - 40);
    }
    if (size() != QSize(width, height)) setFixedSize(width, height);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = decorationMargins();
    QPoint at = area.center() - QPoint(width / 2, height / 2);
    // The inner min keeps the right edge on the screen and the outer max the left one. The max
    // comes last, so a window too large for the area keeps its top left corner, and with it the
    // title bar, in reach. In an area from 0 to 1279 with no side frame, a window 700 wide gets an
    // x of at most 580.
    at.setX(std::max(area.left() + frame.left(), std::min(at.x(), area.right() + 1 - frame.right() - width)));
    at.setY(
        std::max(area.top() + frame.top(), std::min(at.y(), area.bottom() + 1 - frame.bottom() - height)));
    // move() places the frame; the frame's top left is the content's less its margins.
    move(at - QPoint(frame.left(), frame.top()));
}

QMargins PreferencesWindowController::decorationMargins() const {
    // Before the window is shown there is no frame to measure, so a title bar of 40 is assumed,
    // the same amount fitToScreen() takes off the height.
    if (!isVisible()) return QMargins(0, 40, 0, 0);
    const QRect outer = frameGeometry(), inner = geometry();
    // Right is subtracted from right and bottom from bottom, so QRect's inclusive edges cancel out
    // and need no + 1.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Null when the pane has no page; show(), outline() and fitHeightToTallestPane() test for it.
QWidget* PreferencesWindowController::paneView(SettingsPane pane) const {
    const auto it = paneViews_.find(pane);
    return it == paneViews_.end() ? nullptr : it->second.data();
}

// Refills the list from the search text and the model's guests. Entry i of sidebarRows_ and row i
// of the table must stay the same thing, because syncSidebarSelection() uses the index of one for
// the other.
void PreferencesWindowController::rebuildSidebarRows() {
    sidebarRows_ = ::sidebarRows(searchField_->text().toStdString(), model_.guests());
    syncingSelection_ = true; // the rows go and come; that is no choice of the user's
    sidebarTable_->clear();
    for (const SidebarRow& row : sidebarRows_) {
        auto* item = new QListWidgetItem;
        item->setData(kPaneRole, row.pane ? static_cast<int>(*row.pane) : -1);
        if (row.pane) {
            item->setText(qs(SettingsPanes::title(*row.pane)));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        } else {
            // Without flags the separator can't be selected, by mouse or by keyboard.
            item->setFlags(Qt::NoItemFlags);
        }
        item->setSizeHint(QSize(180, row.pane ? 32 : 9));
        sidebarTable_->addItem(item);
    }
    syncingSelection_ = false;
    // Comes after the flag is cleared because syncingSelection_ is a plain flag, not a count: the
    // call sets it again and leaves it false.
    syncSidebarSelection();
}

// Makes the list agree with the navigator without that counting as a choice. When the search has
// filtered out the current pane, the selection is cleared and the page stays where it is.
void PreferencesWindowController::syncSidebarSelection() {
    const auto selected = navigator_.selected();
    if (!selected) return;
    syncingSelection_ = true;
    int row = -1;
    for (std::size_t i = 0; i < sidebarRows_.size(); ++i)
        if (sidebarRows_[i].pane == selected) {
            row = static_cast<int>(i);
            break;
        }
    if (row >= 0)
        sidebarTable_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    else
        sidebarTable_->clearSelection();
    syncingSelection_ = false;
}

void PreferencesWindowController::sidebarSelectionChanged() {
    if (syncingSelection_) return;
    const auto items = sidebarTable_->selectedItems();
    // An emptied selection isn't a request to leave the page, so nothing changes.
    if (items.isEmpty()) return;
    const int pane = items.front()->data(kPaneRole).toInt();
    if (pane < 0) return;
    show(static_cast<SettingsPane>(pane), true);
}

void PreferencesWindowController::updateNavButtons() {
    backButton_->setEnabled(navigator_.canGoBack());
    forwardButton_->setEnabled(navigator_.canGoForward());
}

// Puts a page into the scroll area and brings buttons, title, stored pane and list into line with
// it. record is true for a fresh choice and false for goBack() and goForward(), which have already
// moved through the history.
void PreferencesWindowController::show(SettingsPane pane, bool record) {
    QWidget* page = paneView(pane);
    if (!page) return;
    // Must be worked out before navigator_.show() changes the selection. The widget is compared as
    // well because the navigator can already name a pane, as after a step back, while the scroll
    // area still holds the previous page.
    const bool shownAlready = navigator_.selected() == pane && paneScroll_->widget() == page;
    const auto outcome = navigator_.show(pane, record);
    updateNavButtons();
    if (outcome == PaneNavigator::Outcome::alreadyShown && shownAlready) {
        // Choosing the log again while it is open reads its content afresh.
        if (pane == SettingsPane::log) reloadLogContent();
        syncSidebarSelection();
        return;
    }
    paneTitleLabel_->setText(qs(SettingsPanes::title(pane)));
    // The old page has to be taken out before setWidget(), which deletes the widget it replaces.
    // takeWidget() hands over ownership, and the new parent takes it on until the page is needed
    // again.
    if (QWidget* old = paneScroll_->takeWidget()) {
        old->hide();
        old->setParent(pageStore_);
    }
    paneScroll_->setWidget(page);
    // Has to come after setWidget(), which turns this property on.
    page->setAutoFillBackground(false); // the window's own fill shows through
    // The page may have been hidden explicitly when it was last swapped out, and a new parent
    // doesn't undo that.
    page->show();
    paneScroll_->verticalScrollBar()->setValue(0);
    // The constructor reads this back through storedPane() to open on the same page next time.
    host_.storePane(std::string(SettingsPanes::rawValue(pane)));
    if (pane == SettingsPane::log) reloadLogContent();
    syncSidebarSelection();
}

void PreferencesWindowController::goBack() {
    if (const auto pane = navigator_.goBack()) show(*pane, false);
}

void PreferencesWindowController::goForward() {
    if (const auto pane = navigator_.goForward()) show(*pane, false);
}

void PreferencesWindowController::showWindow() {
    loadFromModel(); // a show may have changed the settings since
    if (navigator_.selected() == SettingsPane::log) reloadLogContent();
    // The screen may have changed size or scale since the window was made.
    if (!isVisible()) fitToScreen();
    // Window managers offer minimising even to a window that asks for no such button: it
    // comes back as it was, in front and with the keyboard.
    showNormal();
    raise();
    activateWindow();
}

void PreferencesWindowController::closeEvent(QCloseEvent* e) {
    // An edit still open in a field is committed first, because closing by key or title bar need
    // not move the focus out of it.
    commitEditedField();
    e->accept();
    // The host hears of the closing only when no show is running.
    if (!host_.showRunning()) host_.settingsWindowClosed();
}

namespace {

bool closesWindow(const QKeyEvent& key) {
    return key.key() == Qt::Key_Escape || key.matches(QKeySequence::Close);
}

} // namespace

// Sees the events of the whole application, so it must pick out its own. A key press also passes
// through objects that aren't widgets, where the cast gives null. Message boxes and pop-up lists
// are windows of their own, so Escape there closes them and not the settings.
bool PreferencesWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Escape and the desktop's close keys (Ctrl+W) close the window from any of its controls;
    // Escape in a field being edited first only drops the edit.
    if (event->type() == QEvent::KeyPress && closesWindow(*static_cast<QKeyEvent*>(event))) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && isVisible()) {
            auto* field = qobject_cast<QLineEdit*>(w);
            // When dropEdit() reports true the key is used up and the window stays open; a false
            // result lets the same Escape close it.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && field && dropEdit(field))
                return true;
            closeWindow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Asks with a modal box and waits in a nested event loop, so timers and other events still run
// meanwhile. Cancel, Escape and closing the box all give false.
bool PreferencesWindowController::ask(const QString& message, const QString& detail,
                                      const QString& confirmTitle) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelmora"), message, QMessageBox::NoButton, this);
    // Keeps text that looks like markup from being rendered as rich text in the message.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    QPushButton* yes = box.addButton(confirmTitle, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Enter confirms, although the button has the destructive role.
    box.setDefaultButton(yes);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == yes;
}

// Gives a page as indented text, whether or not it is the one on show, because paneView() finds
// parked pages too. A pane without a page yields just its heading.
QString PreferencesWindowController::outline(SettingsPane pane) const {
    QStringList out;
    out << QStringLiteral("== %1 ==").arg(qs(SettingsPanes::title(pane)));
    if (QWidget* page = paneView(pane)) dumpTree(page, 0, out);
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
