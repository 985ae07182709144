// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screen view: renders the simulated display into an RGBA picture (text cells through the
// font's glyph masks, or a guest's pixel frame through its palette; see ScreenRenderer) and
// keeps the cursor's blink. It wakes only when the machine changed the screen (at most 30 times
// a second) and for the blink while a text cursor shows; each redraw does only what changed.
// Plain C++: the window system scales the picture into contentRect.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DOSFont.hpp"
#include "DOSScreen.hpp"
#include "HostPorts.hpp"
#include "RGBAImage.hpp"
#include "ScaledPicture.hpp"
#include "ScreenRenderer.hpp"

struct ViewRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewRect&) const = default;
};

class DOSView {
  public:
    static constexpr double kDefaultAspect = 1.6;
    static constexpr double kFramesPerSecond = 30.0;

    DOSView(DOSScreen& screen, const DOSFont& font, HostTimers& timers);
    ~DOSView();
    DOSView(const DOSView&) = delete;
    DOSView& operator=(const DOSView&) = delete;

    DOSScreen& screen;
    const DOSFont& font;

    // The blink timer: runs only while a show's text cursor shows.
    std::optional<HostTimers::TimerId> displayTimer;
    bool blinkState = true;
    static constexpr double kBlinkSeconds = 0.5;

    // A show's rendering: redraws follow the screen's changes until stopRendering, which also
    // lets the pictures go.
    void startRendering();
    void stopRendering();
    bool rendering() const { return rendering_; }
    // The machine changed the screen (main thread): one redraw follows within 1/30 s, at most 30
    // a second.
    void screenChanged();
    // One redraw now: the picture brought up to date, a repaint request where it changed.
    void redraw();
    // Lets the pictures go (stopRendering does; a window hidden later does again, should it
    // have painted after the show), and tells the onRelease handler (the window system drops
    // its scaled copy).
    void releasePictures();
    void setOnRelease(std::function<void()> handler) { onRelease_ = std::move(handler); }

    // Called with each part of the bounds to repaint (view coordinates, y downward).
    void setNeedsDisplay(std::function<void(const ViewRect&)> handler) { needsDisplay_ = std::move(handler); }

    // The bounds in device pixels, `scale` of them to a point of the window system (the
    // pointer moves in points).
    void setBounds(double width, double height, double scale = 1);
    double scale() const { return scale_; }
    double boundsWidth() const { return boundsWidth_; }
    double boundsHeight() const { return boundsHeight_; }
    // The largest centred rectangle of ratio `aspect` (1.6 when none) inside the bounds.
    ViewRect contentRect(std::optional<double> aspect) const;
    static ViewRect contentRect(double width, double height, std::optional<double> aspect);
    // Where a text screen goes: the content rectangle, made as much smaller as keeps its ratio
    // and gives every text row a whole number of device pixels, so that a scroll is an exact move
    // of the pixels shown.
    ViewRect textRect() const { return textRect(boundsWidth_, boundsHeight_); }
    static ViewRect textRect(double width, double height);

    // What a redraw shows: the picture brought up to date with the screen, and where it goes.
    struct Picture {
        const RGBAImage* image = nullptr; // none: draw only black
        ViewRect rect;
        std::uint64_t serial = 0; // changes whenever the picture's pixels change
    };
    Picture picture();
    // The picture pixels changed since the last call (all of them after a new picture), or none.
    PixelAreas takeDamage();
    // The picture rows the picture scrolled up by since the last call (see ScaledPicture::scroll),
    // to be applied before the damage taken with it.
    int takeScroll();

    // What the view draws with (ScreenRenderer).
    static std::optional<RGBAImage> renderTextFrame(DOSScreen& screen, const DOSFont& font, bool cursorOn) {
        return ScreenRenderer::renderTextFrame(screen, font, cursorOn);
    }
    static std::optional<RGBAImage> renderTextFrame(const DOSTextSnapshot& text, const DOSGlyphMasks& masks,
                                                    bool cursorOn) {
        return ScreenRenderer::renderTextFrame(text, masks, cursorOn);
    }
    static const std::array<std::uint32_t, 256>& paletteRGBA() { return ScreenRenderer::paletteRGBA(); }
    static std::optional<RGBAImage> makePixelImage(const DOSPixelFrame& frame) {
        return ScreenRenderer::makePixelImage(frame);
    }

  private:
    // Brings the cached picture up to date; answers the parts of the bounds to repaint.
    std::vector<ViewRect> refresh();
    std::vector<ViewRect> refreshPixels(const DOSPixelFrame& frame);
    // Where the picture shown goes on the bounds.
    ViewRect placed() const;
    ViewRect toView(const ViewRect& pictureArea) const;
    ViewRect toView(const PixelArea& pictureArea) const;
    void updateBlinkTimer();
    // Brings the picture up to the screen and asks for the repaint of what changed.
    void drawScreen();
    // Redraws in a frame of its own, waiting `seconds`.
    void scheduleRedraw(double seconds);
    // A redraw while the screen changes frame after frame: what changes until the next frame is
    // looked at then, without a wakeup for the first change.
    void streamingRedraw();
    // The rows a text screen scrolled up by since the picture was drawn, when moving them is worth it.
    static int scrolledRows(const DOSTextSnapshot& now, const DOSTextSnapshot& shown);
    void scrollText(int rows);

    HostTimers& timers_;
    bool rendering_ = false;
    bool redrawScheduled_ = false;
    double lastRedraw_ = -1e9; // on the timers' clock
    // Posted redraws hold it weakly: a redraw posted before a stop or the view's end does nothing.
    std::shared_ptr<int> show_;
    std::function<void()> onRelease_;
    std::function<void(const ViewRect&)> needsDisplay_;
    double boundsWidth_ = 0, boundsHeight_ = 0, scale_ = 1;

    std::optional<RGBAImage> pixelImage_;
    std::uint64_t pixelImageGeneration_ = UINT64_MAX;
    // The frame pixelImage_ shows (the screen copies on its next write): new frames are compared
    // with it and only the changed box is converted.
    std::shared_ptr<const std::vector<std::uint8_t>> pixelsShown_;
    std::optional<DOSPalette> paletteShown_;

    enum class Shown { nothing, text, pixels };
    Shown shown_ = Shown::nothing;
    std::optional<RGBAImage> textImage_;
    DOSTextSnapshot textShown_;
    bool cursorShown_ = false;
    std::optional<double> aspectShown_;
    std::uint64_t serial_ = 0;
    PixelAreas damage_;
    int scroll_ = 0; // picture rows, to be applied before damage_
    // The cells (column, row) a cursor drawn before a scroll is drawn in after it: where its row
    // moved to, and where the scroll left the bottom rows as they were.
    std::vector<std::pair<int, int>> cursorsLeft_;
};
