// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "DOSView.hpp"
#include "DOSWindow.hpp"
#include "HostFakes.hpp"

namespace {

// Drives a DOSWindow without a desktop and checks what reaches the guest's keyboard and mouse. Key
// events go through the window into DOSKeyboard, which keeps a queue of typed keys and a separate
// set of held arrows. Mouse events reach DOSMouse while the pointer is captured, and that takes a
// visible window with focus, permission and a guest that has enabled the mouse. The fixture joins
// these parts, with a virtual clock and a trace of pointer captures and releases; tests that need
// capture call showRunning and enable the mouse.
struct WindowFixture {
    // The order of the members matters: they are built from top to bottom, and later ones are
    // given earlier ones, down to the window, which takes four of them.
    Trace trace;
    VirtualClock clock;
    ManualMainQueue queue;
    FakeTimers timers{trace};
    FakePointer pointer{trace};
    DOSScreen screen;
    DOSFont font;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    DOSView view{screen, font, timers};
    DOSWindow window{keyboard, mouse, pointer, clock};

    WindowFixture() {
        window.setContentView(&view);
        // Links the guest to the window: enabling or disabling the mouse has the capture worked
        // out again at once. The callback holds this fixture's address, so the fixture must stay
        // where it was built.
        mouse.setOnEnabledChanged([this] { window.syncMouseCapture(); });
    }
    // The window of a running show: visible, key, capture allowed.
    void showRunning() {
        window.mouseCaptureAllowed = true;
        window.setVisible(true);
        window.becomeKey();
    }
};

WindowKeyEvent key(HostKey k, std::string text = "", bool command = false, bool repeat = false) {
    WindowKeyEvent e;
    e.key.key = k;
    e.key.text = text;
    // Both texts are the same, as for a key pressed without modifiers that change its character.
    e.key.textIgnoringModifiers = text;
    e.command = command;
    e.isRepeat = repeat;
    return e;
}

TEST(ShowWindow, CommandCombinationsReachNothing) {
    WindowFixture f;
    for (const char* c : {"q", "w", "\t"})
        f.window.keyDown(key(HostKey::other, c, true));
    f.window.keyDown(key(HostKey::left, "", true));
    EXPECT_EQ(f.keyboard.count(), 0u);
    EXPECT_FALSE(f.keyboard.isHeld(DOSExtendedKey::left));
    // The same letter without Command does arrive, so it was the modifier that held it back and
    // not the key.
    f.window.keyDown(key(HostKey::other, "q"));
    EXPECT_EQ(f.keyboard.tryReadkey(), DOSKey::ch('q'));
}

TEST(ShowWindow, HeldArrowWithAutoRepeat) {
    WindowFixture f;
    f.window.keyDown(key(HostKey::left));
    EXPECT_TRUE(f.keyboard.isHeld(DOSExtendedKey::left));
    // The key is still down, but the guest has cleared its mark. The repeats that follow must not
    // bring the mark back.
    f.keyboard.setHeld(DOSExtendedKey::left, false); // a guest emptied the set
    // X11 sends each repeat as a release and a press, both marked as repeats.
    for (int i = 0; i < 3; ++i) {
        f.window.keyUp(HostKey::left, true);
        f.window.keyDown(key(HostKey::left, "", false, true));
    }
    EXPECT_FALSE(f.keyboard.isHeld(DOSExtendedKey::left)); // repeats do not insert again
    EXPECT_EQ(f.keyboard.count(), 4u);                     // but are queued as keys
    // A real press marks the arrow again; the three repeated releases after it must leave the mark
    // alone, or a held arrow would flicker.
    f.window.keyDown(key(HostKey::left));
    for (int i = 0; i < 3; ++i)
        f.window.keyUp(HostKey::left, true);
    EXPECT_TRUE(f.keyboard.isHeld(DOSExtendedKey::left));
    f.window.keyUp(HostKey::left, false);
    EXPECT_FALSE(f.keyboard.isHeld(DOSExtendedKey::left));
}

TEST(ShowWindow, ArrowsMapToTheirScanCodes) {
    WindowFixture f;
    const std::pair<HostKey, std::uint8_t> arrows[] = {
        {HostKey::left, 75}, {HostKey::right, 77}, {HostKey::down, 80}, {HostKey::up, 72}};
    for (auto [k, scan] : arrows)
        f.window.keyDown(key(k));
    EXPECT_EQ(f.keyboard.lock().heldExtended(), (std::set<std::uint8_t>{72, 75, 77, 80}));
    // Home is no arrow, so the held set stays at four.
    f.window.keyDown(key(HostKey::home));
    EXPECT_EQ(f.keyboard.lock().heldExtended().size(), 4u);
}

TEST(ShowWindow, LosingFocusLetsGoOfHeldArrows) {
    WindowFixture f;
    f.showRunning();
    f.window.keyDown(key(HostKey::up));
    f.window.keyDown(key(HostKey::right));
    // The release of a key goes to whichever window has the focus by then, so without this
    // clearing an arrow could stay held.
    f.window.resignKey();
    EXPECT_TRUE(f.keyboard.lock().heldExtended().empty());
    EXPECT_EQ(f.keyboard.count(), 2u); // the keys typed stay queued
}

TEST(ShowWindow, CaptureFollowsEnableFocusAndPermission) {
    WindowFixture f;
    f.view.setBounds(2560, 1440);
    f.showRunning();
    EXPECT_FALSE(f.window.mouseCaptured());
    f.mouse.setAspect(4.0 / 3.0);
    f.mouse.setEnabled(true); // a guest wants the mouse
    EXPECT_TRUE(f.window.mouseCaptured());
    // The picture at 4:3 in a height of 1440 is 1440 * 4 / 3 = 1920 wide, not the view's 2560, and
    // the guest's 640 pixels are spread over that.
    EXPECT_DOUBLE_EQ(f.mouse.pixelsPerPoint(), 640.0 / 1920.0);
    f.window.resignKey();
    EXPECT_FALSE(f.window.mouseCaptured());
    f.window.becomeKey();
    EXPECT_TRUE(f.window.mouseCaptured());
    f.window.mouseCaptureAllowed = false;
    // The permission is a plain field: changing it releases nothing until the capture is worked
    // out again.
    f.window.syncMouseCapture();
    EXPECT_FALSE(f.window.mouseCaptured());
    EXPECT_EQ(f.trace, (Trace{"pointer capture", "pointer release", "pointer capture", "pointer release"}));
    f.window.syncMouseCapture(); // already released: no second release
    EXPECT_EQ(f.trace.size(), 4u);
}

TEST(ShowWindow, PointerMovesInPointsAtAnyScale) {
    // The view's bounds are device pixels; the pointer's deltas come in points, so a guest's
    // pointer crosses its screen in the same hand movement at every scale.
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        WindowFixture f;
        // At scale 2 the view is 5120 by 2880 device pixels and the picture 3840 wide, which is
        // again 1920 points.
        f.view.setBounds(2560 * scale, 1440 * scale, scale);
        f.showRunning();
        f.mouse.setAspect(4.0 / 3.0);
        f.mouse.setEnabled(true);
        EXPECT_DOUBLE_EQ(f.mouse.pixelsPerPoint(), 640.0 / 1920.0) << "scale " << scale;
    }
}

TEST(ShowWindow, HiddenWindowNeverCaptures) {
    WindowFixture f;
    f.window.mouseCaptureAllowed = true;
    f.window.becomeKey();
    f.mouse.setEnabled(true);
    EXPECT_FALSE(f.window.mouseCaptured());
    // With no width there is nothing to divide by, so the factor set on the next line must survive
    // the capture.
    f.view.setBounds(0, 0);
    f.mouse.setPixelsPerPoint(2.0);
    f.window.setVisible(true);
    f.window.syncMouseCapture();
    EXPECT_TRUE(f.window.mouseCaptured());
    EXPECT_DOUBLE_EQ(f.mouse.pixelsPerPoint(), 2.0); // a zero-width view keeps the scale
}

TEST(ShowWindow, CapturedMouseEventsGoToTheGuest) {
    WindowFixture f;
    f.view.setBounds(1280, 800);
    f.showRunning();
    f.mouse.setEnabled(true);
    // Gives the button events below a time that differs from zero: 2500 ms is stamped as 2.5
    // seconds.
    f.clock.advance(std::chrono::milliseconds(2500));
    struct Case {
        WindowMouseEvent type;
        bool consumed;
    };
    const Case cases[] = {
        {WindowMouseEvent::leftDown, true},     {WindowMouseEvent::leftUp, true},
        {WindowMouseEvent::rightDown, true},    {WindowMouseEvent::rightUp, true},
        {WindowMouseEvent::otherDown, true},    {WindowMouseEvent::otherUp, true},
        {WindowMouseEvent::scrollWheel, true},  {WindowMouseEvent::moved, true},
        {WindowMouseEvent::leftDragged, true},  {WindowMouseEvent::rightDragged, true},
        {WindowMouseEvent::otherDragged, true}, {WindowMouseEvent::other, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.window.sendEvent(c.type, 2, -1), c.consumed) << static_cast<int>(c.type);
    // Buttons carry the machine's time; right, other and wheel leave no trace; moves merge.
    const auto events = f.mouse.drain();
    // Twelve events leave three: left down, left up and a single move. The plain move and the
    // three drags add up to 4 * 2 * 0.5 = 4 across and 4 * -1 * 0.5 = -2 down.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], DOSMouseEvent::button(true, 2.5));
    EXPECT_EQ(events[1], DOSMouseEvent::button(false, 2.5));
    EXPECT_EQ(events[2], DOSMouseEvent::move(4 * 2 * 0.5, 4 * -1 * 0.5)); // 640 / 1280 pixels per point

    // Disabling releases the capture through the fixture's callback, so the next click is neither
    // consumed nor queued.
    f.mouse.setEnabled(false);
    EXPECT_FALSE(f.window.sendEvent(WindowMouseEvent::leftDown));
    EXPECT_TRUE(f.mouse.drain().empty());
}

} // namespace
