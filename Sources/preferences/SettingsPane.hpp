// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings window's page catalogue, its sidebar with the search, and the page history, as
// plain data: the Qt window only shows what these decide.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GuestDescriptor.hpp"

enum class SettingsPane { general, autorun, sound, security, update, log, about };

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

namespace SettingsPanes {
inline constexpr std::array<SettingsPane, 7> allCases = {
    SettingsPane::general, SettingsPane::autorun, SettingsPane::sound, SettingsPane::security,
    SettingsPane::update,  SettingsPane::log,     SettingsPane::about};
std::string_view rawValue(SettingsPane pane);
// Case-sensitive, as stored in the user defaults.
std::optional<SettingsPane> fromRawValue(std::string_view raw);
std::string_view title(SettingsPane pane);
Rgb tint(SettingsPane pane);
// The sentence under the page's title (empty for About).
std::string_view summary(SettingsPane pane);
// Lower-case words the search also looks in; the Autorun page's end with the guests' own.
std::string keywords(SettingsPane pane, const GuestRoster& guests);

// Where the product's web site lives; named by the Update page and the About page.
inline constexpr const char* kWebSiteHost = "pelmora.invalid";
inline constexpr const char* kWebSiteAddress = "https://pelmora.invalid/";
inline constexpr const char* kChatAddress = "https://chat.pelmora.invalid/";
} // namespace SettingsPanes

// One row of the sidebar: a page, or the separator line (no page).
struct SidebarRow {
    std::optional<SettingsPane> pane;
    static SidebarRow separator() { return {}; }
    static SidebarRow of(SettingsPane p) { return {p}; }
    bool isSeparator() const { return !pane; }
    bool operator==(const SidebarRow&) const = default;
};

// The rows for a search text: everything with its separator when the text is empty (after
// trimming blanks and tabs), else the pages whose title or keywords contain it, in catalogue
// order, without separator.
std::vector<SidebarRow> sidebarRows(std::string_view searchText, const GuestRoster& guests);

// The page shown and the back/forward history.
class PaneNavigator {
  public:
    enum class Outcome {
        // Another page goes into the page area.
        switched,
        // The page already stands there; only the log (if it is the log) is read again.
        alreadyShown,
    };

    // Every page change goes through here; `record` appends to the history (unless the page is
    // already the selected one).
    Outcome show(SettingsPane pane, bool record);
    // None when there is nothing to go back (or forward) to; else the page now shown.
    std::optional<SettingsPane> goBack();
    std::optional<SettingsPane> goForward();

    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ < static_cast<int>(history_.size()) - 1; }
    std::optional<SettingsPane> selected() const { return selected_; }
    const std::vector<SettingsPane>& history() const { return history_; }
    int historyIndex() const { return historyIndex_; }

  private:
    std::optional<SettingsPane> selected_;
    std::vector<SettingsPane> history_;
    int historyIndex_ = -1;
};

// The page to open first: the remembered raw value, else General.
SettingsPane rememberedPane(const std::optional<std::string>& stored);
