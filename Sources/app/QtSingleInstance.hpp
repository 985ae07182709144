// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One Pelmora per user session: the first instance owns a name on the session bus, and every
// later launch hands its command line to it there and ends. Without a session bus each launch
// runs on its own.
#include <functional>
#include <memory>
#include <string>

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
    enum class Forwarded {
        taken,       // the running instance has them
        unconfirmed, // delivered, but the instance has not answered (it is busy or frozen)
        refused,     // nobody took them: `why` says what the bus answered
    };
    // Hands `arguments` to the instance that owns the name.
    Forwarded forward(const QStringList& arguments, QString* why);

    // A line for the user of a launch that ends: the debug log and a desktop notification.
    static void tellUser(const std::string& summary, const std::string& body);

  private:
    class Receiver;
    QDBusConnection bus_;
    std::unique_ptr<Receiver> receiver_;
    bool registered_ = false;
};
