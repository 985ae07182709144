// SPDX-License-Identifier: GPL-2.0-or-later
#include "XkbLayout.hpp"

// Qt before X11, whose headers define Bool and Status.
#include <QDBusConnection>
#include <QDBusInterface>
#include <QVariant>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include <optional>

#include "DebugLog.hpp"

namespace XkbLayout {
namespace {

// Turns a description of the keyboard into one of two answers, qwertz or qwerty. The text comes
// from a root-window property or, with no X display, from systemd-localed over D-Bus, and both
// routes end in fromRulesNames, which cuts it at NULs and then commas and compares a single layout
// name. The pieces are views into the caller's text, so that text has to outlive them. Absent or
// unusable data ends as qwerty.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        // With no separator left, `at` is npos and substr takes the whole rest, so the result
        // holds at least one part, even for empty text. fromRulesNames relies on this when it
        // indexes the layouts. Empty parts are kept: "a,,b" gives three, which keeps positions in
        // step with group numbers.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

const char* nameOf(KeyboardNeighbors::Layout layout) {
    return layout == KeyboardNeighbors::Layout::qwertz ? "qwertz" : "qwerty";
}

} // namespace

KeyboardNeighbors::Layout fromRulesNames(std::string_view rulesNames, int group) {
    const std::vector<std::string_view> fields = split(rulesNames, '\0');
    // An empty property splits into one empty field and ends here.
    if (fields.size() < 3) return KeyboardNeighbors::Layout::qwerty;
    const std::vector<std::string_view> layouts = split(fields[2], ',');
    // With "us,de", group 1 picks "de", while group 3 or -1 falls back to index 0, "us".
    const std::size_t index =
        group >= 0 && static_cast<std::size_t>(group) < layouts.size() ? static_cast<std::size_t>(group) : 0;
    const std::string_view layout = trimmed(layouts[index]);
    // German, Austrian and every Swiss layout, whatever its variant.
    if (layout == "de" || layout == "at" || layout == "ch") return KeyboardNeighbors::Layout::qwertz;
    return KeyboardNeighbors::Layout::qwerty;
}

KeyboardNeighbors::Layout fromLayoutList(std::string_view layouts) {
    // The same rule as for the rules names: the first layout decides.
    std::string names("evdev\0pc105\0", 12);
    // The explicit length 12 (5 + 1 + 5 + 1) keeps both NULs in the string; without it the text
    // would end at the first one. The list therefore lands in field 2, where fromRulesNames looks.
    names.append(layouts);
    return fromRulesNames(names, 0);
}

std::optional<std::string> locale1Layouts() {
    QDBusInterface locale(QStringLiteral("org.freedesktop.locale1"),
                          QStringLiteral("/org/freedesktop/locale1"),
                          QStringLiteral("org.freedesktop.locale1"), QDBusConnection::systemBus());
    if (!locale.isValid()) return std::nullopt;
    const QVariant value = locale.property("X11Layout");
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

KeyboardNeighbors::Layout detect() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        // Wayland without an X server: the system's keyboard setting, as systemd-localed keeps it.
        if (const auto layouts = locale1Layouts()) {
            const KeyboardNeighbors::Layout layout = fromLayoutList(*layouts);
            debugLog("Keyboard layout: no X display, systemd-localed says \"" + *layouts + "\", " +
                     nameOf(layout));
            return layout;
        }
        debugLog("Keyboard layout: no X display and no systemd-localed, qwerty");
        return KeyboardNeighbors::Layout::qwerty;
    }
    std::string rulesNames;
    // True asks only for an atom that already exists: None means no client has named the property,
    // so there is nothing to read.
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so at most 4096 bytes are read.
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING,
                               &type, &format, &items, &remaining, &data) == Success &&
            data) {
            // At format 8 `items` is a byte count; assigning by length carries the NULs between
            // the fields along.
            if (type == XA_STRING && format == 8)
                rulesNames.assign(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
    }
    int group = 0;
    XkbStateRec state{};
    // If the query fails, group stays 0 and the first layout decides.
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) group = state.group;
    XCloseDisplay(display);

    const KeyboardNeighbors::Layout layout = fromRulesNames(rulesNames, group);
    std::string shown;
    // NULs become bars so that the field boundaries show in the log.
    for (char c : rulesNames)
        shown += c == '\0' ? '|' : c;
    debugLog("Keyboard layout: rules names \"" + shown + "\", group " + std::to_string(group) + ", " +
             nameOf(layout));
    return layout;
}

} // namespace XkbLayout
