// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading the QL's windows back as text, and a QL around the interpreter on virtual time.
#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "RandomSource.hpp"
#include "ql/QLCanvas.hpp"
#include "ql/QLFont.hpp"
#include "ql/QLSignal.hpp"
#include "ql/QLWindow.hpp"
#include "ql/basic/QLBasic.hpp"

// The character in a window's text cell: the glyph whose set pixels are exactly the cell's ink
// pixels (ink and paper taken from the window), '?' when none matches. Slot 64 reads as the
// pound sign "\xA3", slot 95 as the copyright sign "\xA9".
inline char qlReadCell(const QLWindow& w, int column, int row) {
    const std::uint8_t ink = qlColour(w.ink);
    const int x0 = w.left() + 6 * column, y0 = w.top() + 10 * row;
    std::uint8_t bits[10] = {};
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 6; ++c)
            if (w.canvas.at(x0 + c, y0 + r) == ink) bits[r] |= static_cast<std::uint8_t>(0x80 >> c);
    for (int slot = 0; slot < 96; ++slot) {
        const auto g = qlGlyph(slot);
        if (std::equal(g.begin(), g.end(), bits)) {
            if (slot == 64) return '\xA3';
            if (slot == 95) return '\xA9';
            return static_cast<char>(32 + slot);
        }
    }
    return '?';
}

// Every text row of the window, trailing blanks removed.
inline std::vector<std::string> qlReadWindow(const QLWindow& w) {
    std::vector<std::string> rows;
    for (int r = 0; r < w.rows(); ++r) {
        std::string row;
        for (int c = 0; c < w.columns(); ++c)
            row += qlReadCell(w, c, r);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// The non-empty rows, joined by line feeds.
inline std::string qlWindowText(const QLWindow& w) {
    std::string out;
    for (const std::string& row : qlReadWindow(w))
        if (!row.empty()) out += row + "\n";
    return out;
}

// The interpreter's whole world: the three standard windows, a clock that moves by the sleeps
// and waits asked for and 10 microseconds at every reading (the work of a statement), keys that arrive at
// chosen virtual milliseconds, a ghost flag, and a record of tones, silences, exits and cartridge calls.
class QLTestPort : public QLBasicPort {
  public:
    QLCanvas canvas;
    QLWindow w0{canvas, 0, 206, 512, 50, 0, 4, 0, 0, 0};
    QLWindow w1{canvas, 256, 0, 256, 202, 2, 7, 1, 7, 0};
    QLWindow w2{canvas, 0, 0, 256, 202, 7, 2, 1, 7, 0};

    Clock::Nanos t{};
    double scale = 1;
    bool stop = false;
    long long stopAtMs = -1; // the machine stops once the clock passes this
    bool ghost = false;
    bool playable = true;
    std::vector<std::pair<double, int>> tones;
    int silences = 0, presents = 0, dirties = 0, takeovers = 0, crashes = 0, boots = 0, exits = 0;
    std::vector<std::string> cartCalls;
    std::deque<DOSKey> typeAhead;
    RandomSource rng{11};
    // Keys and the virtual ms from which each is waiting.
    std::deque<std::pair<long long, DOSKey>> keys;

    QLTestPort() {
        for (QLWindow* w : {&w0, &w1, &w2}) {
            w->drawBorder();
            w->cls();
        }
    }

    long long ms() const { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }
    void keyAt(long long atMs, DOSKey key) { keys.emplace_back(atMs, key); }

    QLWindow& window(int channel) override { return channel == 0 ? w0 : channel == 1 ? w1 : w2; }
    void markDirty() override { ++dirties; }
    void present() override { ++presents; }
    bool beepPlayable() override { return playable; }
    void tone(double frequency, int durationMs) override { tones.emplace_back(frequency, durationMs); }
    void silence() override { ++silences; }
    Clock::Nanos now() override { return t += std::chrono::microseconds(10); }
    void sleepMs(double m) override { t += msToNanos(m); }
    double delayScale() override { return scale; }
    std::time_t wallTime() override { return 771586200; }
    RandomSource& random() override { return rng; }
    bool stopping() override { return stop || (stopAtMs >= 0 && ms() >= stopAtMs); }
    bool ghostOn() override { return ghost; }
    bool keyWaiting() override { return !keys.empty() && keys.front().first <= ms(); }
    std::optional<DOSKey> takeKey() override {
        if (!keyWaiting()) return std::nullopt;
        const DOSKey k = keys.front().second;
        keys.pop_front();
        return k;
    }
    void takeover() override {
        ++takeovers;
        const auto k = takeKey();
        ghost = false;
        keys.clear();
        if (k && k->kind == DOSKey::Kind::escape) throw QLSignal::exit(QLExit::escape);
    }
    void pause(int nominalMs) override { t += msToNanos(nominalMs * scale); }
    std::deque<DOSKey>& typeAheadKeys() override { return typeAhead; }
    void crash() override {
        ++crashes;
        throw QLSignal::exit(QLExit::crashed);
    }
    void bootDOS() override {
        ++boots;
        throw QLSignal::exit(QLExit::bootDOS);
    }
    void exitPelmora() override { ++exits; }
    void cartDir(int drive) override { cartCalls.push_back("dir " + std::to_string(drive)); }
    void cartLoad(int drive, const std::string& name, bool run) override {
        cartCalls.push_back((run ? "lrun " : "load ") + std::to_string(drive) + " " + name);
    }
    void cartSave(int drive, const std::string& name) override {
        cartCalls.push_back("save " + std::to_string(drive) + " " + name);
    }
    void cartExec(int drive, const std::string& name) override {
        cartCalls.push_back("exec " + std::to_string(drive) + " " + name);
    }
};

// A port and an interpreter over it, with shorthands for typed lines and window text.
struct QLBasicFixture {
    QLTestPort port;
    QLBasic basic{port};

    // Enters lines as the editor does (numbered ones are stored, others run).
    void type(std::initializer_list<std::string_view> lines) {
        for (std::string_view l : lines)
            basic.enterLine(l);
    }
    std::string out() { return qlWindowText(port.w1); }
    std::string cmd() { return qlWindowText(port.w0); }
    std::string listing() { return qlWindowText(port.w2); }
    // The message a direct command fails with, or "" when it does not fail.
    std::string error(std::string_view line) {
        try {
            basic.runDirect(line);
        } catch (const QLSignal& s) {
            return s.isError() ? s.message : s.isStopProgram() ? "<stop>" : "<exit>";
        }
        return "";
    }
    QLValue eval(std::string_view expression) {
        QLParser p{qlTokenize(expression), 0};
        return basic.evalExpr(p);
    }
};
