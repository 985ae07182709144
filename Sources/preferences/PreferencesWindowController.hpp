// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings window: a sidebar with search and the page list, back and forward, and the seven
// pages built once from their outlines. Every control goes through PreferencesModel, which
// writes the settings and saves the configuration file. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "CRTMonitorView.hpp"
#include "DOSFont.hpp"
#include "PreferencesHost.hpp"
#include "PreferencesModel.hpp"
#include "SettingsOutline.hpp"
#include "SettingsPane.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class AutorunForecastView;

class LevelControl;
class NumberStepper;
class SettingsSwitch;
class StepSlider;

class PreferencesWindowController final : public QWidget {
  public:
    static constexpr const char* kPaneKey = "Pelmora_SettingsPane";
    static constexpr int kWidth = 880;
    static constexpr int kHeight = 640;
    static constexpr int kPaneTop = 52;
    static constexpr int kPaneLeft = 220;

    explicit PreferencesWindowController(PreferencesHost& host, QWidget* parent = nullptr);
    ~PreferencesWindowController() override;

    // What the application asks of the window: show it in front (again), or close it.
    void showWindow();
    void closeWindow() { QWidget::close(); }

    void show(SettingsPane pane, bool record);
    void goBack();
    void goForward();
    void loadFromModel();
    void reloadLogContent();

    // What tests and the outline dump look at.
    PreferencesModel& model() { return model_; }
    const PaneNavigator& navigator() const { return navigator_; }
    QWidget* paneView(SettingsPane pane) const;
    QLineEdit* searchField() const { return searchField_; }
    QListWidget* sidebar() const { return sidebarTable_; }
    const std::vector<SidebarRow>& sidebarRows() const { return sidebarRows_; }
    QToolButton* backButton() const { return backButton_; }
    QToolButton* forwardButton() const { return forwardButton_; }
    QLabel* paneTitleLabel() const { return paneTitleLabel_; }
    QScrollArea* paneScroll() const { return paneScroll_; }
    QWidget* control(SettingKey key) const;
    QWidget* commandButton(Command command) const;
    QWidget* rowOf(SettingKey key) const;
    QWidget* sectionOf(SettingKey key) const;
    QLabel* legendLabel() const { return legendLabel_; }
    QLabel* mixCaption() const { return mixCaption_; }
    QLabel* passwordNote() const { return passwordNote_; }
    // The line under the page after a failed save; hidden once a save succeeds.
    QLabel* saveNote() const { return saveNote_; }
    AutorunForecastView* forecastView() const { return forecastView_; }
    QPlainTextEdit* logTextView() const { return logTextView_; }
    QWidget* guestTileView(int tag) const; // the tile of the Autorun page's guest at `tag`
    CRTMonitorView* aboutMonitor() const { return aboutMonitor_; }
    // The Reset and Clear questions; tests answer them.
    std::function<bool(const QString& message, const QString& detail, const QString& confirm)> confirm;
    // The page as its widgets show it: sections, rows, texts, control states, dimming.
    QString outline(SettingsPane pane) const;
    // The number field or password field with the keyboard focus, committed now.
    void commitEditedField();
    // What was typed into `field` since its last commit goes, and it shows the stored value
    // again; false when it held no edit.
    bool dropEdit(QLineEdit* field);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildUI();
    void fitHeightToTallestPane();
    // The window's size within the work area of its screen, and its place in the middle of it.
    void fitToScreen();
    QMargins decorationMargins() const;
    void rebuildSidebarRows();
    void syncSidebarSelection();
    void sidebarSelectionChanged();
    void updateNavButtons();

    QWidget* pageStore_ = nullptr;
    QWidget* sidebarGlow_ = nullptr;
    QWidget* sidebarPanel_ = nullptr;
    QLabel* versionLabel_ = nullptr;

    QWidget* buildPage(SettingsPane pane);
    QWidget* buildAboutPane();
    QWidget* makeHero(SettingsPane pane);
    QWidget* makeSection(const OutlineSection& section, const std::vector<QWidget*>& rows);
    QWidget* makeRow(const OutlineRow& row);
    QWidget* makeSettingRow(const OutlineRow& row, QWidget* control, QWidget* tile);
    QWidget* makeSliderRow(const OutlineRow& row);
    QWidget* makeVolumeRow(const OutlineRow& row);
    QWidget* makeForecastRow();
    QWidget* makeLogView();
    QWidget* makeControl(const OutlineRow& row);
    QWidget* makeStepperGroup(const OutlineRow& row);
    QWidget* makePasswordField();

    void numberCommitted(SettingKey key);
    void passwordCommitted();
    void showNumber(SettingKey key, int value);
    void resetToDefaults();
    void clearLog();
    void refreshSound();
    void refreshAutorun();
    void refreshUpdateSwitches();
    void layoutChrome();
    void updateSaveNote();
    void recolourLabels();
    bool ask(const QString& message, const QString& detail, const QString& confirmTitle);

    PreferencesHost& host_;
    PreferencesModel model_;
    PaneNavigator navigator_;
    std::unique_ptr<DOSFont> aboutFont_;

    QLineEdit* searchField_ = nullptr;
    QListWidget* sidebarTable_ = nullptr;
    std::vector<SidebarRow> sidebarRows_;
    bool syncingSelection_ = false;
    int tallest_ = 0; // the fitting height of the tallest page, with the page area's top
    QToolButton* backButton_ = nullptr;
    QToolButton* forwardButton_ = nullptr;
    QLabel* paneTitleLabel_ = nullptr;
    QScrollArea* paneScroll_ = nullptr;
    std::map<SettingsPane, QPointer<QWidget>> paneViews_;

    std::map<SettingKey, QWidget*> controls_;
    std::map<SettingKey, NumberStepper*> steppers_;
    std::map<SettingKey, QWidget*> rows_;
    std::map<SettingKey, QWidget*> sections_;
    std::map<Command, QWidget*> commandButtons_;
    std::set<QLineEdit*> editedFields_;
    std::vector<QWidget*> soundDependentViews_;
    std::map<SoundSystem, std::vector<QWidget*>> effectRows_;
    std::vector<QWidget*> autorunDependentViews_;
    std::map<int, QLabel*> guestTiles_; // by the guest's tag
    QLabel* mixCaption_ = nullptr;
    QLabel* volumeValueLabel_ = nullptr;
    QLabel* warpValueLabel_ = nullptr;
    QLabel* legendLabel_ = nullptr;
    QLabel* passwordNote_ = nullptr;
    QLabel* saveNote_ = nullptr;
    AutorunForecastView* forecastView_ = nullptr;
    QPlainTextEdit* logTextView_ = nullptr;
    QPointer<CRTMonitorView> aboutMonitor_;
    std::uint64_t updaterObservation_ = 0;
    bool observingUpdater_ = false;
};
