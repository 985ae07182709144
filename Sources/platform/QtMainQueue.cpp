// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtMainQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void QtMainQueue::post(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return; // the application has ended: nothing is left to run it
    QMetaObject::invokeMethod(
        app, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

bool QtMainQueue::isMainThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
