// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "DOSLogic.hpp"
#include "DebugLog.hpp"

namespace {

// Plays the start of a PC as timed screen output: BIOS text, memory count, beep, hardware table
// and startup menu. Each start builds one PowerOn, which borrows the logic's screen and keyboard.
// Its phases answer with a Seen, and the DOSLogic functions at the end choose what follows: a stop
// returns at once, a key cuts the sequence short. commonStart has to come first, since it empties
// the keyboard queue that the later waits test. The menu's answer travels back as a bool, and true
// makes cmdBootDOS start the PC again.
constexpr std::uint8_t kHorizontal = 196;
constexpr std::uint8_t kVertical = 179;

// What a wait of the start saw. A stop ends every wait at once and the start returns at once.
enum class Seen { nothing, key, stop };

struct Colours {
    std::uint8_t fg, bg;
};

constexpr const char* kHardwareFirst[3] = {
    " CPU-Type      : Pentium                   Base Memory   :      640 K ",
    " Co-Processor  : Installed                 Ext. Memory   :    31744 K ",
    " CPU Clock     : 166 Mhz                   Cache Memory  :      256 K ",
};

constexpr const char* kHardwareSecond[6] = {
    " Diskette Drive A : 1.44 MB, 3,5in.        Display Type      :  EGA/VGA",
    " Diskette Drive B : None                    Serial Port(s)    :  3F8 2F8",
    " Pri. Master Disk : User Type,  730 MB      Parallel Port(s)  :  3BC    ",
    " Sec. Master Disk : User Type, 2111 MB                                  ",
    " Pri. Slave Disk  : User Type, 1277 MB                                  ",
    " Sec. Slave Disk  : None                                                ",
};

// Cuts or pads the text to 76 cells and adds a bar on each side, which makes 78 and leaves room in
// 80 columns. A text of 70 characters gets 6 blanks.
std::string tableRow(std::string_view text) {
    std::string row(1, static_cast<char>(kVertical));
    row.append(text.substr(0, 76));
    row.append(76 - std::min<std::size_t>(text.size(), 76), ' ');
    row.push_back(static_cast<char>(kVertical));
    return row;
}

// One corner, 76 line cells and one corner make the same 78 cells as a tableRow, so the frame
// closes.
std::string tableBorder(std::uint8_t left, std::uint8_t right) {
    return DOSLogic::cp437(left) + DOSLogic::cp437repeat(kHorizontal, 76) + DOSLogic::cp437(right);
}

// One start of the PC, played on the worker.
class PowerOn {
  public:
    explicit PowerOn(DOSLogic& logic) : logic_(logic), screen_(logic.screen()), keyboard_(logic.keyboard()) {}

    bool stopping() const { return logic_.shouldStop(); }
    // Only looks: the key stays in the queue, so one key pressed early can be seen again by later
    // tests and by whoever reads next.
    bool keyTest() { return keyboard_.keypressed(); }

    // Black screen in 80 columns and 7 on 0, no keys, no interrupted delay: a PC starts in the
    // mode its BIOS sets, whatever MODE chose before. False when the machine is stopping: the
    // stop's flag is looked at after the flush, so the flush can never hide it.
    bool commonStart() {
        if (stopping()) return false;
        {
            // The inner block gives the screen lock back before the keyboard is flushed.
            auto s = screen_.lock();
            s->columns = 80;
            s->_foreground = 7;
            s->_background = 0;
            s.clearScreen();
        }
        keyboard_.flush();
        // Cleared before the second look at the stop. If a stop came in between, its interruption
        // has just been wiped out, so the branch below sets the flag again.
        logic_.delayInterrupted() = false;
        if (stopping()) {
            logic_.delayInterrupted() = true;
            return false;
        }
        return true;
    }

    // Cursor move, colours, text and the clear to the end of the row in one hold of the lock.
    void putAt(int x, int y, std::string_view text, bool clearToEnd = false,
               std::optional<Colours> colours = {}) {
        auto s = screen_.lock();
        // The cursor is 1-based; holding it to the screen also keeps the cell indices of the clear
        // within the row and the 25 lines.
        s->_cursorX = std::clamp(x, 1, s->columns);
        s->_cursorY = std::clamp(y, 1, 25);
        // Colours given here stay set for later writes, which is why the startup menu goes back to
        // 7 on 0 after its highlighted row.
        if (colours) {
            s->_foreground = colours->fg;
            s->_background = colours->bg;
        }
        for (char c : text)
            s.writeChar(static_cast<std::uint8_t>(c));
        if (clearToEnd) clearToEndLocked(s);
    }

    // n steps of 100 ms, each followed by a key test; every step runs.
    Seen fullWait(int n) {
        // A key is remembered but does not shorten the wait, while a stop ends it and overrides
        // the key. fullWait(20) is nominally two seconds.
        Seen seen = Seen::nothing;
        for (int i = 0; i < n; ++i) {
            logic_.mydelay(100);
            if (stopping()) return Seen::stop;
            if (keyTest()) seen = Seen::key;
        }
        return seen;
    }

    // n steps of 100 ms; the first key seen ends the wait.
    Seen breakingWait(int n) {
        for (int i = 0; i < n; ++i) {
            logic_.mydelay(100);
            if (stopping()) return Seen::stop;
            if (keyTest()) return Seen::key;
        }
        return Seen::nothing;
    }

    void biosScreen() {
        // The two bottom rows come first because the lines after gotoxy run on from the top. Those
        // fill rows 1 to 6 and leave row 7 to memoryCount.
        putAt(3, 23, "Press DEL to enter SETUP");
        putAt(3, 24, "11/20/95-TRITON-PI-5XTP4-00");
        screen_.gotoxy(1, 1);
        screen_.writeln("  AWARD Modular BIOS v4.50PG");
        screen_.writeln("  Copyright (C) 1994-95 Award Software Inc.");
        screen_.writeln();
        screen_.writeln("   403A0-0114");
        screen_.writeln();
        screen_.writeln("  Pentium(R) CPU");
    }

    Seen memoryCount() {
        // Counts from 0 to 32768 in steps of 256, which is 129 rounds of 30 ms, or nominally 3.87
        // s. A key or a stop leaves the last number standing without the "OK".
        for (int n = 0; n <= 32768; n += 256) {
            putAt(3, 7, "Memory Test : " + std::to_string(n) + "K", true);
            if (logic_.playable(SoundEffect::dosMemoryTest)) logic_.sound().click();
            logic_.mydelay(30);
            if (stopping()) return Seen::stop;
            if (keyTest()) return Seen::key;
        }
        putAt(3, 7, "Memory Test : 32768K OK", true);
        return Seen::nothing;
    }

    // The beep and its 1.1 s of real time: the warp factor never shortens this one.
    Seen postBeep() {
        // Without the beep there is no wait either, so this phase then takes no time.
        if (!logic_.playable(SoundEffect::dosPostBeep)) return Seen::nothing;
        logic_.dosTone(900, 100);
        for (int i = 0; i < 22; ++i) {
            // sleepMs answering false counts as a stop, the same as the machine's own flag. 22
            // rounds of 50 ms make the 1.1 s.
            if (!logic_.sleepMs(50) || stopping()) return Seen::stop;
            if (keyTest()) return Seen::key;
        }
        return Seen::nothing;
    }

    void driveNoise() {
        if (logic_.playable(SoundEffect::dosFloppyBoot))
            logic_.sound().play(DOSSound::Recording::calibrateLong);
    }

    void stopSounds() {
        if (logic_.runSettings().soundEnabled) logic_.sound().stop();
    }

    Seen hardwareTable() {
        screen_.clrscr();
        Seen seen = Seen::nothing;
        // Writes one row and waits. The answer is false only for a stop, so a key is noted in
        // `seen` while the table is still drawn to its end.
        auto row = [&](const std::string& text) {
            screen_.writeln(text);
            logic_.mydelay(30);
            if (stopping())
                seen = Seen::stop;
            else if (keyTest())
                seen = Seen::key;
            return seen != Seen::stop;
        };
        if (!row(tableBorder(218, 191))) return seen;
        for (const char* text : kHardwareFirst)
            if (!row(tableRow(text))) return seen;
        if (!row(tableBorder(195, 180))) return seen;
        for (const char* text : kHardwareSecond)
            if (!row(tableRow(text))) return seen;
        // The answer is not needed, as this is the last row and `seen` already holds the outcome.
        row(tableBorder(192, 217));
        return seen;
    }

    void writeDosBanner() { logic_.printDOSBanner(); }

    // The false means "do not start the PC again", so bootDOSOnce can pass it straight on as its
    // own result.
    bool goToDos() {
        screen_.clrscr();
        writeDosBanner();
        return false;
    }

    // Sleeps n steps of 100 ms; false when the machine stops meanwhile.
    bool pause(int n) {
        // Unlike fullWait this ignores keys, so the driver messages keep their pace.
        for (int i = 0; i < n; ++i) {
            logic_.mydelay(100);
            if (stopping()) return false;
        }
        return true;
    }

    // Redraws both rows under one lock, so no half-moved highlight shows. The texts are padded to
    // equal length to give the bar the same width on either row.
    void showChoice(int choice) {
        auto s = screen_.lock();
        auto line = [&](int row, std::string_view text, bool highlighted) {
            s->_cursorX = 1;
            s->_cursorY = row;
            s->_foreground = highlighted ? 0 : 7;
            s->_background = highlighted ? 7 : 0;
            for (char c : text)
                s.writeChar(static_cast<std::uint8_t>(c));
        };
        line(5, "  1. Windows 95             ", choice == 1);
        line(6, "  2. DOS                    ", choice == 2);
        // Back to normal colours before the digit after "Choice:", or it would take those of the
        // last row drawn.
        s->_foreground = 7;
        s->_background = 0;
        s->_cursorX = 11;
        s->_cursorY = 8;
        for (char c : std::to_string(choice))
            s.writeChar(static_cast<std::uint8_t>(c));
    }

    bool startupMenu() {
        screen_.clrscr();
        putAt(1, 1, "Microsoft Windows 95 Startup Menu");
        putAt(1, 2, DOSLogic::cp437repeat(kHorizontal, 33));
        putAt(1, 5, "  1. Windows 95", false, Colours{7, 0});
        putAt(1, 6, "  2. DOS                    ", false, Colours{0, 7});
        putAt(1, 8, "  Choice:         Remaining:", false, Colours{7, 0});
        putAt(1, 24, "F5= Safety Mode  Shift+F5=DOS-Prompt    Shift+F8=Single Step Mode [N]");

        // Read once, so the whole menu treats keys in one way even if the ghost's state changes
        // meanwhile.
        const bool ghost = logic_.ghostActive();
        const bool ghostPick = ghost && logic_.runSettings().autoPickWindows;
        // The wish holds for one menu only: it is copied into ghostPick above and cleared here,
        // however this menu ends.
        logic_.runSettings().autoPickWindows = false;
        // DOS is the default and matches the row drawn highlighted above. When the countdown runs
        // out, the choice stands without being confirmed.
        int choice = 2;
        bool confirmed = false;
        bool byKey = false;
        for (int remaining = 5; remaining >= 0 && !confirmed; --remaining) {
            putAt(29, 8, "0" + std::to_string(remaining));
            // 20 ticks of 50 ms make one displayed second, and 5 down to 0 gives six of them. The
            // ghost moves to Windows after 51 ticks (2.55 s) and confirms after 71 (3.55 s), so
            // the change can be seen first.
            for (int tick = 0; tick < 20 && !confirmed; ++tick) {
                logic_.mydelay(50);
                if (stopping()) return false;
                if (ghost) {
                    // A person's key is left queued for whoever reads next.
                    if (keyTest()) {
                        confirmed = byKey = true;
                    } else if (ghostPick && remaining == 3 && tick == 10) {
                        showChoice(1);
                        choice = 1;
                    } else if (ghostPick && remaining == 2 && tick == 10) {
                        confirmed = true;
                    }
                } else if (const auto key = keyboard_.tryReadkey()) {
                    // Here the key is taken from the queue. Digits and arrows only move the
                    // choice; any other key confirms it.
                    if (*key == DOSKey::ch('1') || key->isExtended(DOSExtendedKey::up)) {
                        showChoice(1);
                        choice = 1;
                    } else if (*key == DOSKey::ch('2') || key->isExtended(DOSExtendedKey::down)) {
                        showChoice(2);
                        choice = 2;
                    } else {
                        confirmed = byKey = true;
                    }
                }
            }
        }
        putAt(1, 24, "", true);

        if (choice == 1) {
            // The menu's guest runs; the PC starts again only when the guest asks for it.
            const GuestDescriptor* guest = logic_.startupMenuGuest();
            // True only if the guest exists and ends with restartPC. Without a guest, or with
            // another ending, the start is over.
            return guest && logic_.runEntry(*guest, ghost ? Params{"AUTO"} : Params{}) == GuestEnd::restartPC;
        }

        bool endedEarly = false;
        for (int i = 0; i < 20; ++i) {
            logic_.mydelay(100);
            if (stopping()) return false;
            // A key that confirmed the menu also cuts this wait to one step. byKey is needed
            // because a person's key was already taken from the queue, where keyTest would no
            // longer find it.
            if ((i == 0 && byKey) || keyTest()) {
                endedEarly = true;
                break;
            }
        }
        screen_.clrscr();
        screen_.gotoxy(1, 3);
        for (int i = 0; i < 20; ++i) {
            logic_.mydelay(100);
            if (stopping()) return false;
            // A wait cut short above shortens this one in the same way, to a single step of 100
            // ms.
            if ((i == 0 && endedEarly) || keyTest()) break;
        }
        screen_.writeln("Keyboard driver loaded.");
        if (!pause(10)) return false;
        screen_.writeln("DOSKEY installed.");
        if (!pause(10)) return false;
        writeDosBanner();
        return false;
    }

  private:
    // Taking the lock as a parameter means the caller must hold it. Blanks run from the cursor to
    // the last column in the current colours and the cursor stays put: from column 23 of 80, cells
    // 22 to 79 of the row are cleared.
    static void clearToEndLocked(DOSScreen::Locked& s) {
        const int row = s->_cursorY;
        const DOSCell blank{32, s->_foreground, s->_background};
        for (int c = std::max(s->_cursorX, 1); c <= s->columns; ++c)
            s->cells[row - 1][c - 1] = blank;
    }

    DOSLogic& logic_;
    DOSScreen& screen_;
    DOSKeyboard& keyboard_;
};

} // namespace

// True means a key or a stop cut the test short, without saying which; false means it ran to the
// end. Both hint rows are cleared only in that second case.
bool DOSLogic::runBiosPost() {
    PowerOn on(*this);
    if (!on.commonStart()) return true;
    if (on.fullWait(20) != Seen::nothing) return true;
    on.biosScreen();
    const Seen count = on.memoryCount();
    // Comes before the result is looked at, so the sounds of the count end however the count
    // ended.
    on.stopSounds();
    if (count != Seen::nothing) return true;
    if (on.fullWait(10) != Seen::nothing) return true;
    if (on.postBeep() != Seen::nothing) return true;
    on.driveNoise();
    on.putAt(3, 23, "", true);
    on.putAt(3, 24, "", true);
    return false;
}

void DOSLogic::cmdBootDOS() {
    // A restart is another round of this loop rather than a nested call, so repeated restarts do
    // not pile up on the stack. The stop is tested again because it may arrive after the guest has
    // asked for a restart.
    while (bootDOSOnce() && !shouldStop_) {
    }
}

// True asks for another start and can come only from the startup menu; every key or stop before
// that gives false.
bool DOSLogic::bootDOSOnce() {
    PowerOn on(*this);
    if (!on.commonStart()) return false;

    Seen seen = on.fullWait(20);
    if (seen == Seen::stop) return false;
    if (seen == Seen::key) {
        on.writeDosBanner(); // on the still empty screen
        return false;
    }

    on.biosScreen();
    seen = on.memoryCount();
    if (seen != Seen::nothing) {
        on.stopSounds();
        // A key goes to the DOS banner on a cleared screen, a stop leaves the screen as it is.
        return seen == Seen::key ? on.goToDos() : false;
    }
    // After each phase: a stop returns at once, a key gives plain DOS and stays queued.
    auto next = [&](Seen s, bool& result) {
        if (s == Seen::nothing) return false;
        result = s == Seen::key ? on.goToDos() : false;
        return true;
    };
    bool result = false;
    if (next(on.fullWait(20), result)) return result;
    if (next(on.postBeep(), result)) return result;
    on.driveNoise();
    on.putAt(3, 23, "", true); // the SETUP hint goes, the BIOS id on row 24 stays

    // Row 9 leaves the finished memory count on row 7 standing above the plug and play lines.
    screen_.gotoxy(1, 9);
    screen_.writeln("  Award Plug and Play BIOS Ext. v1.0A");
    screen_.writeln("  Copyright (C) 1995 Award Software Inc.");
    if (next(on.breakingWait(30), result)) return result;
    screen_.writeln("  Initializing Plug and Play Cards....");
    screen_.writeln("  PnP Init Completed");
    if (next(on.breakingWait(20), result)) return result;

    if (next(on.hardwareTable(), result)) return result;
    mydelay(2000);
    // The two seconds before this are one single delay with no tests inside, so both are made up
    // for here, the stop first so that a waiting key cannot hide it.
    if (next(shouldStop_ ? Seen::stop : on.keyTest() ? Seen::key : Seen::nothing, result)) return result;
    screen_.writeln("Pipelined Burst Cache SRAM");
    if (next(on.fullWait(10), result)) return result;
    screen_.writeln("Starting Windows 95...");
    if (next(on.breakingWait(20), result)) return result;

    return on.startupMenu();
}
