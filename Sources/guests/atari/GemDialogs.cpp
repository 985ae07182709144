// SPDX-License-Identifier: GPL-2.0-or-later
// Alerts, the desk-information box and the control panel.
#include <cstdio>
#include <ctime>

#include "GemArt.hpp"
#include "GemGeometry.hpp"
#include "GemSession.hpp"
#include "GemTexts.hpp"
#include "GuestContext.hpp"

namespace {

// Paints the dialogs into the canvas it is given, from the session's state. drawDialog chooses by
// kind: the control panel has its own method, the desk information is drawn inside the switch, and
// an alert is drawn after it. Each one begins with dialogBox, whose white background covers what
// was there, so contents have to come later. A button is inverted last, once its label is in
// place, and only while isPressed says it is held.
constexpr std::uint8_t kBlack = GemCanvas::black;
constexpr std::uint8_t kWhite = GemCanvas::white;

// White with a one-pixel outline, and a two-pixel outline 3 pixels inside it.
void dialogBox(GemCanvas& c, const GemRect& inner) {
    // The caller passes the inner outline, and the box reaches 3 pixels beyond it: {140, 142, 360,
    // 116} paints {137, 139, 366, 122}.
    const GemRect outer{inner.x - 3, inner.y - 3, inner.w + 6, inner.h + 6};
    c.fill(outer, kWhite);
    c.frame(outer, kBlack, 1);
    c.frame(inner, kBlack, 2);
}

void centred(GemCanvas& c, std::string_view text, int y) {
    // 320 is the middle of the picture and a character is 8 pixels wide, so each one moves the
    // start 4 to the left; ten characters start at 280.
    c.text(text, 320 - 4 * static_cast<int>(text.size()), y, kBlack);
}

} // namespace

void GemSession::drawDialog(GemCanvas& c, const GemDialog& open) const {
    switch (open.kind) {
    case GemDialog::Kind::controlPanel:
        drawControlPanel(c);
        return;
    case GemDialog::Kind::deskInfo: {
        dialogBox(c, deskInfoBox);
        c.blit(gemArtFuji(), 304, 108);
        centred(c, gemDeskInfoTitle, 144);
        const auto& lines = gemDeskInfoLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            centred(c, lines[i], 172 + 20 * static_cast<int>(i));
        c.fill(deskInfoOK, kWhite);
        c.frame(deskInfoOK, kBlack, 3);
        c.text("OK", 312, 289, kBlack);
        if (isPressed(GemButtonRef::deskInfoOK())) c.invert({283, 289, 74, 16});
        return;
    }
    case GemDialog::Kind::alert:
        break;
    }
    const GemAlert& alert = open.alert;
    // Up to two lines keep the minimum height of 116. Five lines need 170, which puts top at 115
    // and keeps the box centred in the 400 rows.
    const int h = std::max(18 * static_cast<int>(alert.lines.size()) + 80, 116);
    const int top = (400 - h) / 2;
    dialogBox(c, {140, top, 360, h});
    c.blit(gemArtNote(), 156, top + 16);
    for (std::size_t i = 0; i < alert.lines.size(); ++i)
        c.text(alert.lines[i], 208, top + 18 + 18 * static_cast<int>(i), kBlack);
    const std::vector<GemRect> buttons = alertButtons(alert);
    // The index i picks the rectangle, the label, the default mark and the pressed state alike, so
    // alertButtons has to keep the order of alert.buttons.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const GemRect& b = buttons[i];
        const int t = static_cast<int>(i) == alert.defaultButton ? 3 : 2;
        const std::string& label = alert.buttons[i];
        c.fill(b, kWhite);
        c.frame(b, kBlack, t);
        // Centres the label: "OK" is 16 pixels wide, so in a button 72 wide it starts 28 in.
        c.text(label, b.x + (b.w - 8 * static_cast<int>(label.size())) / 2, b.y + 3, kBlack);
        // Only the inside is inverted, inset by the frame's own thickness t, so the outline stays
        // black.
        if (isPressed(GemButtonRef::alert(static_cast<int>(i))))
            c.invert({b.x + t, b.y + t, b.w - 2 * t, b.h - 2 * t});
    }
}

void GemSession::drawControlPanel(GemCanvas& c) const {
    dialogBox(c, controlBox);
    c.hline(152, 487, 105, kBlack);
    c.vline(173, 84, 105, kBlack);
    c.blit(gemArtCloser(), 155, 87);
    c.text("Control Panel", 278, 87, kBlack);

    const std::time_t t = ctx.clock().wallTime();
    std::tm tm{};
    // These values stand if localtime_r fails; the panel then shows 12:00 AM and 01/01/87.
    int hour = 0, minute = 0, month = 1, day = 1;
    if (localtime_r(&t, &tm)) {
        hour = tm.tm_hour;
        minute = tm.tm_min;
        month = tm.tm_mon + 1;
        day = tm.tm_mday;
    }
    char timeText[32];
    // Hours 0 and 12 both print as 12, told apart by AM and PM; hour 13 prints as 01 PM.
    std::snprintf(timeText, sizeof timeText, "%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute,
                  hour < 12 ? "AM" : "PM");
    char dateText[32];
    // Month and day follow the clock, but the year is always printed as 87.
    std::snprintf(dateText, sizeof dateText, "%02d/%02d/87", month, day);

    c.text("Time", 168, 120, kBlack);
    c.frame({208, 116, 90, 24}, kBlack, 1);
    c.text(timeText, 216, 120, kBlack);
    c.text("Date", 320, 120, kBlack);
    c.frame({360, 116, 90, 24}, kBlack, 1);
    c.text(dateText, 368, 120, kBlack);

    c.frame({168, 152, 20, 20}, kBlack, 1);
    // The mark leaves two white pixels between itself and the box's outline.
    if (keyClick) c.fill({171, 155, 14, 14}, kBlack);
    c.text("Key Click", 196, 154, kBlack);
    c.frame({320, 152, 20, 20}, kBlack, 1);
    if (bell) c.fill({323, 155, 14, 14}, kBlack);
    c.text("Bell", 348, 154, kBlack);

    c.text("Repeat Delay", 168, 186, kBlack);
    drawSlider(c, {280, 187, 176, 14}, repeatDelay);
    c.text("Repeat Rate", 168, 212, kBlack);
    drawSlider(c, {280, 213, 176, 14}, repeatRate);

    c.text("Double Click", 168, 244, kBlack);
    for (int k = 1; k <= 5; ++k) {
        c.frame({280 + 36 * (k - 1), 240, 28, 24}, kBlack, 1);
        c.glyph(static_cast<std::uint8_t>('0' + k), 290 + 36 * (k - 1), 244, kBlack);
        // Inverts the chosen digit's box inside its outline; the boxes are 36 pixels apart, so
        // choice 3 starts at x 352.
        if (k == dblClick) c.invert({281 + 36 * (k - 1), 241, 26, 22});
    }

    c.text("Colors", 168, 284, kBlack);
    // The chosen swatch gets a thicker frame. It grows inward to x 226 and the swatch starts at
    // 228, so one white column remains.
    c.frame({224, 278, 26, 26}, kBlack, colorSel == 0 ? 3 : 1);
    c.fill({228, 282, 18, 18}, kWhite);
    c.frame({256, 278, 26, 26}, kBlack, colorSel == 1 ? 3 : 1);
    c.fill({260, 282, 18, 18}, kBlack);
    const char* letters[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        c.text(letters[i], 300 + 60 * i, 284, kBlack);
        // The fixed value 1.0 puts these knobs at the right end whichever colour is chosen.
        drawSlider(c, {312 + 60 * i, 285, 36, 14}, 1.0);
    }
}

void GemSession::drawSlider(GemCanvas& c, const GemRect& r, double value) {
    c.dither(r);
    c.frame({r.x - 1, r.y - 1, r.w + 2, r.h + 2}, kBlack, 1);
    // The knob is 16 wide, so value 0 to 1 covers r.w - 16 pixels: 0.5 on a slider 176 wide puts
    // it 80 in.
    const int k = r.x + GemGeometry::roundHalfAway(value * (r.w - 16));
    c.fill({k, r.y, 16, r.h}, kWhite);
    c.vline(k - 1, r.y, r.y + r.h - 1, kBlack);
    c.vline(k + 16, r.y, r.y + r.h - 1, kBlack);
}

// Needs both a drag that holds this very button and the pointer inside its rectangle. Sliding off
// the button therefore shows it released while the drag still holds it, and a button with no
// rectangle is never pressed.
bool GemSession::isPressed(const GemButtonRef& ref) const {
    const auto* held = std::get_if<GemDrags::Button>(&drag);
    if (!held || !(held->ref == ref)) return false;
    const std::optional<GemRect> rect = buttonRect(ref);
    return rect && rect->contains(static_cast<int>(px), static_cast<int>(py));
}
