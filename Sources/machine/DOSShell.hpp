// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The DOS prompt: the main loop, the line editor with its history, the command table and the
// commands behind it. The shell is a row of the machine's entry table: run with no words it is
// the prompt of one run of the machine; with words it runs one command, the ghost writer's way
// when the first word is AUTO.
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GuestEntry.hpp"

class DOSLogic;

class DOSShell {
  public:
    explicit DOSShell(DOSLogic& machine);
    DOSShell(const DOSShell&) = delete;
    DOSShell& operator=(const DOSShell&) = delete;

    // The shell's row in the machine's table.
    static constexpr std::string_view entryName = "dos";
    GuestEntry entry();
    GuestEnd enter(const Params& words);

    DOSLogic& machine() { return machine_; }
    // Shown in the prompt; back to C:\ at every start of the machine.
    const std::string& currentDir() const { return currentDir_; }
    void setCurrentDir(std::string dir) { currentDir_ = std::move(dir); }
    // The command history, oldest first, and the place Up and Down have reached (-1: none).
    const std::vector<std::string>& doskeyArr() const { return doskeyArr_; }
    void setDoskeyArr(std::vector<std::string> history) { doskeyArr_ = std::move(history); }
    int doskeyIndex() const { return doskeyIndex_; }

    void mainLoop();
    std::string editLine();
    void redrawLine(const std::string& buffer, int startX, int startY);
    void addToDoskey(const std::string& line);
    void executeCommand(const std::string& verb, const Params& params);
    // A command as the ghost writer runs it: DATE, TIME and FORMAT without waiting for
    // answers, the programs in their ghost mode; every other verb as typed.
    void runGhostCommand(const std::string& verb, const Params& params);
    void writeToLog(const std::string& verb, const std::string& params);
    void cmdVer();
    void cmdPath();
    void cmdToggle(const std::string& name, bool& key);
    void cmdRealver();
    void cmdPelm();
    bool checkBreak();

    // Drive commands (DOSShell+Files.cpp).
    void cmdDir(const Params& params);
    void cmdType(const Params& params);
    void cmdCd(const Params& params);
    void cmdTree();
    void drawTree(const std::string& path, const std::string& prefix);
    void cmdFormat(const Params& params);
    void cmdFormat_auto();
    void cmdDel(const Params& params);
    void cmdCopy(const Params& params);
    void cmdMove(const Params& params);

    // Information and setting commands (DOSShell+Info.cpp).
    void cmdDriveA();
    void cmdVol();
    void cmdHelp();
    void cmdMem();
    void cmdDate();
    void cmdDate_auto();
    void cmdTime();
    void cmdTime_auto();
    void cmdEcho(const Params& params);
    void cmdSet(const Params& params);
    void cmdChkdsk();
    void cmdMode(const Params& params);
    void cmdWarp(const Params& params);
    void cmdBoot(const Params& params);
    void cmdCrash();

    // The DOS programs, each a row of the entry table.
    void cmdDefrag(bool autoMode);
    void cmdRazuDevaders(const Params& params);
    void cmdRidevore(const Params& params);
    void runTurboPascalDemo();
    void cmdPentagon(bool autoMode);
    void cmdLandmark(bool autoMode);
    void cmdDidivivo();

  private:
    void transferFiles(const Params& params, bool move);
    // The machine's services the commands use.
    void mydelay(int ms);
    std::optional<DOSKey> readkeyOrIdle();
    std::string readLineInput(const std::string& onIdle, bool masked);

    DOSLogic& machine_;
    DOSScreen& screen;
    DOSKeyboard& keyboard;
    VornFilesystem& fs;
    // The run's settings, which the toggles change.
    MachineSettings& runSettings;
    std::atomic<bool>& delayInterrupted;

    // Extensions TYPE refuses.
    static constexpr std::array<std::string_view, 2> dontTypeList = {".COM", ".EXE"};
    std::string currentDir_ = "C:\\";
    std::vector<std::string> doskeyArr_;
    static constexpr int doskeyMax = 10;
    int doskeyIndex_ = -1;
};
