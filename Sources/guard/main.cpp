// SPDX-License-Identifier: GPL-2.0-or-later
// pelmora-guard: started by Pelmora for each show, on a socket it inherits as its standard
// input. It trusts that socket only when the process at its other end is its parent, of the
// same user. No display is needed; the X server is asked only for the display's settings.
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include "GuardDuty.hpp"
#include "GuardProcess.hpp"
#include "QtHostTimers.hpp"
#include "SessionScreenLocker.hpp"
#include "X11DisplayKeeper.hpp"

namespace {
bool fromOurParent(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.pid == ::getppid() && peer.uid == ::getuid();
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    constexpr int fd = STDIN_FILENO;
    // Nothing else of the application's stays open here: a descriptor of its X connection or
    // of a pipe it watches would outlive it in the guard.
    ::close_range(3, ~0U, 0);
    if (!fromOurParent(fd)) {
        std::fputs("pelmora-guard is started by pelmora for each show, on a socket of its own\n", stderr);
        return 2;
    }
    // The application's end of a terminal is not ours: its signals end the application, and
    // that is what the guard is there for.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const std::uint32_t parent = static_cast<std::uint32_t>(::getppid());

    QCoreApplication app(argc, argv);
    QtHostTimers timers;
    SessionScreenLocker locker;
    X11DisplayKeeper display([](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
    GuardDuty duty({locker, timers, display, parent, [](std::string_view bytes) { sendAll(fd, bytes); },
                    [] { QCoreApplication::exit(0); }});

    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            duty.received(std::string_view(buffer, static_cast<std::size_t>(n)));
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        notifier.setEnabled(false);
        duty.endOfStream();
    });
    const int code = app.exec();
    // A display thread that hangs on its server is left behind as the process ends.
    std::fflush(nullptr);
    ::_exit(code);
}
