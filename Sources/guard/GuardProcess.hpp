// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application's end of a show guard: the process, started with one end of a new socket pair
// as its standard input, in a process group of its own (so a terminal's Ctrl+C meant for the
// application does not end its guard too). Nothing here waits on the guard. Plain POSIX.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

class GuardProcess {
  public:
    // None when it cannot start (`why` says why).
    static std::unique_ptr<GuardProcess> spawn(const std::string& executable, std::string* why);
    // Closes our end: a guard still watching takes that as the application gone.
    ~GuardProcess();
    GuardProcess(const GuardProcess&) = delete;
    GuardProcess& operator=(const GuardProcess&) = delete;

    int fd() const { return fd_; }
    pid_t pid() const { return pid_; }
    // Sends all of `bytes` (a few hundred at most, which the socket takes at once).
    bool send(std::string_view bytes);
    // Nothing more goes to the guard; its reading side ends.
    void endSending();
    enum class Read { data, nothing, end };
    // What has arrived, without waiting.
    Read read(std::string& into);
    void closeChannel();
    // Collects the ended process; false while it still runs.
    bool reap();
    void kill();

  private:
    GuardProcess(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
    int fd_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
};
