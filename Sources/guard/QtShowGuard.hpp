// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Starts `pelmora-guard` (beside the running program) for each show and talks to it on the Qt
// event loop; the guard's answers and its end arrive through a socket notifier, never a wait.
#include <memory>
#include <string>
#include <vector>

#include "GuardProcess.hpp"
#include "ShowGuard.hpp"

class QSocketNotifier;
class QTimer;

class QtShowGuard final : public ShowGuard {
  public:
    static constexpr const char* kExecutableName = "pelmora-guard";
    // A guard that has not said it watches by then did not start (a loaded machine included).
    static constexpr int kStartMilliseconds = 5000;
    static constexpr int kReapMilliseconds = 100;

    // The guard beside the running program.
    QtShowGuard();
    explicit QtShowGuard(std::string executable);
    // A guard still watching sees the stream end: the application is going away mid-show.
    ~QtShowGuard() override;

    void start(const GuardProtocol::Orders& orders,
               std::function<void(std::optional<std::string>)> ready) override;
    void release() override;

  private:
    struct Running;
    void readable(Running& running);
    void answer(Running& running, std::optional<std::string> failure);
    void retire(std::unique_ptr<Running> running);
    void reapRetired();

    std::string executable_;
    std::unique_ptr<Running> current_;
    std::vector<std::unique_ptr<GuardProcess>> retired_; // ended or told to leave, not yet collected
    std::unique_ptr<QTimer> reaper_;
};
