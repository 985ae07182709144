// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Turning a typed command line into a verb and its parameters. Lines are code page 437
// bytes, as the keyboard delivers them.
#include <string>
#include <string_view>
#include <vector>

namespace ShellLine {

struct Command {
    std::string verb;                // upper case
    std::vector<std::string> params; // as typed, never empty strings
};

// Blanks, tabs and the no-break space (0xFF) removed from both ends.
std::string trim(std::string_view line);
// CD.., CD\, CHDIR.. and CHDIR\ get a blank after the verb so they split like CD ..
std::string rewriteDirectoryForms(std::string_view line);
// Pieces between blanks, empty ones dropped; after ten pieces the rest of the line is the
// last one, inner blanks and all.
std::vector<std::string> split(std::string_view line);
// Letters in upper case, the accented ones too where the code page has the capital; sharp s
// becomes "SS".
std::string upper(std::string_view text);
// The whole way from a trimmed, non-empty line to the command.
Command parse(std::string_view trimmedLine);
std::string join(const std::vector<std::string>& params);

} // namespace ShellLine
