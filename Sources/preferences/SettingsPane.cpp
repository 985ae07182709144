// SPDX-License-Identifier: GPL-2.0-or-later
#include "SettingsPane.hpp"

namespace {

// Holds the fixed facts of the settings pages and decides which of them the sidebar lists and
// which one is shown. The lookups and the search read one constant table through info, while
// PaneNavigator keeps the only changing state: the selected page, the visited pages and the place
// among them. Going back or forward moves that place first and then calls show without recording,
// so that walking through the history does not rewrite it.
struct PaneInfo {
    const char* raw;
    const char* title;
    Rgb tint;
    const char* summary;
    const char* keywords;
    bool guestWords; // the guests' own search words follow
};

// The rows must stand in the order of SettingsPane, since info uses the enum's value as the index.
// The raw names are what fromRawValue matches, so renaming one makes a remembered page fall back
// to General.
const PaneInfo kPanes[7] = {
    {"general",
     "General",
     {142, 142, 147},
     "When Pelmora takes over the computer, how fast the show runs, and the snake saver inside DOS.",
     "general screensaver saver snake idle launch start warp speed reset defaults",
     false},
    {"autorun",
     "Autorun",
     {94, 92, 230},
     "When nobody types, the ghost writer takes over: it types DOS commands, boots other systems and clicks "
     "around. Any key or mouse move takes back control.",
     "autorun ghost writer idle systems boot dos mix",
     true},
    {"sound",
     "Sound",
     {255, 55, 95},
     "The PC speaker and the floppy drives of Pelmora: set the volume, switch all sounds off, or only those "
     "of "
     "a single system.",
     "sound speaker beep click mute dos windows atari ql",
     false},
    {"security",
     "Security",
     {47, 124, 246},
     "Keep helpful bystanders from ending the show at a trade-show booth.",
     "security password exit lock break ctrl esc escape",
     false},
    // Our updater only reads a feed and opens a release page; it never installs anything.
    {"update",
     "Update",
     {48, 185, 77},
     "New versions of Pelmora are announced on pelmora.invalid, through the update feed you set. Pelmora "
     "only "
     "tells you about a new version and opens its release page; it never downloads or installs anything by "
     "itself.",
     "update updates version new download install automatic check",
     false},
    {"log",
     "Log",
     {58, 58, 60},
     "Every command typed in Pelmora, with date and time.",
     "log pelm.log command history",
     false},
    {"about", "About", {245, 165, 36}, "", "about version copyright tovan mirel", false},
};

const PaneInfo& info(SettingsPane pane) {
    return kPanes[static_cast<int>(pane)];
}

// Changes only A to Z and leaves other bytes alone, so UTF-8 text stays intact whatever the
// locale.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimBlanksAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

namespace SettingsPanes {
std::string_view rawValue(SettingsPane pane) {
    return info(pane).raw;
}
std::optional<SettingsPane> fromRawValue(std::string_view raw) {
    for (SettingsPane p : allCases)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}
std::string_view title(SettingsPane pane) {
    return info(pane).title;
}
Rgb tint(SettingsPane pane) {
    return info(pane).tint;
}
std::string_view summary(SettingsPane pane) {
    return info(pane).summary;
}
std::string keywords(SettingsPane pane, const GuestRoster& guests) {
    std::string words = info(pane).keywords;
    // The blank before each guest's words keeps them apart from the word before.
    if (info(pane).guestWords)
        for (const GuestDescriptor& guest : guests)
            words += " " + guest.searchWords;
    return words;
}
} // namespace SettingsPanes

std::vector<SidebarRow> sidebarRows(std::string_view searchText, const GuestRoster& guests) {
    using P = SettingsPane;
    const std::string query = lowerAscii(trimBlanksAndTabs(searchText));
    // Trimming comes first, so a search of blanks alone also gives the full list. This order is
    // written out by hand: a new page must be added here as well as to allCases.
    if (query.empty())
        return {SidebarRow::of(P::general),  SidebarRow::of(P::autorun), SidebarRow::of(P::sound),
                SidebarRow::of(P::security), SidebarRow::of(P::update),  SidebarRow::separator(),
                SidebarRow::of(P::log),      SidebarRow::of(P::about)};
    std::vector<SidebarRow> rows;
    for (SettingsPane p : SettingsPanes::allCases) {
        const bool inTitle = lowerAscii(SettingsPanes::title(p)).find(query) != std::string::npos;
        // Only the query and the title are lowered. Keywords are compared as they stand, so a
        // capital in them, or in a guest's search words, could never match. Parts of words count:
        // "scr" finds General through "screensaver".
        if (inTitle || SettingsPanes::keywords(p, guests).find(query) != std::string::npos)
            rows.push_back(SidebarRow::of(p));
    }
    return rows;
}

PaneNavigator::Outcome PaneNavigator::show(SettingsPane pane, bool record) {
    if (record && selected_ != pane) {
        // Drops the pages ahead before adding the new one. With general, sound, log and the index
        // back at 1, showing update leaves general, sound, update and index 2. At the first page
        // the index is -1, so the empty list is cut to 0 entries.
        history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
        history_.push_back(pane);
        historyIndex_ = static_cast<int>(history_.size()) - 1;
    }
    if (selected_ == pane) return Outcome::alreadyShown;
    selected_ = pane;
    return Outcome::switched;
}

std::optional<SettingsPane> PaneNavigator::goBack() {
    if (historyIndex_ <= 0) return std::nullopt;
    // The index moves before show runs, and show must not record, or the step back would cut off
    // the pages that goForward needs.
    --historyIndex_;
    const SettingsPane pane = history_[static_cast<std::size_t>(historyIndex_)];
    show(pane, false);
    return pane;
}

std::optional<SettingsPane> PaneNavigator::goForward() {
    if (historyIndex_ >= static_cast<int>(history_.size()) - 1) return std::nullopt;
    ++historyIndex_;
    const SettingsPane pane = history_[static_cast<std::size_t>(historyIndex_)];
    show(pane, false);
    return pane;
}

SettingsPane rememberedPane(const std::optional<std::string>& stored) {
    // A missing value and an unknown name both end at General.
    if (stored)
        if (auto pane = SettingsPanes::fromRawValue(*stored)) return *pane;
    return SettingsPane::general;
}
