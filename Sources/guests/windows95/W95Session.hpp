// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One Windows 95 desktop from its start-up picture to its exit: the scene, the pointer, the
// windows, menus and dialog, the New Hardware timer, and the ghost and takeover state. It
// runs on the machine's worker thread and ends by throwing W95Signal.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DOSMouse.hpp"
#include "GuestContext.hpp"
#include "PresentedFrames.hpp"
#include "W95Graphics.hpp"
#include "W95Model.hpp"

enum class W95SessionExit { reboot, dosPrompt, bluescreen, stopped };

// Thrown to end a session; `run` turns it into its result.
struct W95Signal {
    W95SessionExit exit;
};

struct W95GhostTarget {
    enum class Kind {
        dialogButton,
        startItem,
        subItem,
        desktopIcon,
        windowItem,
        startButton,
        anyProgram,
        desktopEmpty
    };
    Kind kind = Kind::startButton;
    std::string label;
};

struct W95GhostStep {
    enum class Kind { wait, move, click, doubleClick, escape };
    Kind kind = Kind::wait;
    int ms = 0;
    W95GhostTarget target;
};

struct W95GhostResult {
    enum class Kind { exit, finished, takeover };
    Kind kind = Kind::finished;
    W95SessionExit exit = W95SessionExit::stopped;
};

// The ghost's scripts.
namespace W95GhostScripts {
const std::vector<W95GhostStep>& boot();
const std::vector<W95GhostStep>& bootLaunchEnding();
const std::vector<W95GhostStep>& idle();
const std::vector<W95GhostStep>& idleLaunchEnding();
const std::vector<W95GhostStep>& shutDownEnding();
} // namespace W95GhostScripts

// What the guest remembers between its runs, for the life of the application.
struct W95Memory {
    // The ghost alternates between its two endings: true when the last run took the one that
    // ends in the blue screen. Chosen at random on first use.
    std::optional<bool> ghostEndsWithBluescreen;
};

class W95Session {
  public:
    struct Drag {
        int id = 0;
        int gx = 0, gy = 0;
        W95Rect outline;
    };

    // Without a memory the session remembers nothing past itself.
    W95Session(GuestContext& ctx, bool ghost, W95Memory* memory = nullptr);

    // Runs the session to its end; never throws.
    W95SessionExit run();

    // Start-up, busy wait and shut down.
    void boot();
    void busyWait(int ms, bool floppy);
    [[noreturn]] void shutDownSequence(bool restart);

    // The ghost mouse.
    W95GhostResult runGhost(const std::vector<W95GhostStep>& steps);
    std::optional<W95SessionExit> idleGhost();
    std::optional<W95Point> resolve(const W95GhostTarget& target);
    void glide(int x, int y);
    void ghostClick();
    // The boot or idle script with the ending whose turn it is (the turn passes on).
    std::vector<W95GhostStep> ghostScriptWithEnding(bool idleRun);

    // The frame and the input.
    void tick(bool busyMode);
    void idle(double seconds);
    void watchForTakeover();
    void detectTakeover(const std::vector<DOSMouseEvent>& events);
    void becomeInteractive();
    void key(const DOSKey& key);
    void present();

    // Pointer and buttons.
    void pointerMoved();
    void buttonDownAt(double t);
    void buttonUp();
    void windowDown(int i, int x, int y, bool isDouble);
    int activate(int i);
    void toggleMax(int i);
    void openStartMenu();
    void openSubmenu(std::vector<W95MenuItem> items, W95Rect from);
    std::vector<W95Window> taskWindows() const;
    std::vector<W95Rect> taskButtonRects() const;

    // Actions and icon windows.
    void perform(W95Action action);
    void openWindow(const W95WinKind& kind);

    // Dialogs.
    W95Rect dialogRect() const;
    std::vector<std::string> dialogButtons() const;
    std::vector<W95Rect> dialogButtonRects() const;
    std::vector<W95Rect> radioRects() const;
    void dialogDown(int x, int y);
    void dialogButton(int i);
    void drawDialog(W95Canvas& canvas, const W95Dialog& d) const;

    // The scene.
    void renderScene();
    void drawTaskbar(W95Canvas& canvas) const;
    void drawWindow(W95Canvas& canvas, const W95Window& window, bool active) const;
    void drawMenu(W95Canvas& canvas, const W95OpenMenu& menu) const;
    static const W95Sprite& banner();
    // "h:mm AM" for the clock.
    static std::string clockText(int hour, int minute);

    std::vector<W95MenuItem> startItems() const { return w95StartItems(); }

    // Seconds on the machine's monotonic clock.
    double now() const;
    // A nominal duration scaled by the guest's warp rule, in seconds.
    double scaled(int ms) const;

    // Picture lookup, the bundle's by default (tests put their own in).
    std::function<std::optional<W95Picture>(std::string_view)> loadPicture = W95Picture::load;

    GuestContext& ctx;

  private:
    W95Memory ownMemory_;

  public:
    W95Memory& memory;
    bool ghost;
    W95Canvas scene;
    bool sceneDirty = true;
    bool frameDirty = true;
    int lastPX = -1;
    int lastPY = -1;
    bool lastBusy = false;
    bool showPointer = true;
    int lastMinute = -1;
    double px = 320;
    double py = 240;
    bool busy = false;
    std::optional<std::string> selectedIcon;
    std::vector<W95Window> windows;
    int nextId = 1;
    std::vector<W95OpenMenu> menus;
    std::optional<W95Dialog> dialog;
    std::optional<int> dialogPressed;
    std::optional<Drag> drag;
    std::optional<double> hardwareAt;
    bool hardwareDone = false;
    bool buttonDown = false;
    double lastDownTime = -10;
    int lastDownX = -99;
    int lastDownY = -99;
    double ghostStarted;
    bool takeoverPending = false;
    double takeoverMotion = 0;
    std::vector<DOSMouseEvent> takeoverEvents;
    double lastInput;
    const bool fromAutorun;

  private:
    // Set before a frame by a loop that needs no new frame before that moment (seconds): the
    // frame then sleeps until input, the stop or the first moment anything is due.
    std::optional<double> quietUntil_;
    void endFrame(std::optional<double> quietUntil);
    // Frames in which only input or the desktop's own moments change anything: until `until`
    // (none once it passed; ends at a takeover), or for `seconds` (at least one).
    void quietFrames(double until);
    void holdFrames(double seconds);
    std::optional<double> idleLimit() const;
    [[noreturn]] static void exit(W95SessionExit e) { throw W95Signal{e}; }
    void checkStop() const;
    void clampPointer();
    void ghostWait(double seconds, bool& tookOver);
    void folderWindow(const std::string& path, W95Window& w) const;
    void showPicture(const W95Picture& picture);
    int currentMinute() const;
    // Scenes rendered so far and the one under the frame last handed over, with the screen's
    // generation after it and where the outline and pointer lay on it: while scene and screen
    // stay, the next frame can differ from it only there and where they go next.
    std::uint64_t sceneRenders_ = 0;
    std::uint64_t presentedScene_ = 0;
    std::uint64_t presentedGeneration_ = 0;
    std::vector<W95Rect> overlays_;
    // The frame handed over last, kept to draw the next one into, and the copies the screen gets.
    W95Canvas frame_;
    PresentedFrames frames_;
};
