// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The shell's commands, each given the shell (screen, context, files, current directory) and
// the text after the command word exactly as typed. They print only their own lines.
#include <string_view>

#include "LinuxConsole.hpp"
#include "LinuxFilesystem.hpp"

class LinuxShell;

// Files (LinuxFileCommands.cpp).
void unixLs(LinuxShell& shell, std::string_view args);
void unixCd(LinuxShell& shell, std::string_view args);
void unixCat(LinuxShell& shell, std::string_view args);
void unixGrep(LinuxShell& shell, std::string_view args);
// A directory's name in light blue, an executable's in light green, any other in the colour
// in force.
void unixWriteFileName(LinuxConsole& console, const UnixFile& file);

// Package manager (LinuxApt.cpp).
void debianApt(LinuxShell& shell, std::string_view args);

// Service manager and journal (LinuxSystemd.cpp).
void debianSystemctl(LinuxShell& shell, std::string_view args);
void debianJournalctl(LinuxShell& shell, std::string_view args);

// System and network status (LinuxStatus.cpp).
void debianIp(LinuxShell& shell, std::string_view args);
void debianSs(LinuxShell& shell);
void debianPs(LinuxShell& shell);
void debianLast(LinuxShell& shell);
void debianHtop(LinuxShell& shell);
void unixTop(LinuxShell& shell);

// Full-screen text (LinuxMatrix.cpp, LinuxMan.cpp).
void unixCmatrix(LinuxShell& shell);
void unixMan(LinuxShell& shell, std::string_view args);
