#include "CRTDemo.hpp"

#include <array>
#include <cstdio>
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
    for (const auto& t : texts) out.emplace_back(t, kPlain);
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
    job_.emplace(runDemo());
    job_->handle().resume();
}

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
    std::exchange(sleeping_, {}).resume();
}

void CRTDemo::SleepAwaiter::await_suspend(std::coroutine_handle<> h) {
    demo->sleeping_ = h;
    if (demo->hooks_.schedule) demo->hooks_.schedule(ms);
}

char CRTDemo::neighbor(char letter) {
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
        {"Dialing NORAD-GW.MIL ...", 7},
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

CRTStep CRTDemo::pause(double ms) {
    if (reduced()) co_return;
    co_await SleepAwaiter{this, ms};
    // Nobody watching: hold here and look again four times a second.
    while (!(hooks_.showing && hooks_.showing())) co_await SleepAwaiter{this, 250};
}

CRTStep CRTDemo::type(std::string text) {
    for (const char c : text) {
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
    line("Just kidding. Your Mac is fine.", 14);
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
    for (;;) {
        co_await post();
        co_await command("VER", verLines());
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
