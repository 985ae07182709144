#pragma once
// The screen view: renders the simulated display into an RGBA picture (text cells through the
// font's glyph masks, or a guest's pixel frame through its palette; see ScreenRenderer) and
// keeps the cursor's blink. Plain C++: the window system only scales the picture into
// contentRect without smoothing.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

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

    std::optional<HostTimers::TimerId> displayTimer;
    bool blinkState = true;
    int blinkCounter = 0;

    // The 30 Hz redraw timer of a show.
    void startRendering();
    void stopRendering();
    // One timer tick: the blink, then a repaint request when the picture changed.
    void tick();

    // Called with the part of the bounds to repaint (view coordinates, y downward).
    void setNeedsDisplay(std::function<void(const ViewRect&)> handler) { needsDisplay_ = std::move(handler); }

    void setBounds(double width, double height);
    double boundsWidth() const { return boundsWidth_; }
    double boundsHeight() const { return boundsHeight_; }
    // The largest centred rectangle of ratio `aspect` (1.6 when none) inside the bounds.
    ViewRect contentRect(std::optional<double> aspect) const;
    static ViewRect contentRect(double width, double height, std::optional<double> aspect);

    // What a redraw shows: the picture brought up to date with the screen, and where it goes.
    struct Picture {
        const RGBAImage* image = nullptr; // none: draw only black
        ViewRect rect;
        std::uint64_t serial = 0; // changes whenever the picture's pixels change
    };
    Picture picture();
    // The picture pixels changed since the last call (all of them after a new picture), or none.
    std::optional<PixelArea> takeDamage();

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
    // Brings the cached picture up to date; answers the part of the bounds to repaint.
    std::optional<ViewRect> refresh();
    ViewRect toView(const ViewRect& pictureArea) const;

    HostTimers& timers_;
    std::function<void(const ViewRect&)> needsDisplay_;
    double boundsWidth_ = 0, boundsHeight_ = 0;

    std::optional<RGBAImage> pixelImage_;
    std::uint64_t pixelImageGeneration_ = UINT64_MAX;

    enum class Shown { nothing, text, pixels };
    Shown shown_ = Shown::nothing;
    std::optional<RGBAImage> textImage_;
    DOSTextSnapshot textShown_;
    bool cursorShown_ = false;
    std::optional<double> aspectShown_;
    std::uint64_t serial_ = 0;
    std::optional<PixelArea> damage_;
};
