// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The frame both Psion programs run in: the loading screen, the loop that draws the program,
// reads one key and hands it on, the return to SuperBASIC, and the fixed screen layout
// (control area rows 0-41, work area 42-215, input line 216-225, status area 228-255).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PsionHost.hpp"
#include "PsionState.hpp"
#include "QLCanvas.hpp"
#include "QLCartridgeFiles.hpp"
#include "QLGhost.hpp"

class QLSession;
struct QLCursorOverlay;

// The loading screen of a program.
void psLoading(QLCanvas& canvas, std::string_view name, std::string_view subtitle);
// The control area: the key box and either the program's boxes or the open menu; black
// when not visible.
void psControl(QLCanvas& canvas, const std::vector<PsControlBox>& boxes, const std::optional<PsMenu>& menu,
               bool visible);
// The input line; answers where the blinking cursor block goes.
QLCursorOverlay psInputLine(QLCanvas& canvas, const PsState& ui);
void psStatus(QLCanvas& canvas, std::string_view first, std::string_view second);
// The help panel's drawing.
void psHelpPanel(QLCanvas& canvas, const std::vector<std::string>& lines);

// The session's side of the frame.
// Runs the program until it ends, then restarts SuperBASIC; passes on the session's signals.
void qlRunPsion(QLSession& session, QLPsionApp app);
// Shows the help panel and waits for one key.
void psHelp(QLSession& session, const std::vector<std::string>& lines);
// What the ghost plays when the user left a program idle: leave it, then the demonstration.
QLGhostScript psIdleScript(QLSession& session);
