#pragma once
// The desktop services the application core drives, as small interfaces. The Qt, X11 and D-Bus
// backends beside this file implement them; tests drive the core with fakes in virtual time.
// Everything here is called on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Main-thread timers and delayed work.
class HostTimers {
  public:
    using TimerId = std::uint64_t;
    virtual ~HostTimers() = default;
    // A timer that runs `tick` every `seconds` until cancelled. Ids are never reused.
    virtual TimerId scheduleRepeating(double seconds, std::function<void()> tick) = 0;
    // Runs `work` once, `seconds` from now.
    virtual void postAfter(double seconds, std::function<void()> work) = 0;
    // Cancelling an unknown or cancelled id does nothing.
    virtual void cancel(TimerId id) = 0;
    // Holds the main thread (the pause after a screen lock).
    virtual void block(double seconds) = 0;
};

enum class ActivationPolicy { regular, accessory };

class DOSWindow;
class DOSView;

// What a show does to the desktop.
class Presentation {
  public:
    virtual ~Presentation() = default;
    // Builds the window-system side of the show window around its core objects (once, at launch).
    virtual void createShowWindow(DOSWindow& window, DOSView& view) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void activateIgnoringOtherApps() = 0;
    // Key window, in front of everything.
    virtual void orderWindowFront() = 0;
    virtual void orderWindowOut() = 0;
    // On: the keyboard held by the show window, so no other program or window switcher sees it.
    virtual void setShowPresentation(bool on) = 0;
    virtual void setCursorHidden(bool hidden) = 0;
};

// The pointer while a graphical guest owns the mouse.
class PointerGrab {
  public:
    virtual ~PointerGrab() = default;
    // Puts the pointer at the centre of the show window and keeps it there; the window then
    // reports only movement.
    virtual void capture() = 0;
    // Gives the pointer back to the desktop.
    virtual void release() = 0;
};

// Locks the session at once. Each call answers true only once the session reports itself locked.
class ScreenLocker {
  public:
    virtual ~ScreenLocker() = default;
    virtual bool lockSession() = 0;     // the login manager's lock
    virtual bool lockScreenSaver() = 0; // the desktop's screen saver lock
};

// The user defaults domain of the application.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;
    // None when the key is missing or holds no integer.
    virtual std::optional<long long> integer(const std::string& key) = 0;
    virtual void setInteger(const std::string& key, long long value) = 0;
    // False when the key is missing.
    virtual bool boolean(const std::string& key) = 0;
    virtual void setBoolean(const std::string& key, bool value) = 0;
    virtual void remove(const std::string& key) = 0;
};

class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// The application object: its end.
class ApplicationControl {
  public:
    virtual ~ApplicationControl() = default;
    // Asks the application to terminate; the core's termination answer decides.
    virtual void terminate() = 0;
};
