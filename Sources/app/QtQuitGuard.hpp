// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every way out of the Qt event loop (the application's quit, the session ending it) passes
// here first; a quit that `allowed` refuses is dropped and the loop runs on.
#include <functional>

#include <QObject>

class QtQuitGuard final : public QObject {
  public:
    explicit QtQuitGuard(std::function<bool()> allowed);
    ~QtQuitGuard() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool()> allowed_;
};
