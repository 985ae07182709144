// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keyboard layout for the typing-error model, read once at launch from the X server's XKB
// rules names (the root window's _XKB_RULES_NAMES). German, Austrian and Swiss layouts are
// QWERTZ; everything else, and a desktop without an X display, counts as QWERTY.
#include <string_view>

#include "KeyboardNeighbors.hpp"

namespace XkbLayout {

// `rulesNames`: the property's bytes, NUL-separated rules, model, layouts, variants, options;
// the layouts are a comma-separated list and `group` picks the active one (the first when out
// of range).
KeyboardNeighbors::Layout fromRulesNames(std::string_view rulesNames, int group);

// A comma-separated list of layout names, as systemd-localed's X11Layout holds it.
KeyboardNeighbors::Layout fromLayoutList(std::string_view layouts);

// Asks the X server named by DISPLAY, else systemd-localed; logs what it found. Main thread, before the
// machine starts.
KeyboardNeighbors::Layout detect();

} // namespace XkbLayout
