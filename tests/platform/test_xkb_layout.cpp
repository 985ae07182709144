// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "XkbLayout.hpp"

namespace {

using KeyboardNeighbors::Layout;
using namespace std::string_literals;

// Checks how the rules names, a run of NUL-terminated strings, and a group number turn into a
// keyboard layout. The table test hands byte strings straight to fromRulesNames, while the other
// two go through detect, once with DISPLAY unset and once against a live X server whose root
// window property is rewritten between calls. The server test ends with that property deleted, so
// it must not run on a desktop in use.
TEST(XkbLayout, GermanAustrianAndSwissLayoutsAreQwertz) {
    struct Case {
        std::string names;
        int group;
        Layout layout;
    };
    // The s suffix keeps the whole length, embedded NULs included; as a plain C string each entry
    // would end after "evdev". The group indexes the comma list: in "gb,de" group 1 is de, hence
    // qwertz.
    const Case cases[] = {
        {"evdev\0pc105\0de\0nodeadkeys\0\0"s, 0, Layout::qwertz},
        {"evdev\0pc105\0at\0\0\0"s, 0, Layout::qwertz},
        {"evdev\0pc105\0ch\0fr\0\0"s, 0, Layout::qwertz},
        {"evdev\0pc105\0us\0\0\0"s, 0, Layout::qwerty},
        {"evdev\0pc105\0gb,de\0,\0grp:alt_shift_toggle\0"s, 1, Layout::qwertz},
        {"evdev\0pc105\0de,us\0,\0grp:alt_shift_toggle\0"s, 1, Layout::qwerty},
        {"evdev\0pc105\0de,us\0\0\0"s, 7, Layout::qwertz}, // an unknown group: the first layout
        {"evdev\0pc105\0dk\0\0\0"s, 0, Layout::qwerty},
        {"evdev\0pc105"s, 0, Layout::qwerty},
        {""s, 0, Layout::qwerty},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (char ch : c.names)
            shown += ch == '\0' ? '|' : ch;
        EXPECT_EQ(XkbLayout::fromRulesNames(c.names, c.group), c.layout) << shown << " group " << c.group;
    }
}

// Restores an environment variable when the test ends.
struct EnvScope {
    explicit EnvScope(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvScope() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the scope, as a string literal does.
    const char* name_;
    // Empty means the variable was not set, which is not the same as set to an empty string; the
    // destructor then unsets it.
    std::optional<std::string> saved_;
};

TEST(XkbLayout, WithoutADisplayItIsQwerty) {
    EnvScope display("DISPLAY");
    ::unsetenv("DISPLAY");
    EXPECT_EQ(XkbLayout::detect(), Layout::qwerty);
}

// Only on a throw-away X server (the xvfb run sets the variable): it rewrites the root
// window's rules names.
TEST(XkbServer, ReadsTheRootWindowsRulesNames) {
    if (!std::getenv("PELMORA_XKB_TEST_SERVER")) GTEST_SKIP() << "needs a throw-away X server";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", False);
    auto setNames = [&](const std::string& names) {
        XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(names.data()), static_cast<int>(names.size()));
        // Waits until the server has handled the change, because detect is not given this
        // connection.
        XSync(display, False);
    };
    setNames("evdev\0pc105\0de\0\0\0"s);
    EXPECT_EQ(XkbLayout::detect(), Layout::qwertz);
    setNames("evdev\0pc105\0us\0\0\0"s);
    EXPECT_EQ(XkbLayout::detect(), Layout::qwerty);
    XDeleteProperty(display, DefaultRootWindow(display), property);
    XSync(display, False);
    EXPECT_EQ(XkbLayout::detect(), Layout::qwerty);
    XCloseDisplay(display);
}

} // namespace
