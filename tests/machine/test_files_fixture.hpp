// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A machine for the drive commands: virtual time, no worker thread; commands are called
// directly and the screen's rows are read back.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Cp437.hpp"
#include "DOSLogic.hpp"
#include "EntryTable.hpp"

struct FilesMachine {
    VirtualClock clock;
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard{clock};
    DOSMouse mouse{queue};
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelmora-files-" + std::to_string(::getpid()));
    DOSLogic logic{screen, keyboard, mouse, MachineServices{&clock, 42, &queue, dir, entryTable()}};

    FilesMachine() { logic.runSettings().autorunEnabled = false; }
    ~FilesMachine() {
        clock.setBlockedHandler(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Row 1..25 as code page 437 bytes, trailing blanks removed.
    std::string row(int r) {
        std::string s;
        for (int c = 1; c <= 80; ++c)
            s += static_cast<char>(screen.getCell(c, r).character);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Rows from..to, inclusive.
    std::vector<std::string> rows(int from, int to) {
        std::vector<std::string> out;
        for (int r = from; r <= to; ++r)
            out.push_back(row(r));
        return out;
    }
    // The row that begins with `prefix`, or 0.
    int findRow(const std::string& prefix) {
        for (int r = 1; r <= 25; ++r)
            if (row(r).rfind(prefix, 0) == 0) return r;
        return 0;
    }
    void type(const std::string& text) {
        for (char c : text)
            keyboard.inject(DOSKey::ch(static_cast<std::uint8_t>(c)));
    }
    // Every time the worker waits for a key with nothing queued, `answer` runs (it may look at
    // the screen) and the key it returns is queued.
    void answerWaits(std::function<DOSKey()> answer) {
        clock.setBlockedHandler([this, answer] { keyboard.inject(answer()); });
    }
};

// Keys typed one at a time, each when the machine waits for one: a line end is Enter.
inline void answerWithKeys(FilesMachine& m, const std::string& keys) {
    auto rest = std::make_shared<std::string>(keys);
    m.answerWaits([rest, &m] {
        if (rest->empty()) {
            ADD_FAILURE() << "the machine waited for more keys than the test typed";
            m.logic.requestStop(); // ends any wait loop
            return DOSKey::escape();
        }
        const char c = rest->front();
        rest->erase(0, 1);
        return c == '\n' ? DOSKey::enter() : DOSKey::ch(static_cast<std::uint8_t>(c));
    });
}

// A DIR listing row: name, size, date and time columns.
inline std::string dirRow(const VornFile& f) {
    return f.dirName() + " " + f.dirSize() + " " + f.date + "  " + f.time;
}
