// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// RazuDevaders on the machine: the title, the frame loop with its keys, the drawing into the
// 320 by 200 pixel frame and the replay question. Runs on the worker thread. Every picture is
// drawn into a private canvas and handed to the screen whole, before the loop waits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "IndexedCanvas.hpp"
#include "RazuDevaders.hpp"
#include "RazuDevadersArt.hpp"

class GuestContext;

// One star of the title screen.
struct Star {
    int x = 0, y = 0;
    std::uint8_t color = 7;
    bool twinkles = false;
    int phase = 0;   // 0 to 119
    int period = 60; // 60 to 140
};

class RazuDevadersProgram final : public InvadersWorld {
  public:
    static constexpr int frameWidth = 320;
    static constexpr int frameHeight = 200;

    explicit RazuDevadersProgram(GuestContext& context)
        : ctx_(context), rules_(*this), canvas_(frameWidth, frameHeight, 0) {}

    void runRazuDevaders(bool autoBot);
    bool invTitleSequence(double timeoutSeconds);
    void invGameLoop(InvadersState& state, bool autoBot);
    std::optional<bool> invWaitForReplay();

    void invDrawGlyph(const InvGlyph& glyph, int x, int y, std::uint8_t color, int scale);
    void invDrawText(std::string_view text, int x, int y, std::uint8_t color, int scale);
    void invDrawCentered(std::string_view text, int y, std::uint8_t color, int scale, int dx = 0, int dy = 0);

    void invRenderHUD(const InvadersState& state);
    void invRenderBunkers(const InvadersState& state);
    void invRenderAliens(const InvadersState& state);
    void invRenderUFO(const InvadersState& state);
    void invRenderPlayer(const InvadersState& state);
    void invRenderBullets(const InvadersState& state);
    void invRenderGameOver();
    // A whole frame: cleared, then every part in drawing order, and the pause text.
    void drawFrame(const InvadersState& state);
    // drawFrame, then present.
    void renderFrame(const InvadersState& state);
    // Hands the canvas to the screen (when it changed since the last time).
    void present();

    RazuDevaders& rules() { return rules_; }
    // What the drawing functions draw into.
    IndexedCanvas& canvas() { return canvas_; }

    // The title's credit line.
    static constexpr std::string_view creditLine = "(C) 1993 A. RAZU & D. VORN";

    // InvadersWorld
    int uniformInt(int lo, int hi) override;
    std::uint64_t randomBits() override;
    bool heldLeft() override;
    bool heldRight() override;
    bool playable() override;
    void tone(double frequency, int durationMs) override;
    void explode(std::int64_t playerX) override;

  private:
    void drawSprite(const InvSprite& sprite, std::int64_t x, std::int64_t y);
    void keys(InvadersState& state);

    GuestContext& ctx_;
    RazuDevaders rules_;
    IndexedCanvas canvas_;
};

// Text as the game shows it: letters in upper case, umlauts included.
std::string invUpper(std::string_view text);
