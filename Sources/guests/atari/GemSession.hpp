// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One boot of the GEM desktop: the whole desktop's state and every operation on it. Runs on
// the machine's worker thread inside the command that booted it; every loop is a sequence of
// 60 Hz frames (`tick`). It sees the machine only through its GuestContext.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "DOSMouse.hpp"
#include "DOSSound.hpp"
#include "GemCanvas.hpp"
#include "GemFloppy.hpp"
#include "GemTypes.hpp"

class GuestContext;

class GemSession {
  public:
    using Time = std::chrono::nanoseconds; // on the machine's clock

    GemSession(GuestContext& ctx, bool ghost, bool fromAutorun);
    GemSession(const GemSession&) = delete;
    GemSession& operator=(const GemSession&) = delete;

    // Session flow.
    GemExit run();
    std::optional<GemExit> boot();
    GemExit bombSequence();
    void becomeInteractive();
    GemExit interactiveLoop();
    GemTickResult tick(GemTickMode mode);
    GemTickResult wait(double ms, GemTickMode mode);
    std::optional<GemExit> rattle(double ms, std::optional<DOSSound::Recording> seek);
    void present();

    // Mouse.
    void detectTakeover(const std::vector<DOSMouseEvent>& events);
    void pointerMoved();
    void buttonPressed(double time);
    void buttonReleased();
    std::optional<int> menuItemIndex(int menu, int x, int y) const;
    void dialogPressed(const GemDialog& dialog, int x, int y);
    void windowPressed(int x, int y, bool doubleClick);
    // One of the user's mouse events as a frame of the given mode takes it.
    void userMouseEvent(const DOSMouseEvent& event, GemTickMode mode);

    // Menus, dialogs and desktop actions.
    bool menuItemEnabled(int menu, int row) const;
    bool menuItemChecked(int menu, int row) const;
    void menuAction(int menu, int row);
    static std::vector<GemRect> alertButtons(const GemAlert& alert);
    std::optional<GemRect> buttonRect(const GemButtonRef& ref) const;
    void activate(const GemButtonRef& ref);
    std::optional<GemExit> runPending(const GemPending& action);
    void openDeskIcon(int index);
    void openEntry(const VornFile& file, int window, const GemRect& from);
    void openSelection();
    void showInfo();
    void clearSelection();
    bool hasSelection() const;
    void openAlert(GemAlert alert);

    // Windows.
    std::vector<VornFile> listing(const std::string& path) const { return gemListing(path, sort); }
    int maxScroll(const GemWindow& window) const;
    void clampScroll(int index);
    void resetScrolls();
    GemRect vSlider(const GemWindow& window) const;
    std::optional<GemRect> entryRect(const GemWindow& window, int i) const;
    struct EntryHit {
        VornFile file;
        GemRect rect;
    };
    std::optional<EntryHit> entry(int x, int y, const GemWindow& window) const;
    void toggleFull(int index);
    std::optional<GemExit> growBox(const GemRect& from, const GemRect& to);
    GemWindow* windowById(int id);

    // Drawing.
    void renderScene();
    void drawWindow(GemCanvas& canvas, const GemWindow& window, bool active) const;
    static void drawIcon(GemCanvas& canvas, GemIconKind kind, const std::string& label,
                         std::optional<char> letter, int x, int y, bool selected);
    static std::string textLine(const VornFile& entry);
    static GemRect dropdownBox(int menu);
    void drawDropdown(GemCanvas& canvas) const;
    void drawDialog(GemCanvas& canvas, const GemDialog& dialog) const;
    void drawControlPanel(GemCanvas& canvas) const;
    static void drawSlider(GemCanvas& canvas, const GemRect& r, double value);
    bool isPressed(const GemButtonRef& ref) const;

    // The ghost.
    std::vector<GemGhostStep> fullScript();
    std::vector<GemGhostStep> resumeScript() const;
    // Performs the steps in order; `next` after the last one.
    GemGhostResult performScript(const std::vector<GemGhostStep>& steps);
    GemGhostResult ghostStep(const GemGhostStep& step);
    std::optional<GemPoint> resolve(const GemTarget& target);
    std::optional<GemPoint> entryPoint(const std::string& name);
    GemGhostResult glide(GemPoint to, std::optional<int> durationMs = std::nullopt);
    GemGhostResult ghostClicks(int count);

    // The machine's clock.
    Time now() const;
    // Seconds on the machine's clock, as the mouse events carry them.
    double uptime() const;
    // A nominal time scaled by the guest delay rule, as a duration.
    Time scaled(double ms) const;

    GuestContext& ctx;

    GemCanvas scene;
    bool sceneDirty = true;
    bool frameDirty = true;
    int lastPX = -1, lastPY = -1;
    GemPointer lastPointer = GemPointer::arrow;
    bool lastPointerVisible = false;
    GemBackground bg = GemBackground::black;
    bool menuTitlesVisible = false;
    bool iconsVisible = false;
    double px = 320.0, py = 200.0;
    GemPointer pointer = GemPointer::bee;
    bool pointerVisible = false;
    bool pointerFrozen = false;
    std::optional<GemRect> growOutline;
    std::vector<GemDeskIcon> icons;
    std::vector<GemWindow> windows; // bottom first; the last is the top window
    int nextWindowId = 1;
    std::optional<int> menuOpen;
    std::optional<int> menuHover;
    std::optional<GemDialog> dialog;
    GemDrag drag = GemDrags::None{};
    bool viewAsText = false;
    GemSort sort = GemSort::name;
    std::optional<std::vector<std::string>> showLines;
    int bombs = 0;
    bool keyClick = true;
    bool bell = true;
    double repeatDelay = 0.35;
    double repeatRate = 0.6;
    int dblClick = 3;
    int colorSel = 0;
    long long lastClockMinute = -1;
    bool buttonDown = false;
    double lastDownTime = -10.0;
    int lastDownX = -99, lastDownY = -99;
    Time lastInput;
    std::optional<GemPending> pending;
    bool ghost;
    Time ghostStarted;
    bool takeoverPending = false;
    double takeoverMotion = 0;
    std::vector<DOSMouseEvent> takeoverEvents;
    const bool fromAutorun;
    const GemRect deskInfoBox{152, 92, 336, 232};
    const GemRect deskInfoOK{280, 286, 80, 22};
    const GemRect controlBox{152, 84, 336, 252};

  private:
    // The interactive loop's frames sleep until input or the next moment anything is due.
    bool resting_ = false;
    // The end of the ghost's pause the next frame belongs to: once the pause's picture is handed
    // over, nothing but input, the stop and the panel's clock changes it until then.
    std::optional<Time> pauseEnd_;
    std::uint64_t handedOver_ = 0; // frames given to the screen
    void endFrame(bool rest, std::optional<Time> pauseEnd, bool handedOver);
    // Seconds without input after which the ghost takes the desktop again; none without autorun.
    std::optional<double> idleLimit() const;
    // The composed frame: the scene with outlines and the pointer.
    GemCanvas frame_;
    // Scenes rendered so far, and the one frame_ was composed on: while that stays, only the
    // places of the last outline and pointer are put back from the scene.
    std::uint64_t sceneRenders_ = 0;
    std::uint64_t frameScene_ = 0;
    bool frameComposed_ = false;
    std::vector<GemRect> overlays_; // where frame_ differs from the scene
    // Draws the outline and the pointer into frame_, noting where.
    void drawOverlays(int x, int y);
};

// Prepares the devices, runs one session and puts the devices back.
GemExit gemRunSession(GuestContext& ctx, bool ghost, bool fromAutorun);

// A wait inside a fixed sequence that ended early gives the sequence's exit.
std::optional<GemExit> gemMappedExit(GemTickResult result);
// A tick result that ends a ghost step early.
std::optional<GemGhostResult> gemGhostResultOf(GemTickResult result);
