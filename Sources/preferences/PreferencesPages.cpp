// SPDX-License-Identifier: GPL-2.0-or-later
// The pages of the settings window, built once from their outlines, and what their controls do.
#include <cmath>
#include <openssl/crypto.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "CRTMonitorView.hpp"
#include "CommandLogPage.hpp"
#include "PreferencesWindowController.hpp"
#include "SettingsArt.hpp"
#include "SettingsWidgets.hpp"

namespace {

// Builds the pages of the settings window and keeps their controls in step with the model.
// buildPage turns each outline row into a widget, and the builders enter controls, rows, sections
// and dependent views in the maps and lists that lookups and refreshes use later. A user's action
// writes through the model or the host and then refreshes what depends on it; loadFromModel goes
// the other way and fills the controls that have been built. Typed text waits in editedFields_
// until it is committed, dropped or replaced by a load.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// QApplication answers the highest ratio among the screens, so a pixmap drawn with it has enough
// pixels for each of them. Without an application object 1.0 serves.
qreal pixelRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// A label in the secondary (or tertiary) text colour, which follows the appearance.
QLabel* toned(QLabel* label, const char* tone = "secondary") {
    // Sets no colour itself: the tone is a dynamic property that the styling can look up, so it
    // isn't tied to the colours in force when the label is made.
    label->setProperty("pelmoraTone", QString::fromLatin1(tone));
    return label;
}

// Wraps at `maxWidth`; a shorter text keeps its own width. A fixed width lets the layout ask the
// label its height for that width, so no wrapped line is ever cut off.
QLabel* wrapping(QLabel* label, int maxWidth) {
    const QFontMetrics fm(label->font());
    int natural = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(line) + 2);
    label->setWordWrap(true);
    // A widest line of 300 pixels gives 302 and stays so under a maxWidth of 460; one of 700 is
    // cut to 460 and wraps. Text and font must be final by now, since the fixed size is not worked
    // out again when they change.
    const int width = std::min(maxWidth, std::max(natural, 1));
    label->setFixedSize(width, std::max(0, label->heightForWidth(width)));
    return label;
}

QWidget* indented(QWidget* w, int left) {
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(left, 0, 0, 0);
    l->addWidget(w);
    // Takes the spare width, so that the widget stays at the left next to its margin.
    l->addStretch();
    return box;
}

// The labels under a slider: the first at its leading edge, the last at its trailing edge, any
// between at its centre.
class EndLabels final : public QWidget {
  public:
    explicit EndLabels(const std::vector<std::string>& ends) {
        for (const std::string& e : ends)
            labels_.push_back(toned(makePlainLabel(qs(e), settingsFont(11), this)));
        int h = 0;
        for (QLabel* l : labels_)
            h = std::max(h, l->sizeHint().height());
        // The labels are in no layout, so the widget must claim the height of the tallest one
        // itself, and resizeEvent has to place them.
        setFixedHeight(h);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            QLabel* l = labels_[i];
            const QSize s = l->sizeHint();
            int x = 0;
            // In a width of 400, a last label 50 wide goes to x = 350 and a middle one 60 wide to
            // x = 170. A single label is first and last at once; the i > 0 test keeps it at the
            // leading edge.
            if (i + 1 == labels_.size() && i > 0)
                x = width() - s.width();
            else if (i > 0)
                x = (width() - s.width()) / 2;
            l->setGeometry(x, 0, s.width(), s.height());
        }
    }

  private:
    std::vector<QLabel*> labels_;
};

// A speaker with `waves` sound waves, in the given colour, for the ends of the volume slider.
QPixmap speaker(int waves, const QColor& colour) {
    const qreal dpr = pixelRatio();
    const int side = 16;
    // At a ratio of 2 this holds 32 by 32 pixels. Setting the ratio before the painter opens lets
    // all coordinates below stay in the 16 by 16 units of the picture.
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(
        {QPointF(1, 6), QPointF(4, 6), QPointF(8, 2.5), QPointF(8, 13.5), QPointF(4, 10), QPointF(1, 10)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < waves; ++i) {
        // Three waves get the radii 2.5, 4.7 and 6.9 around (8, 8), so the widest ends just short
        // of the right edge at 16; a fourth, at 9.1, would be cut off.
        const double r = 2.5 + 2.2 * i;
        // Qt counts arc angles in sixteenths of a degree: from -50 degrees over a span of 100,
        // which puts the middle of the wave at three o'clock.
        p.drawArc(QRectF(8 - r, 8 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
    }
    return pm;
}

// A label that shows a picture; should it ever get a text, that text stays plain.
QLabel* pictureLabel() {
    auto* l = new QLabel;
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString htmlColour(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The widget a map holds for `key`, or null.
template <class Map> QWidget* widgetOf(const Map& widgets, const typename Map::key_type& key) {
    // Uses find and not operator[], which would add an empty entry for a key that was only asked
    // about and could not work on a const map.
    const auto it = widgets.find(key);
    return it == widgets.end() ? nullptr : it->second;
}

} // namespace

QWidget* PreferencesWindowController::makeHero(SettingsPane pane) {
    auto* hero = new QWidget;
    setOutlineRole(hero, "header");
    auto* stack = new QVBoxLayout(hero);
    stack->setContentsMargins(0, 6, 0, 2);
    stack->setSpacing(0);
    auto* icon = pictureLabel();
    icon->setPixmap(SettingsArt::paneIcon(pane, 54).pixmap(QSize(54, 54), pixelRatio()));
    icon->setFixedSize(54, 54);
    icon->setAccessibleName(qs(SettingsPanes::rawValue(pane)) + QStringLiteral(" icon"));
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addSpacing(10);
    stack->addWidget(makePlainLabel(qs(SettingsPanes::title(pane)), settingsFont(22, QFont::Bold)), 0,
                     Qt::AlignHCenter);
    stack->addSpacing(4);
    QLabel* summary =
        wrapping(toned(makePlainLabel(qs(SettingsPanes::summary(pane)), settingsFont(13))), 460);
    // Centres the wrapped lines inside the label; the layout flag below centres the label itself
    // on the page. A summary of several lines needs both.
    summary->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(summary, 0, Qt::AlignHCenter);
    return hero;
}

QWidget* PreferencesWindowController::makeSection(const OutlineSection& section,
                                                  const std::vector<QWidget*>& rows) {
    auto* view = new QWidget;
    setOutlineRole(view, section.title ? "section" : "section (untitled)");
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    if (section.title)
        stack->addWidget(indented(makePlainLabel(qs(*section.title), settingsFont(13, QFont::DemiBold)), 4));
    stack->addWidget(new SettingsGroupView(rows));
    bool hasLog = false;
    for (const OutlineRow& row : section.rows)
        hasLog = hasLog || row.kind == RowKind::logView;
    // The log's buttons stand below the group and not in a row of it. They are entered in
    // commandButtons_ like those from makeControl, so commandButton() finds both kinds.
    if (hasLog) {
        auto* buttons = new QWidget;
        auto* line = new QHBoxLayout(buttons);
        line->setContentsMargins(0, 0, 0, 0);
        auto* clear = new QPushButton(QStringLiteral("Clear Log\u2026"));
        auto* refresh = new QPushButton(QStringLiteral("Refresh"));
        connect(clear, &QPushButton::clicked, this, [this] { clearLog(); });
        connect(refresh, &QPushButton::clicked, this, [this] { reloadLogContent(); });
        commandButtons_[Command::clearLog] = clear;
        commandButtons_[Command::refreshLog] = refresh;
        line->addWidget(clear);
        line->addStretch();
        line->addWidget(refresh);
        stack->addWidget(buttons);
    }
    if (section.footnote)
        stack->addWidget(
            indented(wrapping(toned(makePlainLabel(qs(*section.footnote), settingsFont(11.5))), 596), 4));
    return view;
}

// Rows are made before their section, since makeSection takes finished widgets. While the outline
// is walked, each view is noted under its key and its dependency; the outline is gone afterwards,
// and the refreshes work from these notes alone.
QWidget* PreferencesWindowController::buildPage(SettingsPane pane) {
    const OutlineContext context{
        host_.appVersion(), CommandLogPage::abbreviateHome(host_.logPath(), host_.homeFolder()),
        CommandLogPage::abbreviateHome(host_.userDefaultsPath(), host_.homeFolder()), model_.guests()};
    const PageOutline outline = pageOutline(pane, context);
    std::vector<QWidget*> views{makeHero(pane)};
    for (const OutlineSection& section : outline.sections) {
        std::vector<QWidget*> rows;
        for (const OutlineRow& row : section.rows) {
            QWidget* view = makeRow(row);
            rows.push_back(view);
            // Rows without a setting share the key none and would replace one another in the map,
            // so they are left out.
            if (row.key.setting != Setting::none) rows_[row.key] = view;
            if (row.dependsOn == Dependency::autorun) autorunDependentViews_.push_back(view);
            if (row.dependsOn == Dependency::sound) soundDependentViews_.push_back(view);
            // Effect rows are grouped by their sound system, because refreshSound switches each
            // group by the state of its own system.
            if (row.dependsOn == Dependency::systemSound && row.system)
                effectRows_[*row.system].push_back(view);
        }
        QWidget* view = makeSection(section, rows);
        // All keyed rows of a section lead to the same view, so sectionOf() finds it from any of
        // its settings.
        for (const OutlineRow& row : section.rows)
            if (row.key.setting != Setting::none) sections_[row.key] = view;
        // A section that depends as a whole is noted in the same list as single rows, so the
        // refresh treats both alike.
        if (section.dependsOn == Dependency::autorun) autorunDependentViews_.push_back(view);
        if (section.dependsOn == Dependency::sound) soundDependentViews_.push_back(view);
        views.push_back(view);
    }

    auto* page = new QWidget;
    setOutlineRole(page, "page");
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(28, 4, 28, 28);
    stack->setSpacing(22);
    for (QWidget* v : views)
        stack->addWidget(v);
    // Takes the spare height, so that a short page keeps its sections together at the top.
    stack->addStretch();
    return page;
}

QWidget* PreferencesWindowController::makeRow(const OutlineRow& row) {
    switch (row.kind) {
    case RowKind::slider:
        return makeSliderRow(row);
    case RowKind::volume:
        return makeVolumeRow(row);
    case RowKind::forecast:
        return makeForecastRow();
    case RowKind::logView:
        return makeLogView();
    case RowKind::setting:
        // Only plain setting rows go on below, where tile, text and control are put together; the
        // other kinds build a whole view of their own and have returned already.
        break;
    }
    QWidget* tile = nullptr;
    if (row.guestTile) {
        auto* t = pictureLabel();
        // guestTile is an index into the model's roster, and refreshAutorun uses the same number
        // to find the guest again. It has to lie within the roster, as it is not tested here.
        const GuestDescriptor& guest = model_.guests()[static_cast<std::size_t>(*row.guestTile)];
        // Drawn as a guest that is on for now; refreshAutorun replaces the picture according to
        // the guest's level.
        t->setPixmap(SettingsArt::guestTile(guest, false, pixelRatio()));
        t->setFixedSize(SettingsArt::kTileSize, SettingsArt::kTileSize);
        t->setAccessibleName(qs(guest.id));
        setOutlineRole(t, "tile");
        guestTiles_[*row.guestTile] = t;
        tile = t;
    } else if (row.soundTile) {
        auto* t = pictureLabel();
        t->setPixmap(SettingsArt::soundTile(*row.soundTile, model_.guests(), pixelRatio()));
        t->setFixedSize(SettingsArt::kTileSize, SettingsArt::kTileSize);
        t->setAccessibleName(qs(SoundSystems::rawValue(*row.soundTile)));
        setOutlineRole(t, "tile");
        tile = t;
    } else if (row.spacerTile) {
        tile = new QWidget;
        // Shows nothing but is as wide as a tile, so the row's text lines up with that of rows
        // that have one. The height of 1 keeps it from making the row taller.
        tile->setFixedSize(SettingsArt::kTileSize, 1);
    }
    return makeSettingRow(row, makeControl(row), tile);
}

QWidget* PreferencesWindowController::makeSettingRow(const OutlineRow& row, QWidget* control, QWidget* tile) {
    auto* view = new QWidget;
    setOutlineRole(view, "row");
    view->setMinimumHeight(44);
    auto* line = new QHBoxLayout(view);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(0);
    if (tile) {
        line->addWidget(tile, 0, Qt::AlignVCenter);
        line->addSpacing(12);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(
        makePlainLabel(qs(row.title), settingsFont(13, row.strongTitle ? QFont::DemiBold : QFont::Normal)));
    if (!row.subtitle.empty()) {
        QLabel* sub = makePlainLabel(qs(row.subtitle),
                                     row.monospacedSubtitle ? settingsMonoFont(11) : settingsFont(11.5));
        text->addWidget(wrapping(toned(sub), row.subtitleWidth));
    }
    if (row.control == ControlKind::password) {
        // Stays empty and hidden until passwordCommitted has a refusal to show. The width is fixed
        // now so that the height can later be worked out from the text.
        passwordNote_ = makePlainLabel(QString(), settingsFont(11.5));
        passwordNote_->setWordWrap(true);
        passwordNote_->setFixedWidth(row.subtitleWidth);
        QPalette pal = passwordNote_->palette();
        pal.setColor(QPalette::WindowText, QColor(215, 58, 73));
        passwordNote_->setPalette(pal);
        passwordNote_->hide();
        text->addWidget(passwordNote_);
    }
    // The stretch of 1 gives the text column all spare width, which pushes the control to the
    // trailing edge.
    line->addLayout(text, 1);
    line->addSpacing(14);
    if (control) line->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    return view;
}

QWidget* PreferencesWindowController::makeControl(const OutlineRow& row) {
    // Copied because the callbacks run long after buildPage has dropped the outline that `row`
    // belongs to.
    const SettingKey key = row.key;
    QWidget* control = nullptr;
    switch (row.control) {
    case ControlKind::toggle: {
        auto* s = new SettingsSwitch;
        s->setAccessibleName(qs(row.title));
        s->onToggle = [this, key, s](bool on) {
            // The updater keeps these two choices itself, so they bypass the model: no setFlag and
            // no save of the settings.
            if (key.setting == Setting::updateAutoCheck || key.setting == Setting::updateAutoDownload) {
                if (host_.hasUpdater()) {
                    if (key.setting == Setting::updateAutoCheck)
                        host_.setUpdateAutoCheck(on);
                    else
                        host_.setUpdateAutoDownload(on);
                }
                refreshUpdateSwitches(); // shows at once what the updater made of it
                return;
            }
            model_.setFlag(key, on);
            // What the autostart folder holds now, also when it could not be changed.
            if (key.setting == Setting::startAtLogin) s->setChecked(model_.flag(key));
            // The refreshes read the state from the model, so they have to follow setFlag.
            // Switching one sound system also takes this path, as its effect rows depend on it.
            if (key.setting == Setting::soundEnabled || key.setting == Setting::systemSound) refreshSound();
            if (key.setting == Setting::autorunEnabled) refreshAutorun();
        };
        control = s;
        break;
    }
    case ControlKind::idlePopup: {
        auto* popup = new QComboBox;
        popup->setFont(settingsFont(13));
        // The items follow the order of kIdleChoices, so an index in the pop-up is the same index
        // that chooseIdle and idleChoice work with.
        for (const IdleChoice& choice : kIdleChoices)
            popup->addItem(QString::fromLatin1(choice.title), choice.seconds);
        // Qt raises activated only for a choice by the user. setCurrentIndex in loadFromModel does
        // not raise it, so showing the idle time never writes it back.
        connect(popup, &QComboBox::activated, this, [this](int index) { model_.chooseIdle(index); });
        control = popup;
        break;
    }
    case ControlKind::stepper:
        return makeStepperGroup(row);
    case ControlKind::password:
        control = makePasswordField();
        break;
    case ControlKind::button: {
        auto* b = new QPushButton(qs(row.buttonTitle));
        b->setFont(settingsFont(13));
        const Command command = row.command;
        connect(b, &QPushButton::clicked, this, [this, command] {
            if (command == Command::resetToDefaults) resetToDefaults();
            if (command == Command::checkForUpdates) host_.checkForUpdates();
        });
        commandButtons_[command] = b;
        return b;
    }
    case ControlKind::levels: {
        std::vector<QString> labels;
        for (const char* name : AutoGuests::levelNames)
            labels.push_back(QString::fromLatin1(name));
        // For these rows key.index is the guest's tag. The control carries it, and onSelect hands
        // it back to the model.
        auto* levels = new LevelControl(labels, key.index);
        levels->setAccessibleName(qs(row.title) + QStringLiteral(" in autorun"));
        levels->onSelect = [this, levels](int segment) {
            // False means that the tag is outside the roster and nothing was stored, so there is
            // nothing to redraw.
            if (model_.setGuestLevel(levels->tag(), segment)) refreshAutorun();
        };
        control = levels;
        break;
    }
    case ControlKind::slider:
    case ControlKind::none:
        break;
    }
    if (control) controls_[key] = control;
    return control;
}

QWidget* PreferencesWindowController::makeStepperGroup(const OutlineRow& row) {
    const SettingKey key = row.key;
    auto* group = new QWidget;
    auto* line = new QHBoxLayout(group);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* field = new QLineEdit;
    field->setAlignment(Qt::AlignRight);
    field->setFont(settingsMonoDigitFont(13));
    field->setFixedWidth(58);
    field->setAccessibleName(qs(row.title));
    auto* stepper = new NumberStepper(row.minimum, row.maximum);
    stepper->setAccessibleName(qs(row.title));
    // Typing raises textEdited but setText does not, so a number put there by showNumber is not
    // taken for an edit.
    connect(field, &QLineEdit::textEdited, this, [this, field] { editedFields_.insert(field); });
    // Comes on Return and on loss of focus, even when nothing was typed; numberCommitted sorts
    // those cases out through editedFields_.
    connect(field, &QLineEdit::editingFinished, this, [this, key] { numberCommitted(key); });
    stepper->onChange = [this, key](int value) {
        // Shows what the model answers and not `value`: if a step asked for 31 with autoDelay,
        // whose range ends at 30, field and stepper would both show 30.
        showNumber(key, model_.stepTo(key, value));
        if (key.setting == Setting::autoDelay) refreshAutorun();
    };
    line->addWidget(field);
    line->addWidget(stepper);
    line->addSpacing(4);
    line->addWidget(toned(makePlainLabel(qs(row.unit), settingsFont(13))));
    // The text field stands for the setting in controls_, and the stepper is kept apart under the
    // same key. showNumber needs both entries to keep the two equal.
    controls_[key] = field;
    steppers_[key] = stepper;
    return group;
}

// Made empty: loadFromModel puts in the mask when a password is set. The placeholder "None" can
// therefore be seen only while the field has no text, which is how a missing password looks.
QWidget* PreferencesWindowController::makePasswordField() {
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("None"));
    field->setFixedWidth(180);
    field->setAccessibleName(QStringLiteral("EXIT password"));
    connect(field, &QLineEdit::textEdited, this, [this, field] { editedFields_.insert(field); });
    connect(field, &QLineEdit::editingFinished, this, [this] { passwordCommitted(); });
    return field;
}

QWidget* PreferencesWindowController::makeSliderRow(const OutlineRow& row) {
    const SettingKey key = row.key;
    auto* view = new QWidget;
    setOutlineRole(view, "slider row");
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(14, 10, 14, 10);
    stack->setSpacing(0);

    auto* top = new QHBoxLayout;
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(makePlainLabel(qs(row.title), settingsFont(13)));
    // The text follows from the settings, so the label stays empty here and refreshAutorun fills
    // it from the model's mixCaption().
    if (row.computedCaption) {
        mixCaption_ = toned(makePlainLabel(QString(), settingsFont(11.5)));
        text->addWidget(mixCaption_);
    } else if (!row.caption.empty()) {
        text->addWidget(wrapping(toned(makePlainLabel(qs(row.caption), settingsFont(11.5))), 360));
    }
    top->addLayout(text, 1);
    if (row.valueLabel) {
        warpValueLabel_ = makePlainLabel(QStringLiteral("1"), settingsMonoDigitFont(13, QFont::DemiBold));
        top->addWidget(warpValueLabel_, 0, Qt::AlignTop | Qt::AlignRight);
    }
    stack->addLayout(top);
    stack->addSpacing(6);

    auto* slider = new StepSlider(row.minimum, row.maximum);
    slider->setAccessibleName(qs(row.title));
    slider->onAction = [this, key](double position) {
        // Every slideTo saves the whole configuration, so positions that round to the number
        // already stored stop here. From 3, a position of 3.4 still gives 3 and is dropped, while
        // 3.5 gives 4 and goes through.
        if (PreferencesModel::wholeValue(position) == model_.number(key)) return;
        const int whole = model_.slideTo(key, position);
        // Only a row with a value label makes this widget, so it can be null even though the
        // slider works.
        if (key.setting == Setting::warpFactor && warpValueLabel_)
            warpValueLabel_->setText(QString::number(whole));
        refreshAutorun(); // the forecast follows the warp factor and the mix
    };
    stack->addWidget(slider);
    stack->addSpacing(1);
    stack->addWidget(new SliderTicksView(row.ticks, slider));
    stack->addSpacing(3);
    stack->addWidget(new EndLabels(row.ends));
    controls_[key] = slider;
    return view;
}

QWidget* PreferencesWindowController::makeVolumeRow(const OutlineRow& row) {
    const SettingKey key = row.key;
    auto* view = new QWidget;
    setOutlineRole(view, "volume row");
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(14, 10, 14, 12);
    stack->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addWidget(makePlainLabel(QStringLiteral("Volume"), settingsFont(13)));
    top->addStretch();
    volumeValueLabel_ = makePlainLabel(QStringLiteral("100 %"), settingsMonoDigitFont(13, QFont::DemiBold));
    top->addWidget(volumeValueLabel_);
    stack->addLayout(top);
    stack->addSpacing(8);

    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto icon = [this](int waves, const char* label) {
        auto* l = pictureLabel();
        l->setPixmap(speaker(waves, SettingsArt::secondaryLabel(this)));
        l->setAccessibleName(QString::fromLatin1(label));
        return l;
    };
    auto* slider = new StepSlider(0, 100);
    slider->setAccessibleName(QStringLiteral("Volume"));
    slider->onAction = [this, key](double position) {
        // As with the other sliders, a move within the same whole number causes no save: at 40, a
        // position of 40.3 changes nothing.
        if (PreferencesModel::wholeValue(position) == model_.number(key)) return;
        const int whole = model_.slideTo(key, position);
        // Shows the number the model answered, already rounded and clamped, so label and stored
        // volume agree.
        volumeValueLabel_->setText(QString::number(whole) + QStringLiteral(" %"));
    };
    QPointer<PreferencesWindowController> self(this);
    // The preview waits until the slider is let go, so a drag through many values does not start a
    // sound for each. The QPointer turns null once the controller is gone, and the callback then
    // does nothing.
    slider->onRelease = [self] {
        if (self) self->model_.previewVolume();
    };
    line->addWidget(icon(0, "Quiet"));
    line->addWidget(slider, 1);
    line->addWidget(icon(3, "Loud"));
    stack->addLayout(line);
    controls_[key] = slider;
    return view;
}

QWidget* PreferencesWindowController::makeForecastRow() {
    auto* view = new QWidget;
    setOutlineRole(view, "forecast row");
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(14, 12, 14, 14);
    stack->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addWidget(toned(makePlainLabel(QStringLiteral("One hour of autorun, roughly"), settingsFont(11.5))));
    top->addStretch();
    top->addWidget(
        toned(makePlainLabel(QStringLiteral("Example run, durations estimated"), settingsFont(11.5))));
    stack->addLayout(top);
    stack->addSpacing(8);
    // Has no blocks yet. refreshAutorun sets them, and the legend below, from one and the same
    // forecast, so the two agree.
    forecastView_ = new AutorunForecastView;
    stack->addWidget(forecastView_);
    stack->addSpacing(8);
    // Our own texts, coloured per system: the one label here that is rich text.
    legendLabel_ = new QLabel;
    legendLabel_->setTextFormat(Qt::RichText);
    legendLabel_->setWordWrap(true);
    legendLabel_->setMaximumWidth(576);
    stack->addWidget(legendLabel_);
    return view;
}

QWidget* PreferencesWindowController::makeLogView() {
    auto* box = new QWidget;
    setOutlineRole(box, "log box");
    // A long log scrolls inside this height instead of stretching the page.
    box->setFixedHeight(240);
    auto* inset = new QVBoxLayout(box);
    inset->setContentsMargins(4, 4, 4, 4);
    // Filled through setPlainText in reloadLogContent, so tags in a logged command show as typed
    // and are not read as markup.
    logTextView_ = new QPlainTextEdit;
    logTextView_->setReadOnly(true);
    logTextView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Keeps each logged line on one line; a long one is reached by scrolling sideways.
    logTextView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    logTextView_->setFont(settingsMonoFont(11.5));
    logTextView_->setFrameShape(QFrame::NoFrame);
    logTextView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    logTextView_->document()->setDocumentMargin(8);
    inset->addWidget(logTextView_);
    return box;
}

QWidget* PreferencesWindowController::buildAboutPane() {
    aboutFont_ = std::make_unique<DOSFont>(); // its own font, not the application's
    auto* page = new QWidget;
    setOutlineRole(page, "page");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(28, 4, 28, 28);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(0);

    auto* monitor = new CRTMonitorView(460, true, *aboutFont_);
    // The height follows from the same width of 460 that the monitor was made with. Change the
    // numbers together, or the picture and its widget no longer fit each other.
    monitor->setFixedSize(460, static_cast<int>(std::lround(CRTMonitorView::heightFor(460))));
    // Reached with Tab too, so the pager's prompts can be answered from the keyboard alone.
    monitor->setFocusPolicy(Qt::StrongFocus);
    monitor->setAccessibleName(QStringLiteral("Monitor"));
    aboutMonitor_ = monitor;
    // Adds to the stack in the order of the calls, so the calls below read as the page does from
    // top to bottom; the second argument is the gap under the widget.
    auto centred = [&](QWidget* w, int gapAfter) {
        stack->addWidget(w, 0, Qt::AlignHCenter);
        stack->addSpacing(gapAfter);
    };
    auto label = [](const char* text, double size, QFont::Weight weight) {
        return makePlainLabel(QString::fromUtf8(text), settingsFont(size, weight));
    };
    centred(monitor, 24);
    centred(label(AboutTexts::kTitle, 22, QFont::Bold), 6);
    centred(label(AboutTexts::kSlogan, 15, QFont::DemiBold), 6);
    QLabel* statement = wrapping(label(AboutTexts::kStatement, 13, QFont::Normal), 420);
    statement->setAlignment(Qt::AlignHCenter);
    centred(statement, 6);
    QLabel* history = wrapping(toned(label(AboutTexts::kHistory, 12, QFont::Normal)), 480);
    history->setAlignment(Qt::AlignHCenter);
    centred(history, 10);
    centred(toned(label(AboutTexts::kVersion, 13, QFont::Normal)), 2);
    centred(toned(label(AboutTexts::kTagLine, 12, QFont::Normal)), 10);

    auto* links = new QWidget;
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto open = [this](const std::string& url) { host_.openInBrowser(url); };
    auto dot = [] { return toned(makePlainLabel(QStringLiteral("\u00B7"), settingsFont(13)), "tertiary"); };
    // Lets the history link notice that the monitor has been deleted; a plain pointer would be
    // left dangling in the callback.
    QPointer<CRTMonitorView> weakMonitor(monitor);
    row->addWidget(LinkButton::opening(QString::fromLatin1(SettingsPanes::kWebSiteHost),
                                       SettingsPanes::kWebSiteAddress, open));
    row->addWidget(dot());
    row->addWidget(new LinkButton(QString::fromLatin1(AboutTexts::kHistoryLink),
                                  QString::fromLatin1(AboutTexts::kHistoryLinkLabel), [weakMonitor] {
                                      if (!weakMonitor) return;
                                      weakMonitor->showHistory();
                                      // The prompts' keys go to the monitor, not to the link again.
                                      weakMonitor->setFocus(Qt::OtherFocusReason);
                                  }));
    row->addWidget(dot());
    row->addWidget(
        LinkButton::opening(QString::fromLatin1(AboutTexts::kChatLink), SettingsPanes::kChatAddress, open));
    centred(links, 10);
    centred(toned(label(AboutTexts::kCopyright, 12, QFont::Normal)), 10);
    QLabel* motto = toned(label(AboutTexts::kMotto, 12, QFont::Normal), "tertiary");
    // font() gives a copy, so the italic takes effect only with setFont; size and weight carry
    // over.
    QFont italic = motto->font();
    italic.setItalic(true);
    motto->setFont(italic);
    centred(motto, 0);
    outer->addLayout(stack);
    outer->addStretch();
    return page;
}

// Null for a key that no built row has entered. Callers pass the answer to qobject_cast or
// dynamic_cast, which hand a null on, and then test the result.
QWidget* PreferencesWindowController::control(SettingKey key) const {
    return widgetOf(controls_, key);
}

QWidget* PreferencesWindowController::commandButton(Command command) const {
    return widgetOf(commandButtons_, command);
}

// Finds only rows with a setting of their own; buildPage does not enter the others.
QWidget* PreferencesWindowController::rowOf(SettingKey key) const {
    return widgetOf(rows_, key);
}

QWidget* PreferencesWindowController::sectionOf(SettingKey key) const {
    return widgetOf(sections_, key);
}

QWidget* PreferencesWindowController::guestTileView(int tag) const {
    return widgetOf(guestTiles_, tag);
}

// Field and stepper have to change together, or the next step would start from an old number. For
// a key whose control is a slider the cast gives null and no stepper is found, so nothing happens.
void PreferencesWindowController::showNumber(SettingKey key, int value) {
    if (auto* field = qobject_cast<QLineEdit*>(control(key))) field->setText(QString::number(value));
    if (auto it = steppers_.find(key); it != steppers_.end()) it->second->setValue(value);
}

void PreferencesWindowController::numberCommitted(SettingKey key) {
    auto* field = qobject_cast<QLineEdit*>(control(key));
    // editingFinished also comes without typing. Stopping here avoids a save each time the focus
    // merely passes through the field.
    if (!field || !editedFields_.count(field)) return;
    // Taken out before the commit, so a second editingFinished for the same typing, such as focus
    // loss after Return, finds nothing to do.
    editedFields_.erase(field);
    // The answer replaces the typed text: "45" for autoDelay comes back as 30, and "abc" as the
    // number that was there before.
    showNumber(key, model_.commitNumberText(key, field->text().toStdString()));
    if (key.setting == Setting::autoDelay) refreshAutorun();
}

// The order matters: the text is copied, the field emptied, the copy given to the model and then
// wiped. Only after that is the field filled again, from hasExitPassword(), so a refused text
// brings back the mask of the earlier password and an emptied field stays empty.
void PreferencesWindowController::passwordCommitted() {
    auto* field = qobject_cast<QLineEdit*>(control({Setting::exitPassword}));
    if (!field || !editedFields_.count(field)) return; // left without typing: the password stays
    editedFields_.erase(field);
    QByteArray typed = field->text().toUtf8();
    // The field never keeps what was typed: the mask or nothing takes its place at once.
    field->setText(QString());
    // The string_view only points into `typed`, so the bytes must stay intact until this call is
    // over. The last argument is false because a field whose mask was left alone has already
    // returned above. A mask that was typed into is refused, since its bullets lie above U+00FF.
    const PasswordChange change =
        model_.commitPassword(std::string_view(typed.constData(), typed.size()), false);
    // OPENSSL_cleanse is used because a plain memset on a buffer that is not read again may be
    // optimised away.
    OPENSSL_cleanse(typed.data(), static_cast<std::size_t>(typed.size()));
    field->setText(model_.hasExitPassword() ? QString::fromUtf8(PreferencesModel::kPasswordMask) : QString());
    field->setModified(false);
    passwordNote_->setText(change == PasswordChange::refused
                               ? QString::fromUtf8(PreferencesModel::kPasswordRefusedNote)
                               : QString());
    // The label's height was not known while it was empty. heightForWidth can answer -1, which the
    // lower limit of 0 catches.
    passwordNote_->setFixedHeight(std::max(0, passwordNote_->heightForWidth(passwordNote_->width())));
    passwordNote_->setVisible(change == PasswordChange::refused);
}

void PreferencesWindowController::commitEditedField() {
    // Every edited field, not only the focused one: closing must never drop what was typed.
    const std::set<QLineEdit*> edited = editedFields_;
    for (QLineEdit* field : edited) {
        if (field == control({Setting::exitPassword})) {
            passwordCommitted();
            continue;
        }
        // The set holds only widgets, so the key is found by searching controls_ for the same
        // pointer. The password field was dealt with above, which leaves the number fields.
        for (const auto& [key, widget] : controls_)
            if (widget == field) {
                numberCommitted(key);
                break;
            }
    }
}

// Puts back what the model holds and saves nothing. The answer tells whether there was an edit to
// drop, so a caller can let the key press mean something else when there was none.
bool PreferencesWindowController::dropEdit(QLineEdit* field) {
    if (!editedFields_.count(field)) return false;
    // Erased first, so an editingFinished that follows does not commit the restored text.
    editedFields_.erase(field);
    if (field == control({Setting::exitPassword})) {
        field->setText(model_.hasExitPassword() ? QString::fromUtf8(PreferencesModel::kPasswordMask)
                                                : QString());
        field->setModified(false);
        return true;
    }
    for (const auto& [key, widget] : controls_)
        if (widget == field) showNumber(key, model_.number(key));
    field->setModified(false);
    return true;
}

// Fills the controls from the model, at the start and again after a reset. The casts rest on the
// classes that makeControl and the slider builders enter for each setting; a setting that gets
// another kind of control needs its own case here. Text that was typed but not committed is
// overwritten and its mark removed, so it cannot be committed later over the loaded values.
void PreferencesWindowController::loadFromModel() {
    const MachineSettings& s = model_.settings();
    for (const auto& [key, widget] : controls_) {
        switch (key.setting) {
        case Setting::updateAutoCheck:
        case Setting::updateAutoDownload:
            break; // the updater's, below
        case Setting::idleTimeout:
            // idleChoice() asks the host for the current time, so this also shows a value that was
            // not chosen in this window.
            static_cast<QComboBox*>(widget)->setCurrentIndex(model_.idleChoice());
            break;
        case Setting::exitPassword: {
            auto* field = static_cast<QLineEdit*>(widget);
            field->setText(model_.hasExitPassword() ? QString::fromUtf8(PreferencesModel::kPasswordMask)
                                                    : QString());
            field->setModified(false);
            editedFields_.erase(field);
            break;
        }
        case Setting::guestLevel:
            static_cast<LevelControl*>(widget)->setSelectedSegment(model_.guestLevel(key.index));
            break;
        case Setting::warpFactor:
        case Setting::soundVolume:
        case Setting::autoMixLevel:
            static_cast<StepSlider*>(widget)->setPosition(model_.number(key));
            break;
        case Setting::saverStart:
        case Setting::autoTypeStart:
        case Setting::autoDelay:
            editedFields_.erase(static_cast<QLineEdit*>(widget));
            showNumber(key, model_.number(key));
            break;
        default:
            // Switches end up here, including those keyed by an index, such as the sound effects.
            // The dynamic_cast leaves out whatever is no SettingsSwitch.
            if (auto* sw = dynamic_cast<SettingsSwitch*>(widget)) sw->setChecked(model_.flag(key));
            break;
        }
    }
    // setPosition above moves only the slider, so the labels beside the sliders are written
    // separately. They are null while their page is not built.
    if (volumeValueLabel_) volumeValueLabel_->setText(QString::number(s.soundVolume) + QStringLiteral(" %"));
    if (warpValueLabel_) warpValueLabel_->setText(QString::number(s.warpFactor));
    if (passwordNote_) passwordNote_->hide();
    // Run after the loop, since they set the dimming and the enabled state that follow from the
    // values just loaded.
    refreshSound();
    refreshAutorun();
    refreshUpdateSwitches();
    // A later load, as after a reset, must not register a second observer, or one change would
    // refresh the switches twice.
    if (!observingUpdater_ && host_.hasUpdater()) {
        QPointer<PreferencesWindowController> self(this);
        updaterObservation_ = host_.observeUpdateSettings([self] {
            // Changes may be told from anywhere; the switches follow on the main thread.
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self) self->refreshUpdateSwitches();
                    },
                    Qt::QueuedConnection);
        });
        observingUpdater_ = true;
    }
}

void PreferencesWindowController::refreshSound() {
    const bool on = model_.soundDependentsActive();
    // Whole groups are set first and single effect rows afterwards, so a row whose system is off
    // ends up disabled even though its section has just been enabled.
    for (QWidget* v : soundDependentViews_) {
        setDimmed(v, !on);
        setControlsEnabled(v, on);
    }
    if (!on) return; // the effect rows keep their state inside the dimmed sections
    for (const auto& [system, rows] : effectRows_) {
        const bool active = model_.effectRowsActive(system);
        for (QWidget* row : rows) {
            setDimmed(row, !active);
            setControlsEnabled(row, active);
        }
    }
}

// Brings all that follows from the autorun settings up to date in one pass: dependent views, guest
// tiles, caption, example hour and legend. It reads only from the model, so a change has to be
// stored before the call.
void PreferencesWindowController::refreshAutorun() {
    const bool on = model_.autorunDependentsActive();
    for (QWidget* v : autorunDependentViews_) {
        setDimmed(v, !on);
        setControlsEnabled(v, on);
    }
    for (const auto& [tag, tile] : guestTiles_) {
        const GuestDescriptor& guest = model_.guests()[static_cast<std::size_t>(tag)];
        const bool off = model_.guestTileOff(guest);
        tile->setPixmap(SettingsArt::guestTile(guest, off, pixelRatio()));
        // A guest that is off gets both its other picture and the weaker dimming of 0.55, also
        // while autorun as a whole is on.
        setDimmed(tile, off, 0.55);
    }
    const AutorunForecast forecast = model_.forecast();
    if (mixCaption_) mixCaption_->setText(QString::fromStdString(model_.mixCaption()));
    if (forecastView_) forecastView_->setBlocks(forecast.exampleHour());
    if (legendLabel_) {
        const bool dark = SettingsArt::isDark(this);
        // Dimmed with its section, in inks that keep 3:1.
        const QColor ground = SettingsArt::rowGround(this);
        // Rich text carries its own colours, so setDimmed on the section is not enough for the
        // legend: each colour is worked out here for the on or off state and written into the
        // markup.
        const auto ink = [&](const QColor& c) {
            return htmlColour(on ? c : SettingsArt::dimmedInk(c, ground));
        };
        const QString label = ink(palette().color(QPalette::WindowText));
        const QString secondary = ink(SettingsArt::secondaryLabel(this));
        const QString nb = QStringLiteral("&nbsp;");
        QString html = QStringLiteral("<p style=\"white-space:pre-wrap; line-height:135%; font-size:9pt\">");
        bool first = true;
        for (const ForecastLegendItem& item : forecast.legendItems()) {
            // These spaces are ordinary ones, and pre-wrap keeps all four. They are where a line
            // may break, so an entry moves to the next line whole.
            if (!first) html += QStringLiteral("    ");
            first = false;
            // Escaping comes first: the other way round, the ampersand of each &nbsp; would itself
            // be escaped and show up as text.
            auto noBreak = [&nb](QString s) { return s.toHtmlEscaped().replace(QLatin1Char(' '), nb); };
            html += QStringLiteral("<span style=\"color:%1\">\u25A0</span>%2")
                        .arg(ink(SettingsArt::forecastColor(item.guest, dark)), nb);
            // Both values go into one arg call, which fills the places in a single pass; a "%1"
            // inside a name is then left as it is.
            html += QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
                        .arg(label, noBreak(QString::fromStdString(item.name)));
            // A percent of 25 becomes "&nbsp;25&nbsp;%". The last percent sign has no digit after
            // it, so arg does not take it for a place to fill.
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(label, noBreak(QStringLiteral(" %1 %").arg(item.percent)));
            if (!item.detail.empty())
                html +=
                    QStringLiteral("<span style=\"color:%1; font-size:8.6pt\">%2</span>")
                        .arg(secondary, noBreak(QStringLiteral(" ") + QString::fromStdString(item.detail)));
        }
        legendLabel_->setText(html + QStringLiteral("</p>"));
    }
}

void PreferencesWindowController::refreshUpdateSwitches() {
    if (!host_.hasUpdater()) return;
    if (auto* check = dynamic_cast<SettingsSwitch*>(control({Setting::updateAutoCheck})))
        check->setChecked(host_.updateAutoCheck());
    if (auto* install = dynamic_cast<SettingsSwitch*>(control({Setting::updateAutoDownload}))) {
        install->setChecked(host_.updateAutoDownload());
        // Whether automatic installing is allowed can change along with the checks, so the enabled
        // state is read again on each refresh.
        install->setEnabled(host_.updateAutoInstallAllowed());
    }
}

void PreferencesWindowController::resetToDefaults() {
    if (!confirm(
            QStringLiteral("Reset all settings to defaults?"),
            QStringLiteral("This will restore all Pelmora settings to their factory defaults. This cannot be "
                           "undone."),
            QStringLiteral("Reset")))
        return;
    // The model changes and saves first; the load afterwards shows the result in all controls and
    // discards edits that were still open.
    model_.resetToDefaults();
    loadFromModel();
}

void PreferencesWindowController::reloadLogContent() {
    if (!logTextView_) return;
    const CommandLogPage::Reading reading = CommandLogPage::read(host_.logPath());
    logTextView_->setPlainText(QString::fromStdString(reading.text));
    // setPlainText leaves the cursor at the start. Cursor and scroll bar both go to the end, so
    // the last lines of the log are in view.
    logTextView_->moveCursor(QTextCursor::End);
    logTextView_->verticalScrollBar()->setValue(logTextView_->verticalScrollBar()->maximum());
}

void PreferencesWindowController::clearLog() {
    if (!confirm(QStringLiteral("Clear command log?"), QStringLiteral("The PELM.LOG file will be deleted."),
                 QStringLiteral("Clear")))
        return;
    CommandLogPage::clear(host_.logPath());
    // Reads the file again instead of just emptying the view, so the page shows what is really
    // there after the attempt.
    reloadLogContent();
}
