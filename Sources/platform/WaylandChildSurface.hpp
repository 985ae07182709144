// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A native child window's Wayland surface made again. Qt makes a child's surface part of its
// window's (a subsurface) only when the window has its surface by then; a window shown again can
// make the child's first, and the child's pixels are then never seen.
class QWindow;

namespace WaylandChildSurface {

// Makes `child`'s surface again, as part of its window's; false when either has no platform
// window yet.
bool remake(QWindow* child);

} // namespace WaylandChildSurface
