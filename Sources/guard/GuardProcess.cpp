// SPDX-License-Identifier: GPL-2.0-or-later
#include "GuardProcess.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the guard with one end of a socket pair as its standard input and keeps the other end and
// the process id. send and read work on our end without blocking, closeChannel ends it, and reap
// collects the process without waiting. Closing and collecting are separate steps, which lets a
// guard read the end of its stream and leave before it is reaped. The destructor closes the
// channel but neither kills nor reaps.
extern char** environ;

std::unique_ptr<GuardProcess> GuardProcess::spawn(const std::string& executable, std::string* why) {
    const auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return nullptr;
    };
    if (::access(executable.c_str(), X_OK) != 0)
        return fail(executable + " cannot be run: " + std::strerror(errno));
    int ends[2];
    // Close-on-exec, so no other program this process starts holds the guard's stream open.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return fail(std::string("no socket pair: ") + std::strerror(errno));
    int ours = ends[0], theirs = ends[1];
    // socketpair can hand out descriptor 0 when this process has its standard input closed.
    if (theirs == STDIN_FILENO) {
        // dup2 onto itself would keep close-on-exec set.
        const int moved = ::fcntl(theirs, F_DUPFD_CLOEXEC, 3);
        ::close(theirs);
        theirs = moved;
    }
    ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 has no close-on-exec flag, so it survives into the guard as descriptor
    // 0 while the original ends close there.
    posix_spawn_file_actions_adddup2(&actions, theirs, STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    // Blocked and ignored signals pass through exec. The guard therefore starts with an empty mask
    // and the listed signals at their defaults, whatever this process has set.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Zero makes a new group whose id is the child's own process id.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirs);
    // The error is posix_spawn's return value, not errno. The guard's end is closed here by now
    // either way; left open, it would hide the end of the stream after the guard has died.
    if (error != 0) {
        ::close(ours);
        return fail(executable + " did not start: " + std::strerror(error));
    }
    return std::unique_ptr<GuardProcess>(new GuardProcess(ours, pid));
}

GuardProcess::~GuardProcess() {
    closeChannel();
}

bool GuardProcess::send(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
        // MSG_NOSIGNAL makes a guard that is gone an error here instead of a SIGPIPE. A full
        // socket buffer also ends in false, perhaps with part of the bytes sent.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return bytes.empty();
}

void GuardProcess::endSending() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

// One call gives at most one chunk of 512 bytes, appended to `into`, so callers repeat it until it
// answers something other than data. A closed channel and a receive error count as the end too.
GuardProcess::Read GuardProcess::read(std::string& into) {
    if (fd_ < 0) return Read::end;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return Read::data;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::nothing;
        return Read::end;
    }
}

void GuardProcess::closeChannel() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool GuardProcess::reap() {
    if (reaped_) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no such child left to collect; counting that as reaped stops callers
    // from retrying forever.
    if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
    return reaped_;
}

void GuardProcess::kill() {
    // Once collected, the process id may be given to another process, so it is no longer
    // signalled.
    if (!reaped_) ::kill(pid_, SIGKILL);
}
