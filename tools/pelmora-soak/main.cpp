// SPDX-License-Identifier: GPL-2.0-or-later
// pelmora-soak: the machine with the ghost writer at warp 9 for a stretch of virtual time (an
// hour by default), booting every program and guest the ghost visits. Every virtual minute it
// prints the resident memory and the open file descriptors; at the end it stops the machine and
// times the stop. It fails (exit 1) when memory kept growing through the second half of the
// run or the stop took longer than 100 ms.
//
//   pelmora-soak [--minutes N] [--seed S]
//
// Nothing of the user's is touched: the settings and the debug log live in a scratch folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DOSLogic.hpp"
#include "EntryTable.hpp"
#include "Text.hpp"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int openDescriptors() {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: pelmora-soak [--minutes N] [--seed S]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    int minutes = 60;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        if (arg == "--minutes")
            minutes = std::atoi(argv[++i]);
        else if (arg == "--seed")
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            usage();
    }
    if (minutes < 1) usage();

    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-soak-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const std::filesystem::path scratch = pattern;
    ::setenv("PELMORA_DEBUG_LOG_DIR", scratch.c_str(), 1);
    std::filesystem::create_directories(scratch / "Pelmora");
    {
        // Fast and busy: the ghost starts at once and boots every guest often.
        std::ofstream cfg(scratch / "Pelmora" / "pelm.cfg");
        cfg << "Warp=9\nAutorun=ON\nAutoTypeStart=1\nAutoDelay=1\nSound=ON\n"
               "AutoLinux=Often\nAutoWin95=Often\nAutoC64=Often\nAutoAtari=Often\nAutoQL=Often\n";
    }

    VirtualClock clock(771586200);
    ManualMainQueue queue;
    DOSScreen screen;
    DOSKeyboard keyboard(clock);
    DOSMouse mouse(queue);
    int failures = 0;
    {
        DOSLogic logic(screen, keyboard, mouse, MachineServices{&clock, seed, &queue, scratch, entryTable()});
        bool exited = false;
        logic.setOnExit([&exited] { exited = true; });
        logic.startFresh();

        std::vector<long> rss;
        const auto start = std::chrono::steady_clock::now();
        std::printf("minute  resident-KiB  fds  real-s\n");
        for (int minute = 1; minute <= minutes && !exited; ++minute) {
            const auto target = std::chrono::minutes(minute);
            while (clock.now() < target && logic.workerRunning() && !exited) {
                queue.runPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            rss.push_back(residentKiB());
            const double real =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%6d  %12ld  %3d  %s\n", minute, rss.back(), openDescriptors(),
                        Text::fixed(real, 1, 6).c_str());
            std::fflush(stdout);
            if (!logic.workerRunning()) {
                std::printf("the machine's worker ended by itself at minute %d\n", minute);
                ++failures;
                break;
            }
        }

        const auto before = std::chrono::steady_clock::now();
        logic.stop();
        logic.joinWorker();
        queue.runPending();
        const double stopMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        // stop() itself waits 200 ms of the machine's (here virtual) clock, which costs nothing.
        std::printf("stop took %s ms\n", Text::fixed(stopMs, 1).c_str());
        if (stopMs > 100) {
            std::printf("FAIL: the stop took longer than 100 ms\n");
            ++failures;
        }
        if (rss.size() >= 8) {
            // Growth through the second half of the run, beyond what a cache's settling explains.
            const long mid = rss[rss.size() / 2], end = rss.back();
            std::printf("resident memory: %ld KiB at the middle, %ld KiB at the end\n", mid, end);
            if (end > mid + 16 * 1024 && end > mid + mid / 4) {
                std::printf("FAIL: memory kept growing\n");
                ++failures;
            }
        }
    }
    // What the ghost did, from the run's own debug log.
    {
        std::ifstream log(scratch / "Pelmora_debug.log");
        std::map<std::string, int> seen;
        const char* const markers[] = {
            "AutoMode.run() started", "cmdBootC64", "cmdBootQL", "cmdBootUnix", "cmdBootAtari",
            "runWindows95",           "QL",         "GEM",       "Linux",       "Windows 95"};
        for (std::string line; std::getline(log, line);)
            for (const char* m : markers)
                if (line.find(m) != std::string::npos) ++seen[m];
        std::printf("debug log lines naming:");
        for (const char* m : markers)
            std::printf(" %s=%d", m, seen[m]);
        std::printf("\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return failures ? 1 : 0;
}
