// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "FakePsionHost.hpp"
#include "ql/psion/PsionState.hpp"

namespace {

// The first key replaces "A1" by "G" and ends the suggestion, so the second is appended and gives
// "G3".
TEST(PsionEdit, ASuggestionGivesWayToTheFirstCharacter) {
    PsState ui;
    ui.mode = PsMode::asking(PsAsk::goto_, "goto> ");
    ui.input = "A1";
    ui.suggestion = true;
    EXPECT_FALSE(psEdit(ui, key('G')));
    EXPECT_FALSE(psEdit(ui, key('3')));
    EXPECT_EQ(ui.input, "G3");
    EXPECT_FALSE(ui.suggestion);
}

// The first backspace also ends the suggestion, which is why "AB" then loses one character at a
// time. The last backspace meets an empty input and must leave it empty.
TEST(PsionEdit, BackspaceClearsASuggestionWhole) {
    PsState ui;
    ui.mode = PsMode::asking(PsAsk::goto_, "goto> ");
    ui.input = "A1";
    ui.suggestion = true;
    psEdit(ui, DOSKey::backspace());
    EXPECT_EQ(ui.input, "");
    ui.input = "AB";
    psEdit(ui, DOSKey::backspace());
    EXPECT_EQ(ui.input, "A");
    psEdit(ui, DOSKey::backspace());
    psEdit(ui, DOSKey::backspace());
    EXPECT_EQ(ui.input, "");
}

// A true result tells the caller that the input is ready to be used as the answer; the other keys
// tested here return false.
TEST(PsionEdit, EnterAnswersAndKeepsTheSuggestedInput) {
    PsState ui;
    ui.mode = PsMode::asking(PsAsk::goto_, "goto> ");
    ui.input = "A1";
    ui.suggestion = true;
    EXPECT_TRUE(psEdit(ui, DOSKey::enter()));
    EXPECT_EQ(ui.input, "A1");
}

// Escape comes last because it resets both the mode and the input that the earlier checks rely on.
TEST(PsionEdit, EscapeClosesTheQuestionAndOtherKeysDoNothing) {
    PsState ui;
    ui.mode = PsMode::asking(PsAsk::load, "file> ");
    ui.input = "x";
    for (DOSKey k : {DOSKey::tab(), DOSKey::ctrlC(), key(DOSExtendedKey::left), key(DOSExtendedKey::f1)}) {
        EXPECT_FALSE(psEdit(ui, k));
        EXPECT_EQ(ui.input, "x");
    }
    psEdit(ui, key('\xE9'));
    EXPECT_EQ(ui.input, "x\xE9"); // a Latin-1 byte
    EXPECT_FALSE(psEdit(ui, DOSKey::escape()));
    EXPECT_EQ(ui.mode, PsMode::idle());
    EXPECT_EQ(ui.input, "");
}

// Message and input are both filled throughout, so each case shows which one its mode picks: idle
// and confirming show the message, the prompts put their own text before the input, and the menus
// use neither.
TEST(PsionInputLine, TextByMode) {
    PsState ui;
    ui.message = "hello";
    ui.input = "12";
    const std::pair<PsMode, const char*> cases[] = {
        {PsMode::idle(), "hello"},
        {PsMode::confirming(PsConfirm::quit), "hello"},
        {PsMode::input("value> "), "value> 12"},
        {PsMode::asking(PsAsk::save, "file> "), "file> 12"},
        {PsMode::menu(), "COMMAND"},
        {PsMode::change(), "COMMAND Change: Format or Text"},
    };
    for (const auto& [mode, text] : cases) {
        ui.mode = mode;
        EXPECT_EQ(psInputText(ui), text);
    }
}

} // namespace
