// SPDX-License-Identifier: GPL-2.0-or-later
// What the server prints while it starts and stops: the kernel's messages, the service
// manager's start-up and shutdown lines, and the login banner. Data only.
#include "LinuxBoot.hpp"

#include "LinuxFilesystem.hpp"

namespace LinuxBootLog {

// Keeps the fixed texts that LinuxBoot plays back, one table for each stage. Every table is a
// static inside its function, built on the first call and handed out by const reference, so later
// calls return the same object without a copy. LinuxBoot walks each table from front to back, so
// the order here is the order on the screen. The kernel and start tables are also tied to line
// numbers in bootSequence(), which gives certain positions a longer pause.
const std::vector<std::string>& kernelLines() {
    static const std::vector<std::string> lines = {
        "Loading Linux 6.1.0-13-amd64 ...",
        "Loading initial ramdisk ...",
        std::string("[    0.000000] Linux version 6.1.0-13-amd64 (") + LinuxNet::kernelTeam + ")",
        "[    0.000000]   (gcc-12 (Debian 12.2.0-14) 12.2.0) #1 SMP Debian 6.1.55-1",
        "[    0.000000] Command line: BOOT_IMAGE=/boot/vmlinuz-6.1.0-13-amd64 ro quiet",
        "[    0.000000] x86/fpu: Supporting XSAVE feature 0x001: 'x87 registers'",
        "[    0.000000] BIOS-provided physical RAM map:",
        "[    0.000000] BIOS-e820: [mem 0x00000000-0x0009fbff] usable",
        "[    0.000000] BIOS-e820: [mem 0x00100000-0xbffdffff] usable",
        "[    0.000000] NX (Execute Disable) protection: active",
        "[    0.000000] DMI: KVM/1.16.0, BIOS rel-1.16.0 04/01/2014",
        "[    0.000000] Hypervisor detected: KVM",
        "[    0.012000] CPU0: Intel Xeon (Skylake, IBRS) family: 0x6, model: 0x55",
        "[    0.038000] smpboot: Total of 4 processors activated (38400.00 BogoMIPS)",
        "[    0.082000] devtmpfs: initialized",
        "[    0.142000] ACPI: Added _OSI(Module Device)",
        "[    0.218000] PCI: Using configuration type 1 for base access",
        "[    0.341000] virtio_blk virtio2: [vda] 167772160 512-byte blocks (80.0 GiB)",
        "[    0.398000] EXT4-fs (vda1): mounted filesystem with ordered data mode.",
    };
    return lines;
}

// Verb and text are kept apart because okLine() puts the green tag in front and joins the two with
// one space, as in "Mounted" and "Huge Pages File System.".
const std::vector<ServiceLine>& startLines() {
    // The Journal Service has to stay 17th and the Basic System target 29th for the long pauses to
    // fall on them. Lines added after the 29th leave both in place.
    static const std::vector<ServiceLine> lines = {
        {"Created slice", "Slice /system/getty.slice."},
        {"Created slice", "User and Session Slice."},
        {"Started", "Dispatch Password Requests to Console Directory Watch."},
        {"Started", "Forward Password Requests to Wall Directory Watch."},
        {"Reached target", "Local Encrypted Volumes."},
        {"Reached target", "Path Units."},
        {"Reached target", "Slice Units."},
        {"Reached target", "Swaps."},
        {"Listening on", "Process Core Dump Socket."},
        {"Listening on", "Journal Audit Socket."},
        {"Listening on", "Journal Socket (/dev/log)."},
        {"Listening on", "Journal Socket."},
        {"Listening on", "udev Control Socket."},
        {"Listening on", "udev Kernel Socket."},
        {"Mounted", "Huge Pages File System."},
        {"Mounted", "POSIX Message Queue File System."},
        {"Started", "Journal Service."},
        {"Finished", "Apply Kernel Variables."},
        {"Finished", "Create System Users."},
        {"Finished", "Create Static Device Nodes in /dev."},
        {"Reached target", "Local File Systems (Pre)."},
        {"Reached target", "Local File Systems."},
        {"Started", "Daily apt download activities."},
        {"Started", "Daily apt upgrade and clean activities."},
        {"Started", "Daily Cleanup of Temporary Directories."},
        {"Reached target", "Timer Units."},
        {"Listening on", "D-Bus System Message Bus Socket."},
        {"Reached target", "Sockets."},
        {"Reached target", "Basic System."},
        {"Started", "D-Bus System Message Bus."},
        {"Started", "Network Time Synchronization."},
        {"Reached target", "System Time Set."},
        {"Reached target", "System Time Synchronized."},
        {"Started", "OpenBSD Secure Shell server."},
        {"Started", "Cron daemon."},
        {"Started", "User Login Management."},
        {"Started", "nginx - high performance web server."},
        {"Started", "Postfix Mail Transport Agent."},
        {"Started", "Regular background program processing daemon."},
        {"Reached target", "Multi-User System."},
        {"Finished", "Update UTMP about System Runlevel Changes."},
    };
    return lines;
}

// No pause depends on a position here: rebootSequence() gives each line the same 60 to 160 ms, so
// the 14 lines take between 0.84 and 2.24 seconds. A line can be added without touching the
// timing, but it will appear before the halt or reboot target.
const std::vector<ServiceLine>& stopLines() {
    // The last line names the halt or the reboot target (shutdownTarget).
    static const std::vector<ServiceLine> lines = {
        {"Stopped", "Cron daemon."},
        {"Stopped", "OpenBSD Secure Shell server."},
        {"Stopped", "User Login Management."},
        {"Stopped", "nginx - high performance web server."},
        {"Stopped", "Postfix Mail Transport Agent."},
        {"Stopped", "Network Time Synchronization."},
        {"Stopped", "D-Bus System Message Bus."},
        {"Stopped", "Daily Cleanup of Temporary Directories."},
        {"Stopped", "Daily apt download activities."},
        {"Stopped target", "Multi-User System."},
        {"Stopped target", "Basic System."},
        {"Stopped", "Journal Service."},
        {"Reached target", "Shutdown."},
        {"Reached target", "Final Step."},
    };
    return lines;
}

// login() prints this only after the last star, and adds the "Last login" line itself because that
// one needs the clock.
const std::vector<std::string>& banner() {
    // The first line names the same host and kernel as uname -a, so the two change together.
    static const std::vector<std::string> lines = {
        "Linux srv-01 6.1.0-13-amd64 #1 SMP Debian 6.1.55-1 x86_64",
        "",
        "The programs included with the Debian GNU/Linux system are free software;",
        "the exact distribution terms for each program are described in the",
        "individual files in /usr/share/doc/*/copyright.",
        "",
        "Debian GNU/Linux comes with ABSOLUTELY NO WARRANTY, to the extent",
        "permitted by applicable law.",
    };
    return lines;
}

// Each text carries its own column and row, counted from 1, so the drawing does not depend on the
// order of the entries. A highlighted entry is coloured over its whole length, including the bars
// at both ends.
const std::vector<BootLoaderText>& bootLoader() {
    // The framed rows share column 12 and must be equally long, or the right edge breaks. Row 16
    // is left free for the countdown, which completes the sentence on row 15: "The highlighted
    // entry will be executed" and then "automatically in 5 seconds."
    static const std::vector<BootLoaderText> texts = {
        {24, 2, "GNU GRUB  version 2.06", false},
        {12, 5, "+--------------------------------------------------------+", false},
        {12, 6, "| Debian GNU/Linux                                       |", true},
        {12, 7, "| Advanced options for Debian GNU/Linux                  |", false},
        {12, 8, "| Memory test (memtest86+)                               |", false},
        {12, 9, "+--------------------------------------------------------+", false},
        {16, 11, "Use the ^ and v keys to select which entry", false},
        {16, 12, "is highlighted.", false},
        {16, 13, "Press enter to boot the selected OS.", false},
        {16, 15, "The highlighted entry will be executed", false},
    };
    return texts;
}

} // namespace LinuxBootLog
