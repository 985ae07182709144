// SPDX-License-Identifier: GPL-2.0-or-later
#include "PsionFrame.hpp"

#include <algorithm>

#include "AbacusProgram.hpp"
#include "AbacusScreen.hpp"
#include "EaselProgram.hpp"
#include "EaselScreen.hpp"
#include "PsionData.hpp"
#include "QLSession.hpp"

namespace {

using T = PsionTexts;
// Gives both Psion programs one screen layout and one key loop. qlRunPsion shows the loading
// screen, creates the program's state and hands it to psionLoop, which draws, waits for a key and
// passes it to the program until that answers true; then SuperBASIC starts again. SessionPsionHost
// lets the program reach the session's help panel, drive and cartridge. While the loop runs, the
// session holds an eraser that refers to the loop's locals, so it must be withdrawn before they
// go.
constexpr int kTextLimit = 83;

int centred(std::string_view text) {
    // Takes half of six pixels per character off the middle column: eight characters start at 256
    // - 24 = 232.
    return 256 - 3 * static_cast<int>(text.size());
}

} // namespace

void psLoading(QLCanvas& canvas, std::string_view name, std::string_view subtitle) {
    canvas.fill(0);
    canvas.frame(136, 82, 240, 84, 7);
    canvas.frame(138, 83, 236, 82, 7);
    const std::string loading = std::string(T::loading) + std::string(name);
    canvas.text(loading, centred(loading), 92, 7);
    canvas.text(T::version, centred(T::version), 109, 4);
    canvas.text(T::copyright, centred(T::copyright), 126, 4);
    canvas.text(subtitle, centred(subtitle), 143, 2);
}

void psControl(QLCanvas& canvas, const std::vector<PsControlBox>& boxes, const std::optional<PsMenu>& menu,
               bool visible) {
    canvas.fillRect(0, 0, QLCanvas::width, 42, 0);
    if (!visible) return;
    canvas.frame(0, 0, 104, 42, 7);
    for (int k = 0; k < 4; ++k) {
        const std::string_view line = T::keyBox[static_cast<std::size_t>(k)];
        canvas.text(line.substr(0, T::keyBoxSplit), 4, 1 + 10 * k, 2);
        // Column 64 is 4 + 6 * 10, right behind the ten characters of the first part.
        canvas.text(line.substr(T::keyBoxSplit), 64, 1 + 10 * k, 4);
    }
    if (menu) {
        canvas.frame(106, 0, 406, 42, 7);
        canvas.text(menu->title, 112, 1, 2);
        for (std::size_t k = 0; k < menu->items.size(); ++k) {
            const std::string_view item = menu->items[k];
            // Six items to a row, 66 pixels apart: item 7, counted from 0, lands at x 178, y 21.
            const int x = 112 + 66 * static_cast<int>(k % 6);
            const int y = 11 + 10 * static_cast<int>(k / 6);
            canvas.text(item.substr(0, 1), x, y, 2);
            // On an empty item substr(1) would throw.
            if (item.size() > 1) canvas.text(item.substr(1), x + 6, y, 4);
        }
        return;
    }
    // Also keeps the width below from being divided by zero.
    if (boxes.empty()) return;
    const int n = static_cast<int>(boxes.size());
    const int w = 406 / n;
    for (int i = 0; i < n; ++i) {
        const PsControlBox& box = boxes[static_cast<std::size_t>(i)];
        const int x = 106 + i * w;
        // The last box takes what the division left over: with four boxes w is 101, the first
        // three are 99 wide and the last 103.
        const int frameWidth = i == n - 1 ? QLCanvas::width - x : w - 2;
        canvas.frame(x, 0, frameWidth, 42, 7);
        if (box.highlighted) canvas.fillRect(x + 1, 1, frameWidth - 2, 10, 2);
        canvas.text(box.title, x + 5, 1, box.highlighted ? 7 : 2);
        canvas.text(box.second, x + 5, 11, 4);
        canvas.text(box.third, x + 5, 21, 4);
    }
}

QLCursorOverlay psInputLine(QLCanvas& canvas, const PsState& ui) {
    canvas.fillRect(0, 216, QLCanvas::width, 10, 0);
    const std::string line = psInputText(ui);
    // Keeps the end of a long line, where typing goes on: of 90 characters the first 7 drop out.
    // With 83 shown, the cursor stands at x 502 and still fits.
    const std::string_view shown =
        std::string_view(line).substr(line.size() > kTextLimit ? line.size() - kTextLimit : 0);
    canvas.text(shown, 4, 216, 7);
    return QLCursorOverlay{4 + 6 * static_cast<int>(shown.size()), 216, 6, 10, 4};
}

void psStatus(QLCanvas& canvas, std::string_view first, std::string_view second) {
    canvas.fillRect(0, 228, QLCanvas::width, 28, 4);
    canvas.text(first.substr(0, kTextLimit), 6, 231, 0);
    canvas.text(second.substr(0, kTextLimit), 6, 243, 0);
}

void psHelpPanel(QLCanvas& canvas, const std::vector<std::string>& lines) {
    const int n = static_cast<int>(std::min<std::size_t>(lines.size(), 1000));
    const int h = 12 * n + 18;
    const int bottom = std::min(58 + h, QLCanvas::height);
    canvas.fillRect(40, 58, 432, bottom - 58, 0);
    canvas.frame(40, 58, 432, h, 7);
    for (int k = 0; k < n; ++k)
        canvas.text(lines[static_cast<std::size_t>(k)], 52, 66 + 12 * k, k == 0 ? 2 : 4);
}

// ---- The session's side ----

namespace {

// A Psion program's world inside the QL session.
class SessionPsionHost final : public PsionHost {
  public:
    explicit SessionPsionHost(QLSession& session) : session_(session) {}
    void help(const std::vector<std::string>& lines) override { psHelp(session_, lines); }
    void whirr(int ms) override { qlWhirr(session_, ms); }
    QLCartridge& cartridge() override { return session_.cartridge(); }

  private:
    QLSession& session_;
};

// The loop of one program: draw, read one key, hand it on, until the program is done.
template <class State, class Render, class Key>
void psionLoop(QLSession& session, State& state, Render render, Key handle) {
    SessionPsionHost host(session);
    const QLIdleScript idle = [&session] { return psIdleScript(session); };
    // Whether the ghost's keys made the input line what it is, and whether the loop itself
    // waits for the key (a help panel or the drive may wait instead, and the loop redraws after).
    bool ghostWork = false;
    bool reading = false;
    session.setTakeoverEraser([&] {
        if (!ghostWork) return;
        // Cleared first, so a further call does nothing until the ghost has sent another key.
        ghostWork = false;
        psDropUnfinished(state.ui);
        if (reading) render(session, state);
    });
    // Takes the eraser back on return and on an exception alike. Because leave is declared after
    // ghostWork and reading, its destructor runs while they still exist; an eraser left behind
    // would refer to dead locals.
    struct Leave {
        QLSession& s;
        ~Leave() { s.setTakeoverEraser({}); }
    } leave{session};
    for (;;) {
        render(session, state);
        reading = true;
        const DOSKey key = session.readKey(idle);
        reading = false;
        // The ghost is still on after a key of its own.
        ghostWork = session.ghost;
        if (handle(host, state, key)) return;
    }
}

} // namespace

void qlRunPsion(QLSession& session, QLPsionApp app) {
    qlWhirr(session, 900);
    session.cursorOverlay.reset();
    if (app == QLPsionApp::abacus)
        psLoading(session.canvas, T::abacusName, T::abacusSubtitle);
    else
        psLoading(session.canvas, T::easelName, T::easelSubtitle);
    // Marked before the second whirr, so that the loading screen can appear while the drive runs.
    session.dirty = true;
    qlWhirr(session, 2200);
    if (app == QLPsionApp::abacus) {
        // The state lives for this run only, so a program started again begins afresh.
        AbacusState state;
        psionLoop(session, state, renderAbacus, abacusKey);
    } else {
        EaselState state;
        psionLoop(session, state, renderEasel, easelKey);
    }
    session.cursorOverlay.reset();
    session.startSuperBasic();
}

// Leaves the panel on the canvas, since the loop redraws the program once the key is handled. The
// idle script works from here too: its first Escape is the key that closes the panel.
void psHelp(QLSession& session, const std::vector<std::string>& lines) {
    psHelpPanel(session.canvas, lines);
    session.dirty = true;
    session.readKey([&session] { return psIdleScript(session); });
}

QLGhostScript psIdleScript(QLSession& session) {
    QLGhostScript script = psLeaveIdleProgram();
    const QLGhostScript demo = session.ghostDemo();
    script.insert(script.end(), demo.begin(), demo.end());
    return script;
}
