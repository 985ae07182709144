// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One Pelmora per user session: the first instance owns a name on the session bus, and every
// later launch hands its command line to it there and ends. Without a session bus each launch
// runs on its own.
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QStringList>

class QtSingleInstance {
  public:
    static constexpr const char* kService = "io.pelmora.Pelmora";
    static constexpr const char* kPath = "/io/pelmora/Pelmora";
    static constexpr const char* kInterface = "io.pelmora.Pelmora";
    static constexpr const char* kMethod = "CommandLine";

    enum class Role {
        first,  // the name is ours: command lines of later launches arrive through `received`
        second, // another instance owns the name
        alone,  // no session bus: nobody to ask, nobody to answer
    };

    // `received` runs on the main thread with the arguments a later launch was given (without
    // the program's name). Needs the application object.
    explicit QtSingleInstance(std::function<void(const QStringList&)> received);
    ~QtSingleInstance();
    QtSingleInstance(const QtSingleInstance&) = delete;
    QtSingleInstance& operator=(const QtSingleInstance&) = delete;

    // Asks the session bus for the name.
    Role claim();
    // Whether another instance owns the name now (asks, takes nothing).
    bool otherRunning();
    // Hands `arguments` to the instance that owns the name; false (with `why`) when it did not
    // take them.
    bool forward(const QStringList& arguments, QString* why);

  private:
    class Receiver;
    QDBusConnection bus_;
    std::unique_ptr<Receiver> receiver_;
    bool registered_ = false;
};
