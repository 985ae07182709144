// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A machine on virtual time for the information and start-up tests: keys and checks fire at
// chosen virtual milliseconds, and screens are compared as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Cp437.hpp"
#include "DOSLogic.hpp"
#include "EntryTable.hpp"

namespace boot_test {

inline std::filesystem::path freshDir(const char* tag) {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           (std::string("pelmora-") + tag + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(counter++));
}

struct Machine {
    // The application's entry table unless a test gives rows of its own.
    explicit Machine(std::time_t wallStart = 0, GuestEntries table = entryTable())
        : clock(wallStart), entries(std::move(table)) {}
    ~Machine() { std::filesystem::remove_all(dir); }

    std::filesystem::path dir = freshDir("boot");
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    GuestEntries entries;
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 7, &queue, dir, entries}};

    long long nowMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count(); }

    // Runs `work` at virtual time `ms` (on the thread that is waiting at that moment).
    void at(long long ms, std::function<void()> work) {
        // Kept in time order (same moments in the order added), among those not yet fired.
        const auto at = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
                                         ms, [](long long t, const auto& e) { return t < e.first; });
        events_.emplace(at, ms, std::move(work));
        clock.setBlockedHandler([this] { fire(); });
        arm();
    }
    void keyAt(long long ms, DOSKey key) {
        at(ms, [this, key] { keyboard.inject(key); });
    }
    // A capturing sound card, with recordings of known lengths in place of the bundle's.
    std::shared_ptr<CapturingAudioOutput> attachSound(double calibrateShortSeconds = 0.9,
                                                      double calibrateLongSeconds = 1.0) {
        auto out = std::make_shared<CapturingAudioOutput>();
        logic.sound().setOutput(out);
        logic.sound().setRecording(DOSSound::Recording::calibrateShort, silence(calibrateShortSeconds));
        logic.sound().setRecording(DOSSound::Recording::calibrateLong, silence(calibrateLongSeconds));
        return out;
    }
    // Silent samples, so that only the tones show in what is pulled.
    static std::shared_ptr<const SampleBuffer> silence(double seconds) {
        auto b = std::make_shared<SampleBuffer>();
        b->sampleRate = 48000;
        b->samples.assign(static_cast<std::size_t>(seconds * 48000), 0.0f);
        return b;
    }

    void ghost() {
        logic.newGhostWriter();
        logic.autoMode()->setActive(true);
    }

    // The screen as UTF-8 rows, trailing blanks and trailing empty rows dropped.
    std::string text() { return textOf(screen.snapshot()); }
    static std::string textOf(const DOSTextSnapshot& snap) {
        std::vector<std::string> rows;
        for (const auto& row : snap.cells) {
            std::string r;
            for (int c = 0; c < snap.columns; ++c)
                r += static_cast<char>(row[static_cast<std::size_t>(c)].character);
            while (!r.empty() && r.back() == ' ')
                r.pop_back();
            rows.push_back(Cp437::toUtf8(r));
        }
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        std::string out;
        for (const auto& r : rows)
            out += r + "\n";
        return out;
    }

  private:
    void arm() {
        clock.setHorizon(next_ < events_.size() ? msToNanos(static_cast<double>(events_[next_].first))
                                                : Clock::Nanos::max());
    }
    void fire() {
        while (next_ < events_.size() && clock.now() >= msToNanos(static_cast<double>(events_[next_].first)))
            events_[next_++].second();
        arm();
    }
    std::vector<std::pair<long long, std::function<void()>>> events_;
    std::size_t next_ = 0;
};

// A golden screen written as a raw string that starts on the line after its opening.
inline std::string golden(const char* text) {
    return text[0] == '\n' ? text + 1 : text;
}

// Row `row` (1-based) of a snapshot as UTF-8 without trailing blanks.
inline std::string rowOf(const DOSTextSnapshot& snap, int row) {
    std::string r;
    for (const DOSCell& c : snap.cells[static_cast<std::size_t>(row - 1)])
        r += static_cast<char>(c.character);
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return Cp437::toUtf8(r);
}

} // namespace boot_test
