// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtHostTimers.hpp"

#include <cmath>

#include <QTimer>

namespace {
// The negated test sends NaN to 0 along with zero and negative values. Rounds to the nearest
// millisecond, so 0.0166 gives 17; the cap of a day, 86,400,000, fits an int.
int toMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(std::lround(seconds * 1000.0), 24L * 3600 * 1000));
}
} // namespace

QtHostTimers::QtHostTimers() : context_(std::make_unique<QObject>()) {}

QtHostTimers::~QtHostTimers() = default;

HostTimers::TimerId QtHostTimers::scheduleRepeating(double seconds, std::function<void()> tick) {
    auto* timer = new QTimer(context_.get());
    timer->setInterval(toMilliseconds(seconds));
    // The timer is also the receiver, so the callback goes when the timer does.
    QObject::connect(timer, &QTimer::timeout, timer, [tick = std::move(tick)] { tick(); });
    timer->start();
    const TimerId id = nextId_++;
    timers_[id] = timer;
    return id;
}

void QtHostTimers::postAfter(double seconds, std::function<void()> work) {
    QTimer::singleShot(toMilliseconds(seconds), context_.get(), [work = std::move(work)] { work(); });
}

void QtHostTimers::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // Deferred, because a tick may cancel its own timer while its callback is still running.
    it->second->deleteLater();
    timers_.erase(it);
}
