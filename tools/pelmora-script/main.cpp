// SPDX-License-Identifier: GPL-2.0-or-later
// pelmora-script: runs the machine without a window for the golden-screen tests.
//
//   pelmora-script [--warp N] [--seed S] [--config-dir DIR] [--frame FILE.png] [--colours] [--ql-text] < keys
//
// Virtual time starts at 0 and moves only while the machine waits with a time-out, never past
// a horizon that starts at 0; {IDLE n} moves the horizon n seconds on. Keys go in one at a
// time, each when the machine blocks (on a key, or on time past the horizon); after {AHEAD}
// the rest goes in at once. When the keys are used up and the machine blocks, or the show
// ends through EXIT, the 25 text rows are printed and the driver exits 0. With --frame, the
// screen at that moment is also written as a PNG: the pixel frame, or else the text as the
// show draws it. With --colours the rows are followed by the cells' colours (see
// tests/golden/README.md). With --ql-text a QL frame's text follows, read off its pixels.
//
// The debug log goes to Pelmora_debug.log in the --config-dir folder (or the scratch folder
// used without one), never into the one the application shares.
//
// The driver and the machine take turns: the machine's worker waits inside the clock's
// blocked handler while this thread feeds the next step, so every run is the same.
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "ChargedClock.hpp"
#include "Cp437.hpp"
#include "DOSFont.hpp"
#include "DOSLogic.hpp"
#include "DebugLog.hpp"
#include "EntryTable.hpp"
#include "FramePng.hpp"
#include "FrameText.hpp"
#include "ResourceBundle.hpp"
#include "ScreenRenderer.hpp"
#include "ScriptInput.hpp"

namespace {

using namespace std::chrono_literals;

// 1994-06-14 09:30:00 UTC: what the machine's calendar shows at virtual time 0.
constexpr std::time_t kWallStart = 771586200;
// A machine that neither blocks nor ends for this long (real time) is given up.
constexpr auto kStuckLimit = 60s;
// What one look at the clock costs a machine that has not waited for long.
constexpr auto kLookCharge = 100us;
// After the screen is printed, the machine gets this long to wind down.
constexpr auto kWindDownLimit = 10s;

struct Options {
    std::optional<int> warp;
    std::uint64_t seed = 0;
    std::optional<std::filesystem::path> configDir;
    std::optional<std::filesystem::path> frame;
    bool colours = false;
    bool qlText = false;
};

constexpr const char* kUsageLine =
    "usage: pelmora-script [--warp N] [--seed S] [--config-dir DIR] [--frame FILE.png] [--colours] "
    "[--ql-text] < keys\n";

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "pelmora-script: %s\n%s", message, kUsageLine);
    std::exit(2);
}

[[noreturn]] void help() {
    const std::string text =
        std::string(kUsageLine) +
        "Runs the machine without a window on the keys read from standard input, then prints the\n"
        "25 text rows of the screen.\n"
        "\n"
        "Options:\n"
        "  --warp N          the warp factor, 1 to 9, from the first time the machine waits\n"
        "  --seed S          the seed of the machine's random source (0 without it)\n"
        "  --config-dir DIR  the folder of pelm.cfg and the debug log (else an empty scratch folder)\n"
        "  --frame FILE.png  also write the screen as a picture\n"
        "  --colours         follow the rows with the cells' colours\n"
        "  --ql-text         follow the rows with the text a QL frame shows, one pixel row a line\n"
        "  --help            print this and exit\n"
        "\n"
        "The input:\n" +
        scriptTokenHelp();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::exit(0);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            help();
        } else if (arg == "--warp") {
            const std::string v = value();
            char* end = nullptr;
            const long w = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || w < 1 || w > 9) usage("--warp takes 1 to 9");
            o.warp = static_cast<int>(w);
        } else if (arg == "--seed") {
            const std::string v = value();
            char* end = nullptr;
            const unsigned long long s = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || v[0] == '-') usage("--seed takes a whole number");
            o.seed = s;
        } else if (arg == "--config-dir") {
            o.configDir = value();
        } else if (arg == "--frame") {
            o.frame = value();
        } else if (arg == "--colours") {
            o.colours = true;
        } else if (arg == "--ql-text") {
            o.qlText = true;
        } else {
            usage(("unknown argument " + arg).c_str());
        }
    }
    return o;
}

// One hex digit per cell: the foreground of every cell that shows a character, or the
// background of every cell that is not black; blank otherwise.
std::string colourRows(const DOSTextSnapshot& snap, bool background) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto& row : snap.cells) {
        std::string line;
        for (int c = 0; c < snap.columns && c < 80; ++c) {
            const DOSCell& cell = row[c];
            const bool shown =
                background ? cell.background != 0 : cell.character != ' ' && cell.character != 0;
            line += shown ? digits[(background ? cell.background : cell.foreground) & 15] : ' ';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

void printScreen(DOSScreen& screen, bool colours, bool qlText) {
    const DOSTextSnapshot snap = screen.snapshot();
    std::string out;
    for (const auto& row : snap.cells) {
        std::string line;
        for (int c = 0; c < snap.columns && c < 80; ++c)
            Cp437::appendUtf8(line, Cp437::toUnicode(row[c].character));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line;
        out += '\n';
    }
    if (colours) {
        out += "--- foreground\n" + colourRows(snap, false);
        const std::string backgrounds = colourRows(snap, true);
        if (backgrounds.find_first_not_of('\n') != std::string::npos) out += "--- background\n" + backgrounds;
    }
    if (qlText) {
        const auto frame = screen.snapshotPixelFrame();
        const std::string text = frame ? qlFrameText(*frame) : std::string();
        if (!text.empty()) out += "--- ql text\n" + text;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

class Driver {
  public:
    Driver(const Options& options, std::filesystem::path supportDir, std::vector<ScriptStep> steps)
        : options_(options), steps_(std::move(steps)) {
        logic_ = std::make_unique<DOSLogic>(
            screen_, keyboard_, mouse_,
            MachineServices{&machineClock_, options.seed, &queue_, std::move(supportDir), entryTable()});
        logic_->setOnExit([this] { exitRequested_ = true; });
    }

    int run() {
        clock_.setHorizon(0ns);
        clock_.setBlockedHandler([this] { onBlocked(); });
        logic_->startFresh();
        std::unique_lock lk(lock_);
        worker_ = logic_->workerThreadId();
        workerKnown_ = true;
        cv_.notify_all();

        bool first = true;
        auto lastProgress = std::chrono::steady_clock::now();
        for (;;) {
            if (!cv_.wait_for(lk, 20ms, [this] { return workerBlocked_; })) {
                if (!logic_->workerRunning()) break;
                if (std::chrono::steady_clock::now() - lastProgress > kStuckLimit) {
                    lk.unlock();
                    std::fprintf(stderr, "pelmora-script: the machine neither blocked nor ended\n");
                    printScreen(screen_, options_.colours, options_.qlText);
                    std::_Exit(3);
                }
                continue;
            }
            // The worker waits for us: everything here happens between two of its steps.
            lk.unlock();
            queue_.runPending();
            lk.lock();
            if (first) {
                if (options_.warp) logic_->runSettings().warpFactor = *options_.warp;
                first = false;
            }
            if (exitRequested_ || next_ >= steps_.size()) break;
            feedNext();
            workerBlocked_ = false;
            cv_.notify_all();
            lastProgress = std::chrono::steady_clock::now();
        }
        lk.unlock();
        queue_.runPending();
        printScreen(screen_, options_.colours, options_.qlText);
        int rc = 0;
        if (options_.frame) {
            const auto frame = screen_.snapshotPixelFrame();
            const bool written = frame ? writeFramePng(*frame, *options_.frame) : writeTextFramePng();
            if (!written) {
                std::fprintf(stderr, "pelmora-script: no frame written to %s\n", options_.frame->c_str());
                rc = 4;
            }
        }
        windDown();
        return rc;
    }

  private:
    // The text screen as the show draws it, cursor shown, through the bundle's font.
    bool writeTextFramePng() {
        const auto& bundle = ResourceBundle::find();
        const DOSFont font(bundle ? std::optional(*bundle / "cp437_8x16.png") : std::nullopt);
        const auto image = ScreenRenderer::renderTextFrame(screen_, font, true);
        return image && writeImagePng(*image, *options_.frame);
    }

    void feedNext() {
        const ScriptStep& step = steps_[next_++];
        switch (step.kind) {
        case ScriptStep::Kind::key:
            keyboard_.inject(step.key);
            break;
        case ScriptStep::Kind::idle:
            moveHorizon(step.seconds);
            break;
        case ScriptStep::Kind::ahead:
            for (; next_ < steps_.size(); ++next_) {
                if (steps_[next_].kind == ScriptStep::Kind::key)
                    keyboard_.inject(steps_[next_].key);
                else if (steps_[next_].kind == ScriptStep::Kind::idle)
                    moveHorizon(steps_[next_].seconds);
            }
            break;
        }
    }

    // With lock_ held.
    void moveHorizon(double seconds) {
        clock_.setHorizon(clock_.horizon() +
                          std::chrono::duration_cast<Clock::Nanos>(std::chrono::duration<double>(seconds)));
        ++horizonMoves_;
    }

    // Runs on whichever thread cannot go on: the worker hands over to the driver; any other
    // machine thread waits for time to move; this thread's own short sleeps just go ahead.
    void onBlocked() {
        const auto self = std::this_thread::get_id();
        if (self == mainThread_) {
            clock_.setHorizon(clock_.horizon() + 1s);
            return;
        }
        std::unique_lock lk(lock_);
        cv_.wait(lk, [this] { return workerKnown_ || finished_; });
        if (finished_) return;
        if (self != worker_) {
            const auto seen = horizonMoves_;
            cv_.wait(lk, [&] { return finished_ || horizonMoves_ != seen; });
            return;
        }
        workerBlocked_ = true;
        machineClock_.rested();
        cv_.notify_all();
        cv_.wait(lk, [this] { return !workerBlocked_ || finished_; });
    }

    void windDown() {
        logic_->requestStop();
        {
            std::lock_guard g(lock_);
            finished_ = true;
        }
        clock_.setBlockedHandler(nullptr);
        clock_.setHorizon(Clock::Nanos::max());
        cv_.notify_all();
        keyboard_.wakeWaiters();
        // The screen is out; a machine stuck in a loop of its own must not keep us alive.
        std::thread([] {
            std::this_thread::sleep_for(kWindDownLimit);
            std::_Exit(0);
        }).detach();
        logic_->stop();
        logic_->joinWorker();
    }

    const Options options_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    VirtualClock clock_{kWallStart};
    ChargedClock machineClock_{clock_, kLookCharge, mainThread_};
    ManualMainQueue queue_;
    DOSScreen screen_;
    DOSKeyboard keyboard_{machineClock_};
    DOSMouse mouse_{queue_};
    std::unique_ptr<DOSLogic> logic_;

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    bool exitRequested_ = false; // main thread only

    std::mutex lock_;
    std::condition_variable cv_;
    bool workerBlocked_ = false;
    bool workerKnown_ = false;
    bool finished_ = false;
    std::thread::id worker_;
    std::uint64_t horizonMoves_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    // The locale the environment names, as the application's toolkit sets it: a run here meets
    // what a desktop's locale does to the machine.
    std::setlocale(LC_ALL, "");
    const Options options = parseOptions(argc, argv);
    const std::string script{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};

    // Without --config-dir the machine runs on the defaults: an empty folder of our own, so
    // nobody's real settings are read or written.
    std::filesystem::path supportDir;
    std::optional<std::filesystem::path> scratch;
    if (options.configDir) {
        supportDir = *options.configDir;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-script-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) usage("cannot make a scratch folder");
        scratch = pattern;
        supportDir = pattern;
    }

    DebugLog::shared().useFolder(supportDir);

    int rc = 0;
    {
        Driver driver(options, supportDir, parseScript(script));
        rc = driver.run();
    }
    if (scratch) {
        std::error_code ec;
        std::filesystem::remove_all(*scratch, ec);
    }
    return rc;
}
