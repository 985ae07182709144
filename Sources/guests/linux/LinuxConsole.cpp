// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxConsole.hpp"

#include <algorithm>
#include <cstdio>

#include "Cp437.hpp"

// Writes text to a DOS screen but wraps it as a Linux terminal does: a character in the last
// column leaves the cursor on it, and the row breaks only when another printable character
// follows. `wrapAt_` remembers the cell where such a break is waiting. The private helpers take
// the caller's lock, so a whole text goes out under one lock, and the public writers then copy it
// to the transcript if there is one. The rest of the code pads, trims and changes case, and
// formats dates.
bool LinuxConsole::wrapWaits(DOSScreen::Locked& s) const {
    // The mark counts only while the cursor is still on that cell; a cursor moved elsewhere makes
    // it void.
    return wrapAt_ && wrapAt_->column == s->_cursorX && wrapAt_->row == s->_cursorY;
}

void LinuxConsole::newLine(DOSScreen::Locked& s) {
    wrapAt_.reset();
    s.writeChar(13);
    s.writeChar(10);
}

void LinuxConsole::put(DOSScreen::Locked& s, std::uint8_t byte) {
    // Has to be read before the reset on the next line wipes the mark.
    const bool wrapWaiting = wrapWaits(s);
    wrapAt_.reset();
    // A control byte drops the waiting break. A line feed after a full row therefore moves down
    // once and leaves no blank row.
    if (byte == 7 || byte == 8 || byte == 10 || byte == 13) {
        s.writeChar(byte);
        return;
    }
    if (wrapWaiting) newLine(s);
    const int x = s->_cursorX, y = s->_cursorY;
    if (x != s->columns || y < 1 || y > 25) {
        s.writeChar(byte);
        return;
    }
    // Cells count from 0 and the cursor from 1: column 80 of row 5 is cells[4][79]. The character
    // is stored directly so that the cursor stays put.
    s->cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] =
        DOSCell{byte, s->_foreground, s->_background};
    wrapAt_ = Cell{x, y};
}

void LinuxConsole::putAll(DOSScreen::Locked& s, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Full screens of text go through here: a run of plain characters that ends before the
        // row's last column is set into the row at once, which is what `put` does with each.
        const int x = s->_cursorX, y = s->_cursorY;
        if (!wrapAt_ && y >= 1 && y <= 25 && x >= 1 && x < s->columns) {
            // Stops short of the last column, which needs `put`. With 80 columns and the cursor at
            // 78, two characters are set, in 78 and 79.
            const std::size_t end = std::min(text.size(), i + static_cast<std::size_t>(s->columns - x));
            DOSCell* cell = s->cells[static_cast<std::size_t>(y - 1)].data() + (x - 1);
            const std::uint8_t foreground = s->_foreground, background = s->_background;
            std::size_t j = i;
            for (; j < end; ++j) {
                const auto byte = static_cast<std::uint8_t>(text[j]);
                if (byte <= 13 && (byte == 7 || byte == 8 || byte == 10 || byte == 13)) break;
                *cell++ = DOSCell{byte, foreground, background};
            }
            if (j > i) {
                s->_cursorX = x + static_cast<int>(j - i);
                i = j;
                continue;
            }
        }
        // Reached for a control byte, the last column or a waiting break. It takes one byte, so
        // the loop always moves on.
        put(s, static_cast<std::uint8_t>(text[i++]));
    }
}

void LinuxConsole::write(std::string_view text) {
    {
        auto s = screen_.lock();
        putAll(s, text);
    }
    // Gets the text as passed, without the breaks that wrapping makes on the screen.
    if (transcript_) transcript_->append(text);
}

void LinuxConsole::writeln(std::string_view text) {
    {
        auto s = screen_.lock();
        putAll(s, text);
        newLine(s);
    }
    if (transcript_) {
        transcript_->append(text);
        transcript_->push_back('\n');
    }
}

void LinuxConsole::write(std::string_view text, std::uint8_t colour) {
    foreground(colour);
    write(text);
    // Goes back to grey, not to the colour before, so a caller using another colour must set it
    // again.
    foreground(LinuxColour::grey);
}

void LinuxConsole::foreground(std::uint8_t colour) {
    screen_.textcolor(colour);
}

void LinuxConsole::colours(std::uint8_t foreground, std::uint8_t background) {
    auto s = screen_.lock();
    s->_foreground = foreground;
    s->_background = background;
}

void LinuxConsole::okLine(std::string_view verb, std::string_view text) {
    write("[  ");
    write("OK", LinuxColour::lightGreen);
    write("  ] ");
    std::string rest(verb);
    rest += ' ';
    rest += text;
    writeln(rest);
}

void LinuxConsole::inverseBar(std::string_view text) {
    colours(LinuxColour::black, LinuxColour::grey);
    // Eighty characters from column 1 fill an 80-column row and leave the break waiting, so the
    // row below is untouched. Longer text is not cut.
    write(padRight(text, 80));
    colours(LinuxColour::grey, LinuxColour::black);
}

void LinuxConsole::moveTo(int column, int row) {
    // Without this, a move to the very cell that was marked would still count as a waiting break.
    wrapAt_.reset();
    screen_.gotoxy(column, row);
}

// Puts the cursor where a just filled row would leave it, so the next printable character starts
// the row below.
void LinuxConsole::moveToEndOfFullRow(int row) {
    auto s = screen_.lock();
    s->_cursorX = s->columns;
    s->_cursorY = std::clamp(row, 1, 25);
    wrapAt_ = Cell{s->_cursorX, s->_cursorY};
}

// Carries out a waiting break now instead of at the next character, and drops a mark that no
// longer fits the cursor.
void LinuxConsole::settleWrap() {
    auto s = screen_.lock();
    if (wrapWaits(s)) newLine(s);
    wrapAt_.reset();
}

void LinuxConsole::clearToEndOfRow() {
    {
        // A full row has nothing after its last character.
        auto s = screen_.lock();
        // The cursor is still on the last character here, so clearing from it would erase that
        // character.
        if (wrapWaits(s)) return;
    }
    screen_.clreol();
}

void LinuxConsole::clearRow() {
    // The move also drops a waiting break, which would otherwise make clearToEndOfRow() return
    // without clearing.
    moveTo(1, std::clamp(row(), 1, 25));
    clearToEndOfRow();
}

void LinuxConsole::clearScreen() {
    wrapAt_.reset();
    screen_.lock().clearScreen();
}

void LinuxConsole::showCursor(bool on) {
    if (on)
        screen_.cursoron();
    else
        screen_.cursoroff();
}

// Width is counted in bytes, which matches the screen because each byte fills one cell. Longer
// text comes back whole.
std::string padRight(std::string_view text, std::size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string padLeft(std::string_view text, std::size_t width) {
    std::string s;
    if (text.size() < width) s.assign(width - text.size(), ' ');
    s += text;
    return s;
}

std::string screenText(std::string_view utf8) {
    return Cp437::fromScalars(utf8);
}

std::string lowerAscii(std::string_view text) {
    std::string s(text);
    // Changes A to Z only, whatever the locale, and leaves bytes above 127 alone.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

namespace {

std::string trimWith(std::string_view text, std::string_view set) {
    const std::size_t first = text.find_first_not_of(set);
    // Text made up only of characters from the set, or of none at all, gives an empty string.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm local(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// The format must take exactly three ints: hour, minute and second.
std::string printf2(const char* format, const std::tm& tm) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace

std::string trimBlanks(std::string_view text) {
    return trimWith(text, " ");
}
std::string trimBlanksAndTabs(std::string_view text) {
    return trimWith(text, " \t");
}

namespace LinuxTime {

std::string clock(std::time_t t) {
    return printf2("%02d:%02d:%02d", local(t));
}

// Ends the date with a blank and adds the time, as in "Apr 07 09:15:00".
std::string journalStamp(std::time_t t) {
    const std::tm tm = local(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %02d ", kMonths[tm.tm_mon % 12], tm.tm_mday);
    return buf + printf2("%02d:%02d:%02d", tm);
}

std::string longDate(std::time_t t) {
    const std::tm tm = local(t);
    char buf[64];
    // The names come from the tables, so they stay English in any locale. tm_year counts from
    // 1900, so 126 gives 2026: "Tue Apr 07 09:15:00 2026".
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %04d", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return buf;
}

std::string longDateWithZone(std::time_t t) {
    const std::tm tm = local(t);
    char zone[16] = "";
    // The zone's short name comes from the same broken-down time, so it follows summer time for
    // that date.
    std::strftime(zone, sizeof zone, "%Z", &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %s %04d", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, zone,
                  tm.tm_year + 1900);
    return buf;
}

} // namespace LinuxTime
