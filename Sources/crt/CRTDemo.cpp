// SPDX-License-Identifier: GPL-2.0-or-later
#include "CRTDemo.hpp"

#include "ResourceBundle.hpp"
#include "SafeFile.hpp"

#include <array>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace {

constexpr std::uint8_t kPlain = 7;

const std::array<std::string_view, 3>& keyRows() {
    static const std::array<std::string_view, 3> rows{"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    return rows;
}

std::string formatted(const char* pattern, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

const std::vector<CRTDemo::Line>& verLines() {
    static const std::vector<CRTDemo::Line> lines{{"", kPlain}, {"MS-DOS Version 4.00", kPlain}};
    return lines;
}

} // namespace

std::vector<CRTDemo::Line> plainLines(const std::vector<std::string>& texts) {
    std::vector<CRTDemo::Line> out;
    out.reserve(texts.size());
    for (const auto& t : texts)
        out.emplace_back(t, kPlain);
    return out;
}

CRTDemo::CRTDemo(DOSScreen& screen, Hooks hooks, std::uint64_t seed)
    : screen_(screen), hooks_(std::move(hooks)), random_(seed) {}

CRTDemo::~CRTDemo() {
    cancel();
}

void CRTDemo::startDemo() {
    cancel();
    if (reduced())
        screen_.cursoroff();
    else
        screen_.cursoron();
    // A CRTStep starts suspended, so nothing runs until resume(), which then carries the script up
    // to its first sleep before startDemo returns.
    job_.emplace(runDemo());
    job_->handle().resume();
}

// Must be called while the job sleeps or has ended, as destroying a running coroutine is
// undefined. sleeping_ is emptied first because the destructors can call onMoreWaitingChanged, and
// a wake() from there must find nothing to resume.
void CRTDemo::cancel() {
    // Destroying the suspended root frame unwinds every nested step with it.
    sleeping_ = {};
    job_.reset();
}

bool CRTDemo::running() const {
    return job_ && !job_->handle().done();
}

void CRTDemo::wake() {
    if (!sleeping_) return;
    // Emptied before resuming, because the script normally stores its next sleep here before
    // resume() returns; clearing afterwards would lose that handle.
    std::exchange(sleeping_, {}).resume();
}

void CRTDemo::SleepAwaiter::await_suspend(std::coroutine_handle<> h) {
    // The handle is that of the innermost frame, so wake() re-enters the script exactly where it
    // paused; the callers get control back as each step finishes.
    demo->sleeping_ = h;
    if (demo->hooks_.schedule) demo->hooks_.schedule(ms);
}

char CRTDemo::neighbor(char letter) {
    // S gives A, its left neighbour, and Q, first in its row, gives W. Characters outside the rows
    // come back unchanged.
    for (const auto row : keyRows()) {
        const auto i = row.find(letter);
        if (i == std::string_view::npos) continue;
        return i == 0 ? row[1] : row[i - 1];
    }
    return letter;
}

const std::vector<std::string>& CRTDemo::dirListing() {
    static const std::vector<std::string> lines{
        " Volume in drive C is PELMORA",
        " Volume Serial Number is 1991-2026",
        " Directory of C:\\",
        "",
        "COMMAND  COM    37637 06-17-88  12:00p",
        "AUTOEXEC BAT      128 10-21-26   9:41a",
        "CONFIG   SYS       96 10-21-26   9:41a",
        "PELMORA  EXE   166166 10-21-26   9:41a",
        "ZURAZEDE DAT        0 01-01-80  12:00a",
        "DOS          <DIR>    10-21-26   9:41a",
        "        6 File(s)   1457664 bytes free",
    };
    return lines;
}

const std::vector<std::string>& CRTDemo::memListing() {
    // The figures agree with the self-test in post(): its 32768K less the first 1024K is 31744K,
    // or 32505856 bytes.
    static const std::vector<std::string> lines{
        "",
        "    655360 bytes total conventional memory",
        "    654336 bytes available to MS-DOS",
        "    598288 largest executable program size",
        "",
        "  32505856 bytes total contiguous extended memory",
    };
    return lines;
}

const std::vector<CRTDemo::Line>& CRTDemo::zurazedeLines() {
    static const std::vector<Line> lines{
        {"Dialing VORNET-GW.MIL ...", 7},
        {"CONNECT 14400", 15},
        {"ACCESS DENIED.", 12},
        {"NO CARRIER", 12},
    };
    return lines;
}

const std::vector<std::string>& CRTDemo::linuxServices() {
    static const std::vector<std::string> lines{
        "Started Journal Service.",
        "Started Network Manager.",
        "Mounted /home (vorn).",
        "Reached target Simulated Productivity.",
    };
    return lines;
}

// With reduced motion this returns without suspending, so a script made of pauses runs through in
// a single resume. Otherwise it sleeps, then keeps sleeping while the widget is hidden; without a
// showing hook the widget counts as hidden.
CRTStep CRTDemo::pause(double ms) {
    if (reduced()) co_return;
    co_await SleepAwaiter{this, ms};
    // Nobody watching: hold here and look again four times a second.
    while (!(hooks_.showing && hooks_.showing()))
        co_await SleepAwaiter{this, 250};
}

CRTStep CRTDemo::type(std::string text) {
    for (const char c : text) {
        // Only capitals can be mistyped, and only for them is this number drawn, so typing root
        // takes nothing from the seeded sequence but the delays.
        if (!reduced() && c >= 'A' && c <= 'Z' && random_.uniform() < 0.07) {
            screen_.write(std::string(1, neighbor(c)));
            co_await pause(160);
            screen_.backspace();
            co_await pause(130);
        }
        screen_.write(std::string(1, c));
        co_await pause(70 + random_.uniform(0, 90));
    }
}

void CRTDemo::seg(std::string_view text, std::uint8_t attribute) {
    screen_.setTextattr(attribute);
    screen_.write(text);
    screen_.setTextattr(kPlain);
}

void CRTDemo::line(std::string_view text, std::uint8_t attribute) {
    seg(text, attribute);
    screen_.writeln();
}

// Both arguments are held by value because the loop over lines suspends between them. A leading
// empty line, as in verLines, leaves a blank row under the typed command.
CRTStep CRTDemo::command(std::string cmd, std::vector<Line> lines) {
    seg("C:\\>", kPlain);
    co_await pause(600);
    co_await type(cmd);
    co_await pause(300);
    screen_.writeln();
    for (const auto& [text, attribute] : lines) {
        line(text, attribute);
        co_await pause(45);
    }
    screen_.writeln();
    co_await pause(1500);
}

CRTStep CRTDemo::post() {
    screen_.setTextattr(kPlain);
    screen_.clrscr();
    line("  AWARD Modular BIOS v4.50PG, An Energy Star Ally", kPlain);
    line("  Copyright (C) 1984-95, Award Software, Inc.", kPlain);
    line("", kPlain);
    line("  PENTIUM-S CPU at 166MHz", 15);
    line("", kPlain);
    // Seventeen steps from 0 to 32768 rewrite one row in place. Row 6 follows the five lines
    // written after clrscr, so a line added above moves it; %5d keeps the width constant.
    for (int n = 0; n <= 32768; n += 2048) {
        screen_.gotoxy(3, 6);
        screen_.write(formatted("Memory Test :  %5dK", n));
        co_await pause(45);
    }
    seg(" OK", 15);
    screen_.writeln();
    line("", kPlain);
    co_await pause(500);
    line("  Award Plug and Play BIOS Extension v1.0A", kPlain);
    line("  Initializing Plug and Play Cards...", kPlain);
    co_await pause(500);
    line("  PnP Init Completed", 15);
    line("", kPlain);
    co_await pause(700);
    line("Starting MS-DOS...", kPlain);
    co_await pause(900);
    screen_.clrscr();
    line("Pelmora v2.06 loaded. Welcome, traveller.", 14);
    line("", kPlain);
}

CRTStep CRTDemo::format() {
    seg("C:\\>", kPlain);
    co_await pause(600);
    co_await type("FORMAT C:");
    co_await pause(300);
    screen_.writeln();
    line("", kPlain);
    line("WARNING, ALL DATA ON NON-REMOVABLE DISK", 12);
    line("DRIVE C: WILL BE LOST!", 12);
    seg("Proceed with Format (Y/N)?", kPlain);
    co_await pause(900);
    co_await type("Y");
    screen_.writeln();
    line("", kPlain);
    // Earlier output may have scrolled the screen, so the row is read rather than fixed; the 21
    // steps below all return to it.
    const int row = screen_.wherey();
    for (int p = 0; p <= 100; p += 5) {
        screen_.gotoxy(1, row);
        screen_.write(formatted("%3d percent completed.", p));
        screen_.clreol();
        co_await pause(110);
    }
    screen_.writeln();
    line("", kPlain);
    line("Format complete.", kPlain);
    line("Just kidding. Your computer is fine.", 14);
    line("", kPlain);
    co_await pause(1600);
}

CRTStep CRTDemo::linuxBoot() {
    seg("C:\\>", kPlain);
    co_await pause(600);
    co_await type("BOOT LINUX");
    co_await pause(500);
    screen_.clrscr();
    for (const auto& service : linuxServices()) {
        seg("[  ", kPlain);
        seg("OK", 10);
        seg("  ] ", kPlain);
        seg(service, kPlain);
        screen_.writeln();
        co_await pause(260);
    }
    line("", kPlain);
    line("Debian GNU/Linux 12 pelmora tty1", 15);
    line("", kPlain);
    seg("pelmora login: ", kPlain);
    co_await pause(500);
    co_await type("root");
    screen_.writeln();
    seg("root@pelmora:~# ", 10);
    co_await pause(500);
    co_await type("uname -a");
    screen_.writeln();
    line("Linux pelmora 6.1.0-vorn #1 SMP x86_64 GNU/Linux", kPlain);
    seg("root@pelmora:~# ", 10);
    co_await pause(700);
    co_await type("boot dos");
    screen_.writeln();
    co_await pause(900);
}

// Cancelling destroys the job at its pause, so nothing after that pause is ever written.
CRTStep CRTDemo::runDemo() {
    // Apart from cancel(), the reduced-motion return is the one way out, and it is needed: with
    // pauses that do not suspend, the loop would otherwise spin forever on the main thread.
    for (;;) {
        co_await post();
        co_await command("VER", verLines());
        // Read once before DIR. If the setting is switched on during DIR or later, the rest of the
        // round runs without pauses and the next round stops after DIR.
        const bool quick = reduced();
        co_await command("DIR", plainLines(dirListing()));
        if (quick) {
            if (hooks_.renderFrame) hooks_.renderFrame();
            co_return;
        }
        co_await command("MEM", plainLines(memListing()));
        co_await format();
        co_await command("ZURAZEDE", zurazedeLines());
        co_await linuxBoot();
    }
}

// ---- the history pager ----------------------------------------------------------------------

namespace {

bool isBlankOrTab(char32_t c) {
    return c == U' ' || c == U'\t';
}

std::u32string_view trimBlanks(std::u32string_view s) {
    while (!s.empty() && isBlankOrTab(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankOrTab(s.back()))
        s.remove_suffix(1);
    return s;
}

// Wider than isBlankOrTab: history trims line ends with it, so that a trailing no-break space, for
// example, does not turn into a question mark in toCP437.
bool isWhiteSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Strict: one malformed sequence rejects the whole text. For the bytes C3 A4 the lead byte gives
// extra 1 and c 3, and the second byte makes it 3 * 64 + 0x24 = 0xE4.
std::optional<std::u32string> decodeUtf8(std::string_view in) {
    std::u32string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + extra >= in.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(in[i + k]);
            if ((n & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (n & 0x3F);
        }
        // Smallest value allowed for each sequence length: C0 80 would decode to 0, below 0x80,
        // and is refused as overlong. Surrogates and values past 0x10FFFF are refused as well.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out += c;
        i += 1 + extra;
    }
    return out;
}

} // namespace

std::string CRTDemo::toCP437(std::u32string_view line) {
    // Apart from the ellipsis, which becomes three bytes, each character gives one, so widths must
    // be measured on the result, as history does.
    std::string out;
    for (const char32_t c : line) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case U'\u00E4':
            out += '\x84';
            break;
        case U'\u00F6':
            out += '\x94';
            break;
        case U'\u00FC':
            out += '\x81';
            break;
        case U'\u00C4':
            out += '\x8E';
            break;
        case U'\u00D6':
            out += '\x99';
            break;
        case U'\u00DC':
            out += '\x9A';
            break;
        case U'\u00DF':
            out += '\xE1';
            break;
        case U'\u00E9':
            out += '\x82';
            break;
        case U'\u2500':
            out += '\xC4';
            break;
        case U'\u2550':
            out += '\xCD';
            break;
        case U'\u2502':
            out += '\xB3';
            break;
        case U'\u2014':
        case U'\u2013':
            out += '-';
            break;
        case U'\u201E':
        case U'\u201C':
        case U'\u201D':
            out += '"';
            break;
        case U'\u2018':
        case U'\u2019':
            out += '\'';
            break;
        case U'\u2026':
            out += "...";
            break;
        default:
            out += '?';
            break;
        }
    }
    return out;
}

// Accepts either a rule made wholly of box-drawing characters, or text with a capital A to Z and
// no small letter. CHAPTER 2 counts, Chapter 2 does not, and neither does 1991, which has no
// capital.
bool CRTDemo::isHeading(std::u32string_view line) {
    const std::u32string_view t = trimBlanks(line);
    if (t.empty()) return false;
    bool boxOnly = true, capital = false, small = false;
    for (const char32_t c : t) {
        if (c < 0x2500 || c > 0x257F) boxOnly = false;
        if (c >= U'A' && c <= U'Z') capital = true;
        // Only ASCII and the table's letters reach the screen; their lower-case forms count.
        if ((c >= U'a' && c <= U'z') || c == U'\u00E4' || c == U'\u00F6' || c == U'\u00FC' ||
            c == U'\u00E9' || c == 0xDF || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            small = true;
    }
    return boxOnly || (capital && !small);
}

// Fills lines greedily, so a word longer than width stays whole on its own line. At width 10, "one
// two three" gives "one two" and "three", since 7 + 5 + 1 exceeds 10. Blanks at the start are
// dropped, and empty text gives one empty line.
std::vector<std::string> CRTDemo::wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        const std::string_view word =
            text.substr(start, blank == std::string_view::npos ? text.npos : blank - start);
        if (current.empty()) {
            current = word;
        } else if (current.size() + word.size() + 1 > width) {
            lines.push_back(std::move(current));
            current = word;
        } else {
            current += ' ';
            current += word;
        }
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    lines.push_back(std::move(current));
    return lines;
}

// CR, LF, CR LF and the two Unicode separators each end a line: A, CR LF, LF, B, LF gives A, an
// empty line and B.
std::optional<std::vector<std::u32string>> CRTDemo::splitHistory(std::string_view utf8) {
    const auto text = decodeUtf8(utf8);
    if (!text) return std::nullopt;
    std::vector<std::u32string> lines;
    std::u32string current;
    char32_t previous = 0;
    for (const char32_t c : *text) {
        // A CR LF pair ends one line, not two.
        const bool pairEnd = c == U'\n' && previous == U'\r';
        previous = c;
        if (pairEnd) continue;
        if (c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029) {
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(std::move(current));
    while (!lines.empty() && trimBlanks(lines.back()).empty())
        lines.pop_back();
    return lines;
}

const std::vector<std::u32string>& CRTDemo::historyLines() {
    // The result, fallback included, is computed on the first call and kept. Bad UTF-8 gives the
    // fallback too, but a file of blank lines gives an empty list.
    static const std::vector<std::u32string> lines = [] {
        if (const auto file = ResourceBundle::resource("pmhistory", "txt")) {
            if (const auto bytes = SafeFile::readRegular(*file, 1 << 20)) {
                if (auto split = splitHistory(*bytes)) return std::move(*split);
            }
        }
        return std::vector<std::u32string>{U"HISTORY.TXT not found"};
    }();
    return lines;
}

void CRTDemo::startHistory(std::vector<std::u32string> lines) {
    cancel();
    if (reduced())
        screen_.cursoroff();
    else
        screen_.cursoron();
    job_.emplace(runHistory(std::move(lines)));
    job_->handle().resume();
}

CRTStep CRTDemo::runHistory(std::vector<std::u32string> lines) {
    co_await history(std::move(lines));
    // Going on to runDemo would clear the screen, so with reduced motion the job ends here and the
    // history stays in view.
    if (reduced()) {
        if (hooks_.renderFrame) hooks_.renderFrame();
        co_return;
    }
    co_await runDemo();
}

// Sleeps directly instead of through pause, so the prompt waits even with reduced motion or a
// hidden widget.
CRTStep CRTDemo::morePause(double seconds) {
    if (hooks_.renderFrame) hooks_.renderFrame();
    // Cleared before the prompt is announced, so a go-on set earlier cannot skip this wait.
    moreGoOn = false;
    moreWaiting = true;
    if (onMoreWaitingChanged) onMoreWaitingChanged();
    // Cancelling destroys this frame; the guard still lowers the flag.
    struct Lower {
        CRTDemo& demo;
        ~Lower() {
            demo.moreWaiting = false;
            if (demo.onMoreWaitingChanged) demo.onMoreWaitingChanged();
        }
    } lower{*this};
    // Steps of 50 ms let moreGoOn take effect at the next wake-up; 45 seconds make 900 steps. Time
    // is counted in sleeps, not read from a clock.
    for (double waited = 0; !moreGoOn && waited < seconds * 1000; waited += 50)
        co_await SleepAwaiter{this, 50};
}

CRTStep CRTDemo::history(std::vector<std::u32string> lines) {
    screen_.setTextattr(kPlain);
    screen_.clrscr();
    seg("C:\\>", kPlain);
    co_await pause(500);
    co_await type("TYPE HISTORY.TXT | MORE");
    co_await pause(400);
    screen_.writeln();
    // Assumes 25 rows and keeps the last for the prompt: from row 2, 23 lines fill rows 2 to 24.
    int rowsLeft = 25 - screen_.wherey();
    const std::size_t columns = static_cast<std::size_t>(screen_.columns());
    for (const auto& raw : lines) {
        // Tested before toCP437, which changes the characters isHeading looks for.
        const bool heading = isHeading(raw);
        std::u32string_view trimmed = raw;
        while (!trimmed.empty() && isWhiteSpace(trimmed.back()))
            trimmed.remove_suffix(1);
        const std::string text = toCP437(trimmed);
        // Wrapping comes after conversion, when one byte is one column. A line that fits exactly
        // stays whole; at 80 columns, one of 81 is split at width 78.
        const std::vector<std::string> pieces =
            text.size() <= columns ? std::vector<std::string>{text} : wrap(text, columns - 2);
        const std::uint8_t attribute = heading ? 14 : kPlain;
        for (const auto& piece : pieces) {
            if (rowsLeft > 0) {
                line(piece, attribute);
                --rowsLeft;
            } else {
                seg("-- More --", kPlain);
                co_await morePause(45);
                // Overwrites the prompt with the next piece. That line and the 23 after it make 24
                // new lines before the next prompt.
                screen_.gotoxy(1, screen_.wherey());
                screen_.clreol();
                line(piece, attribute);
                rowsLeft = 23;
            }
            co_await pause(80);
        }
    }
    // With a full page the cursor is already on the last row, so the blank line is left out.
    if (rowsLeft > 0) screen_.writeln();
    seg("C:\\>", kPlain);
    // Leaves the finished text on screen for up to 45 seconds, since runDemo starts by clearing
    // it.
    co_await morePause(45);
}
