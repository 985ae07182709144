// SPDX-License-Identifier: GPL-2.0-or-later
// The cartridge statements over the in-memory cartridge, the drive's noise, and the way into
// the two Psion programs.
#include "QLCartridge.hpp"

#include "QLCartridgeFiles.hpp"
#include "QLSession.hpp"
#include "QLSignal.hpp"
#include "basic/QLTokens.hpp"
#include "psion/AbacusData.hpp"
#include "psion/PsionFrame.hpp"
#include "psion/PsionText.hpp"

// The delete has to stand where QLCartridge is a complete type. Code that includes only
// QLCartridge.hpp sees a forward declaration and could not run its destructor.
void QLCartridgeDeleter::operator()(QLCartridge* cartridge) const noexcept {
    delete cartridge;
}

QLCartridgePtr qlDefaultCartridge() {
    return QLCartridgePtr(new QLCartridge);
}

// The shape is checked before the device, which decides the message: "mdv_a" has no number in
// fourth place and gives "bad name", while "abc1_a" is well formed and gives "not found". "mdv1_"
// passes with an empty name, which qlCartSave then refuses by itself.
QLDevice qlDevice(std::string_view text) {
    std::string u;
    for (unsigned char c : text) {
        if (c == 0xDF)
            u += "SS"; // the sharp s has no capital of its own
        else
            u.push_back(static_cast<char>(psion::upper(c)));
    }
    auto letter = [&u](std::size_t i) { return psion::isLetter(static_cast<unsigned char>(u[i])); };
    if (u.size() <= 4 || !letter(0) || !letter(1) || !letter(2) ||
        !psion::isNumeric(static_cast<unsigned char>(u[3])) || u[4] != '_')
        qlFail(std::string(QLCartMessages::badName));
    if (!psion::startsWith(u, "MDV")) qlFail(std::string(QLCartMessages::notFound));
    QLDevice device;
    // A numeric character that is no plain digit reads as drive 0.
    device.drive = psion::isAsciiDigit(static_cast<unsigned char>(u[3])) ? u[3] - '0' : 0;
    // Five characters, "MDV1_", precede the name. Because it is cut from the capitals, a sharp s
    // comes out as "ss" here.
    device.name = psion::lower(std::string_view(u).substr(5));
    return device;
}

namespace {

// Another drive takes a while to answer that it is not there.
constexpr int kOtherDriveMs = 1200;

[[noreturn]] void fail(std::string_view message) {
    qlFail(std::string(message));
}

// The result refers into the cartridge's file vector, so it holds only until a file is added. An
// absent drive and a missing file fail with the same message.
const QLFile& fileOnDrive(QLSession& session, int drive, const std::string& name) {
    QLCartridge& cart = session.cartridge();
    const auto index = drive == 1 ? cart.findFile(name) : std::nullopt;
    if (!index) fail(QLCartMessages::notFound);
    return cart.files[*index];
}

} // namespace

// The wait comes before the check, so a drive other than 1 answers "not found" only after its
// delay.
void qlCartDir(QLSession& session, int drive) {
    qlWhirr(session, drive == 1 ? 3000 : kOtherDriveMs);
    if (drive != 1) fail(QLCartMessages::notFound);
    QLWindow& w = session.w1;
    const QLCartridge& cart = session.cartridge();
    auto line = [&w](std::string_view text) {
        w.write(text);
        w.newline();
    };
    line(QLCartMessages::mediumName);
    line(std::to_string(cart.free) + std::string(QLCartMessages::sectorsSuffix));
    for (const auto& file : cart.files)
        line(file.name);
    session.dirty = true;
}

// The kind of file decides: a Psion program runs at once, whatever `run` says, and BASIC text
// replaces the program. Other kinds fail with "bad line" before anything is cleared, so the
// program in memory survives a failed LOAD.
void qlCartLoad(QLSession& session, int drive, const std::string& name, bool run) {
    qlWhirr(session, drive == 1 ? 1500 : kOtherDriveMs);
    const QLFile& file = fileOnDrive(session, drive, name);
    if (const auto* program = file.content.as<QLCartContent::Program>()) {
        qlRunPsion(session, program->app);
        return;
    }
    const auto* basic = file.content.as<QLCartContent::Basic>();
    if (!basic) fail(QLCartMessages::badLine);
    QLBasic& interpreter = session.basic();
    // The file may be replaced while the program runs: read it first.
    const auto lines = qlReadProgramLines(basic->lines);
    interpreter.program.clear();
    for (const auto& [number, text] : lines)
        interpreter.program[number] = qlNormalize(text);
    interpreter.vars.clear();
    if (run) interpreter.runProgram(0);
}

// The refusals come before the noise, so a refused SAVE answers at once. An existing name is never
// overwritten. At three sectors a file, the 96 free at boot take 32 new files before "drive full".
void qlCartSave(QLSession& session, int drive, const std::string& name) {
    if (drive != 1) fail(QLCartMessages::notFound);
    if (name.empty()) fail(QLCartMessages::badName);
    QLCartridge& cart = session.cartridge();
    if (cart.findFile(name)) fail(QLCartMessages::alreadyExists);
    if (cart.free < kQLFileSectors) fail(QLCartMessages::driveFull);
    qlWhirr(session, 1500);
    // The file is added and paid for only after the wait. If the wait throws, the cartridge and
    // its free count are unchanged.
    session.cartridge().files.push_back(
        {psion::lower(name), QLCartContent::basic(qlProgramLines(session.basic().program))});
    session.cartridge().free -= kQLFileSectors;
}

// Unlike LOAD, this takes nothing but a program file: a BASIC or document file that exists gives
// "bad parameter", and the interpreter's program is not touched here.
void qlCartExec(QLSession& session, int drive, const std::string& name) {
    qlWhirr(session, drive == 1 ? 800 : kOtherDriveMs);
    const QLFile& file = fileOnDrive(session, drive, name);
    const auto* program = file.content.as<QLCartContent::Program>();
    if (!program) fail(QLCartMessages::badParameter);
    qlRunPsion(session, program->app);
}

namespace {

// The run sound stops on every way out of the wait, a thrown signal included.
class DriveNoise {
  public:
    // The looping run sound is started here and ended by the destructor. When the effect is not
    // playable nothing starts, but the destructor still makes its stop call.
    explicit DriveNoise(QLSession& session) : sound_(session.context().sound()) {
        if (!session.context().playable(SoundEffect::qlMicrodrive)) return;
        sound_.play(DOSSound::Recording::microdriveStart);
        sound_.playLoop(DOSSound::Recording::microdriveRun);
    }
    ~DriveNoise() { sound_.stopRecordings(); }
    DriveNoise(const DriveNoise&) = delete;
    DriveNoise& operator=(const DriveNoise&) = delete;

  private:
    DOSSound& sound_;
};

} // namespace

void qlWhirr(QLSession& session, int nominalMs) {
    // This must be a named local: its lifetime is the length of the sound, from before the wait
    // until the function is left.
    DriveNoise noise(session);
    session.waitNominal(nominalMs, true);
}

QLGhostScript qlAbacusGhost() {
    return abacusGhost();
}
