// SPDX-License-Identifier: GPL-2.0-or-later
#include "LinuxShell.hpp"

#include <algorithm>

#include "LinuxBoot.hpp"
#include "LinuxGhostShell.hpp"

using namespace LinuxColour;

// Prompts, reads a line and runs it until a command returns true or the machine stops. The line
// editor keeps the text, the insert position and the prompt's place on screen, and repaints from
// the prompt after each edit. An empty prompt left idle goes to the ghost; if nobody interrupts
// it, readLine() returns its "boot dos" as if the user had typed it.
void LinuxShell::run() {
    history_.clear();
    historyIndex_ = -1;
    // A key during the login's typing leaves the delay rule cut short; the shell starts afresh.
    ctx_.delayInterrupted() = false;
    while (!ctx_.stopping()) {
        drawPrompt();
        out_.foreground(white);
        const std::string line = readLine();
        out_.colours(grey, black);
        if (ctx_.stopping()) return;
        if (executeLine(line)) return;
    }
}

// True ends the shell. Blank lines stop here and never reach the history; others are stored before
// they run, so a command given the history finds its own line last.
bool LinuxShell::executeLine(std::string_view line) {
    const std::string trimmed = trimBlanksAndTabs(line);
    if (trimmed.empty()) return false;
    addToHistory(trimmed);
    historyIndex_ = -1;
    const std::size_t blank = trimmed.find(' ');
    const std::string word = lowerAscii(std::string_view(trimmed).substr(0, blank));
    const std::string_view args =
        blank == std::string::npos ? std::string_view() : std::string_view(trimmed).substr(blank + 1);
    return executeCommand(word, args, history_);
}

// The word must already be in the table's spelling, since the comparison is exact; both callers
// lower it first. The result is the command's own verdict on ending the shell, and an unknown word
// keeps it running.
bool LinuxShell::executeCommand(std::string_view word, std::string_view args,
                                const std::vector<std::string>& history) {
    const LinuxCall call{word, args, history};
    for (const auto& entry : linuxCommands())
        if (entry.word == word) return entry.run(*this, call);
    out_.writeln("bash: " + std::string(word) + ": command not found");
    return false;
}

// Only a repeat of the newest entry is dropped: ls, ls, pwd, ls is kept as ls, pwd, ls. At the
// limit the oldest entry makes room.
void LinuxShell::addToHistory(const std::string& line) {
    if (!history_.empty() && history_.back() == line) return;
    if (history_.size() >= historyLimit) history_.erase(history_.begin());
    history_.push_back(line);
}

void LinuxShell::drawPrompt() {
    out_.write("root@srv-01", lightGreen);
    out_.write(":");
    out_.write(currentDir_ == "/root" ? std::string("~") : currentDir_, lightBlue);
    out_.write("# ");
}

// Only looks and consumes nothing: the key stays queued and the cut-delay flag stays set until a
// caller clears them.
bool LinuxShell::interrupted() {
    return ctx_.keyboard().keypressed() || ctx_.delayInterrupted() || ctx_.stopping();
}

bool LinuxShell::breakablePause(int ms) {
    ctx_.mydelay(ms);
    return !interrupted();
}

bool LinuxShell::exitShow() {
    if (!ctx_.exitPasswordAccepted()) return false;
    out_.writeln("logout");
    ctx_.mydelay(300);
    ctx_.doExit();
    ctx_.requestStop();
    return true;
}

// Cleared before the sequence so that earlier keys cannot cut it short, and again after it so that
// keys pressed meanwhile do not reach what follows. The restart itself waits until the shell has
// returned and its caller reads the pending flags.
void LinuxShell::shutDown(bool halt, bool linuxAgain) {
    ctx_.delayInterrupted() = false;
    ctx_.keyboard().flush();
    LinuxBoot(ctx_, out_).rebootSequence(halt);
    ctx_.delayInterrupted() = false;
    ctx_.keyboard().flush();
    if (linuxAgain)
        pendingRebootLinux = true;
    else
        pendingReboot = true;
}

// ---- line editor ----

void LinuxShell::placeCursor() {
    const int columns = out_.screen().columns();
    // promptColumn_ counts from 1 and position_ from 0: a prompt ending before column 16 with
    // position 3 gives column 19.
    const long long column = promptColumn_ + static_cast<long long>(position_);
    out_.moveTo(static_cast<int>(std::clamp<long long>(column, 1, columns)), std::clamp(promptRow_, 1, 25));
}

long long LinuxShell::rowsBelowPrompt(std::size_t length) const {
    // The console wraps late: a row filled exactly keeps the cursor on it.
    if (length == 0) return 0;
    const int columns = out_.screen().columns();
    // Counts the row of the last character, not of the one after it. With the prompt at column 16
    // of 80, 65 characters give 79 / 80 = 0 and just fill the row; 66 give 80 / 80 = 1.
    return (promptColumn_ - 2 + static_cast<long long>(length)) / columns;
}

// Expects buffer_ and position_ to be updated already. The prompt's row is corrected before
// leftovers are cleared and the cursor is placed, as both steps count from it.
void LinuxShell::redraw() {
    out_.moveTo(promptColumn_, promptRow_);
    out_.write(buffer_);
    // A line that ran past the bottom row scrolled the screen, and the prompt with it.
    const long long expectedRow = promptRow_ + rowsBelowPrompt(buffer_.size());
    // With the prompt on row 25 and text needing one more row, 26 is expected but the cursor is on
    // 25, so the prompt is now on 24.
    if (expectedRow > out_.row())
        promptRow_ = static_cast<int>(std::max<long long>(1, promptRow_ - (expectedRow - out_.row())));
    out_.clearToEndOfRow();
    // A longer line before left rows of its own below this one.
    if (drawnLength_ > buffer_.size()) {
        const long long lastRow = promptRow_ + rowsBelowPrompt(drawnLength_);
        for (long long r = out_.row() + 1; r <= std::min<long long>(lastRow, 25); ++r) {
            out_.moveTo(1, static_cast<int>(r));
            out_.clearToEndOfRow();
        }
    }
    drawnLength_ = buffer_.size();
    placeCursor();
}

void LinuxShell::moveToEndOfLine() {
    const int columns = out_.screen().columns();
    const long long offset = promptColumn_ - 1 + static_cast<long long>(buffer_.size());
    const int row =
        static_cast<int>(std::clamp<long long>(promptRow_ + rowsBelowPrompt(buffer_.size()), 1, 25));
    // At column 16 of 80, 65 characters make the offset 80; a plain moveTo() would go to column 1
    // of the full row, and a following "^C" would overwrite the text. With 66 the offset is 81,
    // column 2 of the next row.
    if (!buffer_.empty() && offset % columns == 0)
        out_.moveToEndOfFullRow(row);
    else
        out_.moveTo(static_cast<int>(offset % columns) + 1, row);
}

void LinuxShell::startLine() {
    // A prompt that filled its row leaves the line to the next one.
    out_.settleWrap();
    buffer_.clear();
    position_ = 0;
    drawnLength_ = 0;
    // Read after settleWrap(), which may move the cursor; all later drawing of this line starts
    // from here.
    promptColumn_ = out_.column();
    promptRow_ = out_.row();
}

bool LinuxShell::ghostMayTakeOver(const std::string& buffer) {
    return buffer.empty() && ctx_.settings().autorunEnabled;
}

// True when the user took over. The prompt's row is wiped first because the ghost draws its own
// prompt, and the ghost flag goes back to its earlier value whichever way the run ends.
bool LinuxShell::runIdleGhost() {
    out_.moveTo(1, std::clamp(promptRow_, 1, 25));
    out_.clearToEndOfRow();
    const bool wasActive = ctx_.ghostActive();
    ctx_.setGhostActive(true);
    ctx_.delayInterrupted() = false;
    const bool tookOver = runLinuxGhostShell(*this);
    ctx_.setGhostActive(wasActive);
    ctx_.delayInterrupted() = false;
    return tookOver;
}

// An empty result stands for a stop, Ctrl-C or a bare Enter alike; executeLine() ignores it, and
// run() checks for the stop itself.
std::string LinuxShell::readLine() {
    if (ctx_.stopping()) return {};
    startLine();

    for (;;) {
        // Only an empty prompt passes to the ghost; a wait that cannot end in the hand-over
        // takes at least a second, so a zero idle time never spins.
        const int idle = std::max(0, ctx_.settings().autoTypeStart);
        const std::optional<DOSKey> key = ctx_.keyboard().readkey(
            static_cast<double>(ghostMayTakeOver(buffer_) ? idle : std::max(1, idle)));
        if (ctx_.stopping()) return {};

        if (!key) {
            // Tested again after the wait: a timeout with text in the buffer just waits on and
            // keeps the text.
            if (!ghostMayTakeOver(buffer_)) continue;
            if (!runIdleGhost()) return ctx_.stopping() ? std::string() : std::string("boot dos");
            if (ctx_.stopping()) return {};
            // The user took over: the interrupting key goes, a fresh prompt comes.
            out_.clearRow();
            ctx_.keyboard().flush();
            drawPrompt();
            out_.foreground(white);
            startLine();
            historyIndex_ = -1;
            continue;
        }

        const DOSKey k = *key;
        switch (k.kind) {
        case DOSKey::Kind::character:
            buffer_.insert(buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
                           static_cast<char>(k.value));
            ++position_;
            redraw();
            break;
        case DOSKey::Kind::enter:
            // The line ends after its last character, also when it wrapped onto further rows.
            moveToEndOfLine();
            out_.writeln();
            return buffer_;
        case DOSKey::Kind::backspace:
            if (position_ > 0) {
                // Stepping back first makes position_ the index of the character left of the
                // cursor, the one to erase.
                --position_;
                buffer_.erase(position_, 1);
                redraw();
            }
            break;
        case DOSKey::Kind::escape:
            buffer_.clear();
            historyIndex_ = -1;
            position_ = 0;
            redraw();
            break;
        case DOSKey::Kind::ctrlC:
            // With break disabled the key does nothing and the line stays as typed.
            if (ctx_.settings().breakEnabled) {
                moveToEndOfLine();
                out_.write("^C");
                out_.writeln();
                return {};
            }
            break;
        case DOSKey::Kind::tab:
            break;
        case DOSKey::Kind::extended:
            switch (k.extendedKey()) {
            case DOSExtendedKey::delete_:
                if (position_ < buffer_.size()) {
                    buffer_.erase(position_, 1);
                    redraw();
                }
                break;
            case DOSExtendedKey::left:
                if (position_ > 0) --position_;
                placeCursor();
                break;
            case DOSExtendedKey::right:
                if (position_ < buffer_.size()) ++position_;
                placeCursor();
                break;
            case DOSExtendedKey::home:
                position_ = 0;
                placeCursor();
                break;
            case DOSExtendedKey::end:
                position_ = buffer_.size();
                placeCursor();
                break;
            case DOSExtendedKey::up:
                if (!history_.empty()) {
                    // An index of -1 means no browsing, so the first Up takes the newest entry.
                    // With three entries, repeated presses give 2, 1, 0 and then stay at 0.
                    historyIndex_ = historyIndex_ < 0 ? static_cast<int>(history_.size()) - 1
                                                      : std::max(0, historyIndex_ - 1);
                    buffer_ = history_[static_cast<std::size_t>(historyIndex_)];
                    position_ = buffer_.size();
                    redraw();
                }
                break;
            case DOSExtendedKey::down:
                if (!history_.empty()) {
                    // Going down past the newest entry ends browsing with an empty line. When not
                    // browsing, the typed text is kept and only the cursor moves to its end.
                    if (historyIndex_ >= 0) {
                        if (historyIndex_ + 1 < static_cast<int>(history_.size())) {
                            ++historyIndex_;
                            buffer_ = history_[static_cast<std::size_t>(historyIndex_)];
                        } else {
                            historyIndex_ = -1;
                            buffer_.clear();
                        }
                    }
                    position_ = buffer_.size();
                    redraw();
                }
                break;
            default:
                break;
            }
            break;
        }
    }
}
