// SPDX-License-Identifier: GPL-2.0-or-later
#include "WaylandChildSurface.hpp"

#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace WaylandChildSurface {

bool remake(QWindow* child) {
    if (!child || !child->handle() || !child->parent() || !child->parent()->handle()) return false;
    // Hidden and shown on the platform alone: the widget and its window stay as they are.
    child->handle()->setVisible(false);
    child->handle()->setVisible(true);
    return true;
}

} // namespace WaylandChildSurface
