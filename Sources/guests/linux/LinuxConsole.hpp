// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The text screen as the Linux guest writes it: light grey on black, with one piece of text at
// a time in another colour and the colour set back to light grey afterwards. Unlike the DOS
// screen it wraps late, as a Linux console does: a character in the last column leaves the
// cursor there, and the wrap happens only when the next character comes, so a line that fills
// its row exactly and then ends leaves no empty row.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "DOSScreen.hpp"

namespace LinuxColour {
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t blue = 1;
inline constexpr std::uint8_t grey = 7;
inline constexpr std::uint8_t lightBlue = 9;
inline constexpr std::uint8_t lightGreen = 10;
inline constexpr std::uint8_t lightCyan = 11;
inline constexpr std::uint8_t white = 15;
} // namespace LinuxColour

class LinuxConsole {
  public:
    explicit LinuxConsole(DOSScreen& screen) : screen_(screen) {}

    DOSScreen& screen() { return screen_; }

    void write(std::string_view text);
    void writeln(std::string_view text = {});
    // `text` in `colour`, then the foreground back to light grey.
    void write(std::string_view text, std::uint8_t colour);
    void foreground(std::uint8_t colour);
    void colours(std::uint8_t foreground, std::uint8_t background);
    // "[  OK  ] " with a green OK, then the verb and the text, and the line end.
    void okLine(std::string_view verb, std::string_view text);
    // Black on light grey, padded with blanks to 80 columns, no line end; then grey on black.
    void inverseBar(std::string_view text);

    void moveTo(int column, int row);
    // The cursor after the last character of a full row: in its last column, the wrap waiting.
    void moveToEndOfFullRow(int row);
    // A wrap that still waits for its character happens now.
    void settleWrap();
    int column() { return screen_.wherex(); }
    int row() { return screen_.wherey(); }
    void clearScreen();
    void clearToEndOfRow();
    // The cursor to column 1 of its row, and the row cleared.
    void clearRow();
    void showCursor(bool on);

    // Everything written from now on is also appended here, line ends as "\n" (none: off).
    void setTranscript(std::string* transcript) { transcript_ = transcript; }

  private:
    struct Cell {
        int column;
        int row;
    };
    // The wrap waits while the cursor is still where the last column was filled; anything that
    // moved the cursor since (also a write past this console) has settled it.
    bool wrapWaits(DOSScreen::Locked& s) const;
    void put(DOSScreen::Locked& s, std::uint8_t byte);
    void putAll(DOSScreen::Locked& s, std::string_view text);
    void newLine(DOSScreen::Locked& s);

    DOSScreen& screen_;
    std::string* transcript_ = nullptr;
    std::optional<Cell> wrapAt_;
};

// `text` padded with blanks on the right to `width` (never cut).
std::string padRight(std::string_view text, std::size_t width);
// `text` padded with blanks on the left to `width` (never cut).
std::string padLeft(std::string_view text, std::size_t width);
// Host text to screen bytes: U+0000..U+00FF stand for their byte, anything above shows as "?".
std::string screenText(std::string_view utf8);
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);
std::string trimBlanks(std::string_view text); // blanks only
std::string trimBlanksAndTabs(std::string_view text);

// Dates in the fixed English forms the server prints, in the local time zone.
namespace LinuxTime {
// "EEE MMM dd HH:mm:ss yyyy", e.g. "Tue Apr 07 09:15:32 2026".
std::string longDate(std::time_t t);
// "EEE MMM dd HH:mm:ss zzz yyyy", with the zone's abbreviation.
std::string longDateWithZone(std::time_t t);
// "HH:mm:ss"
std::string clock(std::time_t t);
// "MMM dd HH:mm:ss"
std::string journalStamp(std::time_t t);
} // namespace LinuxTime
