// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The desktop services the application core drives, as small interfaces. The Qt, X11 and D-Bus
// backends in Sources/platform implement them; tests drive the core with fakes in virtual time.
// Everything here is called on the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Seconds on the timers' own monotonic clock, from an arbitrary start.
    virtual double monotonicSeconds() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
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
    // A grab the desktop refuses is retried for as long as the show wants it.
    virtual void setShowPresentation(bool on) = 0;
    // The show window holds the keyboard now.
    virtual bool keyboardHeld() = 0;
    // Blank: the window stays up black, its picture hidden (while the screen locks behind it).
    virtual void setWindowBlank(bool blank) = 0;
    virtual void setCursorHidden(bool hidden) = 0;
    // Windows of other programs (a locker's) lie over every window of the show, so taking them
    // away shows nothing of the desktop. True where the window system cannot tell.
    virtual bool showCoveredByOthers() { return true; }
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

// What a screen locker says of itself.
enum class LockerState {
    unknown,  // it has no state to ask, or did not answer
    inactive, // the desktop shows
    active,   // its screen saver runs, not (yet) locked
    locked,
};

// One of the ways a session may offer to lock the screen. Nothing here waits: every answer
// arrives later, on the main thread (perhaps before the call returns).
class ScreenLockPath {
  public:
    virtual ~ScreenLockPath() = default;
    // How the log names it: "logind", "org.mate.ScreenSaver", "xscreensaver-command -lock".
    virtual std::string name() const = 0;
    // Asks it to lock at once; `taken` runs with false where it is missing or refused.
    virtual void lock(std::function<void(bool taken)> taken) = 0;
    // Its state now; unknown where it has none to ask.
    virtual void state(std::function<void(LockerState)> answer) = 0;
};

// The session's lockers, in the order they are tried.
class ScreenLocker {
  public:
    virtual ~ScreenLocker() = default;
    virtual std::vector<ScreenLockPath*> lockPaths() = 0;
};

// The desktop's notifications.
class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void notify(const std::string& summary) = 0;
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
    // None when the key is missing.
    virtual std::optional<std::string> text(const std::string&) { return std::nullopt; }
    virtual void setText(const std::string&, const std::string&) {}
    // Why the last change could not be written to the file (it stays in memory); none after
    // one that was.
    virtual std::optional<std::string> cannotSave() const { return std::nullopt; }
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

// ---- Around the show: idle time, display sleep, the session's inhibitors and events ----

// A monotonic clock of the main thread, in seconds; the host's dates are read from it.
class HostClock {
  public:
    virtual ~HostClock() = default;
    virtual double now() = 0;
};

// How long nobody has used the input devices. None where the desktop cannot tell.
class InputIdleSource {
  public:
    virtual ~InputIdleSource() = default;
    virtual std::optional<double> secondsSinceAnyInput() = 0;
    virtual std::optional<double> secondsSinceMouseMoved() = 0;
    virtual std::optional<double> secondsSinceKeyDown() = 0;
};

// Left and right button presses anywhere on the desktop, other programs' windows included.
class GlobalClickMonitor {
  public:
    virtual ~GlobalClickMonitor() = default;
    // None where the desktop does not report other programs' clicks.
    virtual std::optional<std::uint64_t> addGlobalClickMonitor(std::function<void()> click) = 0;
    virtual void removeGlobalClickMonitor(std::uint64_t token) = 0;
};

// Our own hold on the desktop's screen saver and idle display sleep.
class ScreenSaverInhibitor {
  public:
    virtual ~ScreenSaverInhibitor() = default;
    // The cookie of a hold; none when no source of one is there. Sources that answer later and
    // refuse are logged.
    virtual std::optional<std::uint32_t> inhibit(const std::string& application,
                                                 const std::string& reason) = 0;
    virtual void uninhibit(std::uint32_t cookie) = 0;
};

// One inhibitor as the session lists it, not yet judged.
struct SessionInhibitor {
    enum class Source { logind, gnomeSession };
    Source source = Source::logind;
    std::string what;                 // logind: colon-separated list such as "sleep:idle"
    std::string mode;                 // logind: "block" or "delay"
    std::uint32_t flags = 0;          // GNOME session manager: bit set, 8 = idle
    std::string who;                  // the application as it named itself
    std::string why;                  // its reason
    std::optional<std::uint32_t> pid; // logind says; the GNOME session manager does not
};

struct SessionInhibitors {
    std::vector<SessionInhibitor> entries; // logind's first, then the GNOME session manager's
    // The GNOME session manager's process when it answered: its logind entries only mirror the
    // ones it lists itself (ours among them).
    std::optional<std::uint32_t> sessionManagerPid;
};

class SessionInhibitorList {
  public:
    virtual ~SessionInhibitorList() = default;
    // Every inhibitor the session's services report; empty when none answers.
    virtual SessionInhibitors sessionInhibitors() = 0;
};

// The display's own sleep.
class DisplayPower {
  public:
    virtual ~DisplayPower() = default;
    // Whole minutes of idle time before the display sleeps; 0 when display sleep is off or unknown.
    virtual int displaySleepMinutes() = 0;
    virtual void switchDisplayOff() = 0;
    // On: the display's own power saving waits (held while a show keeps the screen saver away).
    virtual void keepDisplayOn(bool) {}
};

enum class SessionEvent { screensDidSleep, willSleep, screensDidWake, didWake, screenLocked, screenUnlocked };

// Display and system sleep and wake, and the session's screen lock, as they happen.
class SessionWatcher {
  public:
    virtual ~SessionWatcher() = default;
    // Called once; `handler` runs on the main thread for the life of the process.
    virtual void watch(std::function<void(SessionEvent)> handler) = 0;
};
