// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "AudioOutput.hpp"
#include "FakeGuestContext.hpp"
#include "guests/ql/QLTestSupport.hpp"
#include "ql/QLCartridge.hpp"
#include "ql/QLCartridgeFiles.hpp"
#include "ql/QLSession.hpp"
#include "ql/psion/AbacusData.hpp"

namespace {

// A QL at the SuperBASIC prompt on virtual time; lines go to the interpreter as typed.
class CartridgeTest : public ::testing::Test {
  protected:
    // Declared before the session, which is built on it: members go in reverse order, so the
    // session is destroyed while its context still exists.
    FakeGuestContext ctx;
    std::unique_ptr<QLSession> session;

    void SetUp() override {
        ctx.settingsValue.autorunEnabled = false;
        session = std::make_unique<QLSession>(ctx, false);
        session->startSuperBasic();
    }

    // The error message of a direct command, empty when it ran through.
    std::string run(std::string_view line) {
        // The interpreter reports errors, exits and stops alike by throwing a QLSignal, so they
        // are told apart here: an error gives its message, an exit its code in the form "exit 3",
        // anything else "stop".
        try {
            session->basic().runDirect(line);
        } catch (const QLSignal& signal) {
            if (signal.isError()) return signal.message;
            if (signal.isExit()) return "exit " + std::to_string(static_cast<int>(signal.code));
            return "stop";
        }
        return {};
    }
    // The virtual milliseconds a command took, and its message.
    std::pair<long long, std::string> timed(std::string_view line) {
        const long long before = ctx.nowMs();
        std::string message = run(line);
        return {ctx.nowMs() - before, message};
    }
    QLCartridge& cart() { return session->cartridge(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& f : cart().files)
            out.push_back(f.name);
        return out;
    }
};

const std::vector<std::string> kBootNames = {"boot",      "abacus",     "easel",
                                             "demo_bas",  "hello_bas",  "accounts_aba",
                                             "chart_grf", "letter_doc", "address_dbf"};

TEST(CartridgeFiles, TheDemonstrationCartridge) {
    const auto files = defaultCart();
    ASSERT_EQ(files.size(), 9u);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].name, kBootNames[i]);
    EXPECT_EQ(files[0].content.as<QLCartContent::Basic>()->lines.size(), 3u);
    EXPECT_EQ(files[0].content.as<QLCartContent::Basic>()->lines[2],
              "120 PRINT \"EXEC_W mdv1_abacus or mdv1_easel\"");
    EXPECT_EQ(files[1].content, QLCartContent::program(QLPsionApp::abacus));
    EXPECT_EQ(files[2].content, QLCartContent::program(QLPsionApp::easel));
    const auto& demo = files[3].content.as<QLCartContent::Basic>()->lines;
    ASSERT_EQ(demo.size(), 13u);
    EXPECT_EQ(demo[0], "100 REMark Pelmora colour demo");
    EXPECT_EQ(demo[12], "220 INK 7 : AT 18,1 : PRINT \"QL rules!\"");
    EXPECT_EQ(files[4].content.as<QLCartContent::Basic>()->lines.size(), 4u);
    EXPECT_EQ(files[5].content.as<QLCartContent::Abacus>()->cells, qlAccountsSheet());
    EXPECT_EQ(files[6].content.as<QLCartContent::Easel>()->doc, qlProductionChart());
    EXPECT_EQ(files[7].content, QLCartContent::other());
    EXPECT_EQ(files[8].content, QLCartContent::other());
    EXPECT_EQ(QLCartridge().free, 96);
}

// A device name is read as mdv, a drive number, an underscore and the file name, which is
// lowercased. An empty file name is accepted here, because DIR mdv1_ is valid; SAVE refuses it
// later. Names shaped like another device, such as flp1_boot, give "not found" and misshapen ones
// "bad name".
TEST(CartridgeFiles, DeviceNames) {
    struct Case {
        const char* text;
        int drive;
        const char* name;
        const char* error;
    } cases[] = {
        {"mdv1_demo_bas", 1, "demo_bas", nullptr},
        {"MDV1_DEMO_BAS", 1, "demo_bas", nullptr},
        {"mdv2_x", 2, "x", nullptr},
        {"mdv1_", 1, "", nullptr},
        {"mdv\xBD_x", 0, "x", nullptr}, // a numeric sign that is no digit reads as drive 0
        {"mdv1", 0, "", "bad name"},
        {"md1_x", 0, "", "bad name"},
        {"mdvx_a", 0, "", "bad name"},
        {"mdv1-a", 0, "", "bad name"},
        {"flp1_boot", 0, "", "not found"},
        {"ram1_x", 0, "", "not found"},
        {"", 0, "", "bad name"},
    };
    for (const auto& c : cases) {
        try {
            const QLDevice d = qlDevice(c.text);
            EXPECT_EQ(c.error, nullptr) << c.text;
            EXPECT_EQ(d.drive, c.drive) << c.text;
            EXPECT_EQ(d.name, c.name) << c.text;
        } catch (const QLSignal& s) {
            // Must end the test on a null error: comparing a std::string with a null pointer in
            // the next check is undefined.
            ASSERT_NE(c.error, nullptr) << c.text << ": " << s.message;
            EXPECT_EQ(s.message, c.error) << c.text;
        }
    }
}

// Writing gives the lines in number order whatever order they were entered in, because the map
// sorts them: 10 comes before 20.
TEST(CartridgeFiles, ProgramLinesBothWays) {
    const std::map<long long, std::string> program = {{20, "PRINT x"}, {10, "x = 1"}};
    EXPECT_EQ(qlProgramLines(program), (std::vector<std::string>{"10 x = 1", "20 PRINT x"}));
    const auto read = qlReadProgramLines({"10 x = 1", "REM no number", "  20 y", "30\tPRINT  \t", "40"});
    const std::vector<std::pair<long long, std::string>> expected = {{10, "x = 1"}, {30, "PRINT"}, {40, ""}};
    EXPECT_EQ(read, expected);
}

TEST_F(CartridgeTest, DirListsTheCartridgeInTheOutputWindow) {
    for (const char* line : {"DIR", "dir mdv1_", "DIR mdv1_whatever"}) {
        // Clears the listing of the previous round, which would otherwise stand above the new one.
        session->w1.cls();
        const auto [ms, message] = timed(line);
        EXPECT_EQ(message, "") << line;
        // 3000 ms is exactly 200 poll steps of 15 ms, so the time can be compared for equality.
        EXPECT_EQ(ms, 3000) << line;
        std::string expected = "PELMORA\n96/221 sectors\n";
        for (const auto& name : kBootNames)
            expected += name + "\n";
        EXPECT_EQ(qlWindowText(session->w1), expected) << line;
    }
}

// The time tells how far a command got before it failed. Names refused at once cost 0 ms, a drive
// other than 1 costs 1200 ms, and when the file turns out missing or of the wrong kind LOAD has
// already spent 1500 ms and EXEC 800 ms. SAVE is refused without running the drive, even for mdv2.
TEST_F(CartridgeTest, OtherDrivesAndDevices) {
    const struct {
        const char* line;
        long long ms;
        const char* message;
    } cases[] = {
        {"DIR mdv2_", 1200, "not found"},
        {"DIR flp1_", 0, "not found"},
        {"LOAD mdv2_demo_bas", 1200, "not found"},
        {"EXEC mdv3_abacus", 1200, "not found"},
        {"SAVE mdv2_x", 0, "not found"},
        {"LOAD mdv1_nothing", 1500, "not found"},
        {"EXEC mdv1_nothing", 800, "not found"},
        {"LOAD mdv1_letter_doc", 1500, "bad line"},
        {"LOAD mdv1_accounts_aba", 1500, "bad line"},
        {"LOAD mdv1_chart_grf", 1500, "bad line"},
        {"EXEC mdv1_hello_bas", 800, "bad parameter"},
        {"EXEC_W mdv1_accounts_aba", 800, "bad parameter"},
        {"SAVE mdv1_", 0, "bad name"},
        {"SAVE mdv1", 0, "bad name"},
        {"SAVE", 0, "bad name"},
        {"LOAD", 0, "bad name"},
        {"LOAD 5", 0, "bad name"},
        {"SAVE mdv1_boot", 0, "already exists"},
    };
    for (const auto& c : cases) {
        const auto [ms, message] = timed(c.line);
        EXPECT_EQ(message, c.message) << c.line;
        // A wait ends at the first 15 ms poll step at or after its time.
        EXPECT_GE(ms, c.ms) << c.line;
        // 800 ms is not a multiple of 15: the wait ends after 54 steps, at 810 ms, still inside
        // the bound.
        EXPECT_LT(ms, c.ms + 15) << c.line;
    }
    EXPECT_EQ(names(), kBootNames);
}

TEST_F(CartridgeTest, LoadReplacesTheProgramAndClearsTheVariables) {
    ASSERT_EQ(run("x = 5"), "");
    session->basic().program[5] = "PRINT 1";
    const auto [ms, message] = timed("LOAD mdv1_DEMO_BAS");
    EXPECT_EQ(message, "");
    EXPECT_EQ(ms, 1500);
    const auto& program = session->basic().program;
    ASSERT_EQ(program.size(), 13u);
    EXPECT_EQ(program.begin()->first, 100);
    EXPECT_EQ(program.at(220), "INK 7 : AT 18,1 : PRINT \"QL rules!\"");
    EXPECT_EQ(program.count(5), 0u);
    EXPECT_TRUE(session->basic().vars.empty());
    // MERGE loads like LOAD: the program is replaced, nothing runs.
    session->w1.cls();
    EXPECT_EQ(run("MERGE mdv1_hello_bas"), "");
    EXPECT_EQ(session->basic().program.size(), 4u);
    EXPECT_EQ(qlWindowText(session->w1), "");
}

TEST_F(CartridgeTest, LrunRunsTheLoadedProgram) {
    ASSERT_EQ(run("y = 2"), "");
    session->w1.cls();
    EXPECT_EQ(run("LRUN mdv1_hello_bas"), "");
    std::string expected;
    for (int i = 1; i <= 10; ++i)
        expected += "Hello from Pelmora! " + std::to_string(i) + "\n";
    EXPECT_EQ(qlWindowText(session->w1), expected);
    // Both spellings are looked up, so the check holds whichever case the interpreter stores names
    // in.
    EXPECT_EQ(session->basic().vars.count("Y"), 0u);
    EXPECT_EQ(session->basic().vars.count("y"), 0u);
}

TEST_F(CartridgeTest, SaveAppendsAndNeverOverwrites) {
    session->basic().program = {{20, "PRINT x"}, {10, "x = 1"}};
    const auto [ms, message] = timed("SAVE mdv1_Test");
    EXPECT_EQ(message, "");
    EXPECT_EQ(ms, 1500);
    EXPECT_EQ(cart().files.back(), (QLFile{"test", QLCartContent::basic({"10 x = 1", "20 PRINT x"})}));
    // 96 - 3: a small file takes three sectors.
    EXPECT_EQ(cart().free, 93);
    EXPECT_EQ(timed("SAVE mdv1_test").second, "already exists");
    session->w1.cls();
    run("DIR");
    const auto rows = qlReadWindow(session->w1);
    EXPECT_EQ(rows[1], "93/221 sectors");
    // Two heading rows and the nine original names fill rows 0 to 10, so the new file is in row
    // 11.
    EXPECT_EQ(rows[11], "test");
    // What was saved loads again.
    session->basic().program.clear();
    EXPECT_EQ(run("LOAD mdv1_test"), "");
    EXPECT_EQ(session->basic().program.at(20), "PRINT x");
}

TEST_F(CartridgeTest, ThirtyTwoSavesFillTheCartridge) {
    session->basic().program.clear();
    // Each save takes three sectors even with no program lines, so 32 saves use up exactly 96. The
    // names must differ, or the second save would fail with "already exists".
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(run("SAVE mdv1_f" + std::to_string(i)), "") << i;
    EXPECT_EQ(cart().free, 0);
    EXPECT_TRUE(cart().files.back().content.as<QLCartContent::Basic>()->lines.empty());
    const auto [ms, message] = timed("SAVE mdv1_one_more");
    EXPECT_EQ(message, "drive full");
    // A full cartridge is noticed before the drive starts, so no time passes.
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(cart().files.size(), 9u + 32u);
}

// Recordings that are easy to tell apart in the mix.
std::shared_ptr<const SampleBuffer> level(float value, std::size_t samples) {
    auto b = std::make_shared<SampleBuffer>();
    b->samples.assign(samples, value);
    // The output's own rate turns the length into a playing time: 4410 samples are 0.1 s at 44100
    // per second.
    b->sampleRate = AudioOutput::kSampleRate;
    return b;
}

class DriveSoundTest : public CartridgeTest {
  protected:
    std::shared_ptr<CapturingAudioOutput> out = std::make_shared<CapturingAudioOutput>();
    void SetUp() override {
        CartridgeTest::SetUp();
        ctx.sound().setRecording(DOSSound::Recording::microdriveStart, level(0.25f, 4410));
        ctx.sound().setRecording(DOSSound::Recording::microdriveRun, level(0.5f, 441));
        ctx.sound().setOutput(out);
        ctx.sound().setShowRunning(true);
    }
    void TearDown() override { ctx.sound().setShowRunning(false); }
    // What the drive sounds like 700 ms into the command, and after it.
    std::pair<std::vector<float>, std::vector<float>> listen(std::string_view line) {
        std::vector<float> during;
        // The callback fires on virtual time while run below is still executing, so the local
        // buffer it fills is alive. It pulls a fifth of a second, 8820 samples.
        ctx.at(ctx.nowMs() + 700, [&] { during = out->pull(44100 / 5); });
        EXPECT_EQ(run(line), "");
        return {during, out->pull(4410)};
    }
};

bool silent(const std::vector<float>& pcm) {
    return std::all_of(pcm.begin(), pcm.end(), [](float s) { return s == 0.0f; });
}

TEST_F(DriveSoundTest, TheDriveStartsThenRunsInALoopAndStopsWithTheCommand) {
    const auto [during, after] = listen("DIR");
    // The start sound once, then the run sound over and over.
    ASSERT_EQ(during.size(), 8820u);
    // The player mixes at its own gain: the run sound is twice the start sound.
    const float start = during[100];
    EXPECT_GT(start, 0.05f);
    // The start sound fills samples 0 to 4409, so 4300 is still in it and 4500 already in the run
    // sound.
    EXPECT_FLOAT_EQ(during[4300], start);
    EXPECT_FLOAT_EQ(during[4500], 2 * start);
    // The run sound is 441 samples long, and sample 8800 is 4390 past the end of the start sound,
    // in the tenth pass, so this proves the loop.
    EXPECT_FLOAT_EQ(during[8800], 2 * start);
    EXPECT_TRUE(silent(after));
    EXPECT_EQ(ctx.sound().seekEnds(), DOSSound::kDistantPast);
}

TEST_F(DriveSoundTest, SilentWithSoundOffOrTheEffectOffButJustAsSlow) {
    for (int variant = 0; variant < 2; ++variant) {
        // Round 0 turns all sound off and leaves the effect on; round 1 does the reverse.
        ctx.settingsValue.soundEnabled = variant != 0;
        ctx.settingsValue.soundEffects[SoundEffect::qlMicrodrive] = variant == 0;
        const long long before = ctx.nowMs();
        const auto [during, after] = listen("DIR");
        EXPECT_EQ(ctx.nowMs() - before, 3000);
        EXPECT_TRUE(silent(during)) << variant;
        EXPECT_TRUE(silent(after)) << variant;
    }
}

TEST_F(DriveSoundTest, AStopDuringTheNoiseEndsTheQLAndSilencesTheDrive) {
    ctx.stopAt(ctx.nowMs() + 500);
    EXPECT_EQ(run("DIR"), "exit 3");
    // The clock is read as an absolute time, so the start-up must have taken less than 100 ms as
    // well.
    EXPECT_LT(ctx.nowMs(), 600);
    EXPECT_TRUE(silent(out->pull(4410)));
}

TEST_F(CartridgeTest, ExecStartsAProgramAndSuperBasicComesBack) {
    session->basic().program[10] = "PRINT 1";
    // Keys are queued before the command, because EXEC_W returns only when the program ends. F3
    // opens the command menu, q picks Quit and Enter confirms; at 5000 ms the 3900 ms of finding
    // and loading are over.
    ctx.keyAt(ctx.nowMs() + 5000, DOSKey::ext(DOSExtendedKey::f3));
    ctx.keyAt(ctx.nowMs() + 5100, DOSKey::ch('q'));
    ctx.keyAt(ctx.nowMs() + 5200, DOSKey::enter());
    const auto [ms, message] = timed("EXEC_W mdv1_abacus");
    EXPECT_EQ(message, "");
    // 800 ms to find it, 900 + 2200 ms to load it, then until Enter confirmed Quit.
    EXPECT_GE(ms, 5200);
    EXPECT_LT(ms, 5300);
    EXPECT_EQ(session->basic().program.at(10), "PRINT 1");
    EXPECT_FALSE(session->cursorOverlay.has_value());
    // The SuperBASIC screen again: #1 white on red, #2 red on white.
    EXPECT_EQ(session->canvas.at(300, 100), 2);
    EXPECT_EQ(session->canvas.at(100, 100), 7);
    EXPECT_EQ(session->canvas.at(200, 230), 0);
}

TEST_F(CartridgeTest, LoadOfAProgramFileStartsItToo) {
    // LRUN starts a program file instead of refusing it as a bad line, and it comes back only
    // after Quit is confirmed, so here too the keys are queued first.
    ctx.keyAt(ctx.nowMs() + 6000, DOSKey::ext(DOSExtendedKey::f3));
    ctx.keyAt(ctx.nowMs() + 6100, DOSKey::ch('Q'));
    ctx.keyAt(ctx.nowMs() + 6200, DOSKey::enter());
    EXPECT_EQ(run("LRUN mdv1_easel"), "");
    EXPECT_GE(ctx.nowMs(), 6200);
}

} // namespace
