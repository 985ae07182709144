#pragma once
// The text screen as the Linux guest writes it: light grey on black, with one piece of text at
// a time in another colour and the colour set back to light grey afterwards.
#include <cstdint>
#include <ctime>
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
    int column() { return screen_.wherex(); }
    int row() { return screen_.wherey(); }
    void clearScreen();
    void clearToEndOfRow() { screen_.clreol(); }
    void showCursor(bool on);

    // Everything written from now on is also appended here, line ends as "\n" (none: off).
    void setTranscript(std::string* transcript) { transcript_ = transcript; }

  private:
    DOSScreen& screen_;
    std::string* transcript_ = nullptr;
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
