// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Gives a window of ours the X input focus now, even from another client's newer focus change
// (the server ignores a focus request stamped earlier than the last change, which is what a
// toolkit's own request carries). Does nothing outside X11.
#include <cstdint>

namespace X11Focus {
// `window` is the native X window id; false where there is no X display.
bool takeInputFocus(std::uintptr_t window);
} // namespace X11Focus
