// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtQuitGuard.hpp"

#include <QCoreApplication>
#include <QEvent>

// Filters events at the application object, where those of all objects pass, and asks `allowed_`
// only about a Quit meant for the application itself.
QtQuitGuard::QtQuitGuard(std::function<bool()> allowed) : allowed_(std::move(allowed)) {
    QCoreApplication::instance()->installEventFilter(this);
}

QtQuitGuard::~QtQuitGuard() {
    // The application may already be gone, and its filter list with it.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool QtQuitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !allowed_()) return true;
    return QObject::eventFilter(watched, event);
}
