# SPDX-License-Identifier: GPL-2.0-or-later
# For each guest library, one of its real compile commands is run (preprocessing only) on small
# probe files: a probe of the kit and the guest's own header must pass, so a failing probe shows
# a wall and not a broken command; probes of the shell, of every other guest and of Qt must fail.
file(READ ${COMPILE_COMMANDS} commands)

# folder under Sources -> a header of its own
set(libraries guests/windows95 guests/atari guests/linux guests/ql guests/c64 programs)
set(header_guests/windows95 W95Session.hpp)
set(header_guests/atari GemSession.hpp)
set(header_guests/linux LinuxSession.hpp)
set(header_guests/ql QLSession.hpp)
set(header_guests/c64 C64Session.hpp)
set(header_programs DefragSession.hpp)
set(target_programs pelmora_programs)
foreach(guest windows95 atari linux ql c64)
  set(target_guests/${guest} pelmora_guest_${guest})
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source_pattern "${SOURCE_DIR}")
set(failures "")

function(probe library command name text expect_pass)
  set(file ${WORK_DIR}/${name}.cpp)
  file(WRITE ${file} "${text}\nint probe_main() { return 0; }\n")
  # The library's command with the probe in place of its source, and no object, depfile or
  # precompiled header.
  separate_arguments(args UNIX_COMMAND "${command}")
  set(kept "")
  set(skip FALSE)
  foreach(arg IN LISTS args)
    if(skip)
      set(skip FALSE)
    elseif(arg MATCHES "^-(o|c|MF|MT|Xclang)$")
      # The precompiled header (clang's -Xclang -include-pch ...) only costs time here.
      set(skip TRUE)
    elseif(NOT arg STREQUAL "-MD")
      list(APPEND kept "${arg}")
    endif()
  endforeach()
  execute_process(COMMAND ${kept} -E -o ${WORK_DIR}/${name}.i ${file}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(expect_pass AND NOT result EQUAL 0)
    set(failures "${failures}\n${library}: the kit probe ${name} does not preprocess:\n${errors}" PARENT_SCOPE)
  elseif(NOT expect_pass AND result EQUAL 0)
    set(failures "${failures}\n${library}: ${name} reaches past the wall" PARENT_SCOPE)
  endif()
endfunction()

foreach(library IN LISTS libraries)
  # The library's own command (a tool may compile one of its files too); CMake writes each
  # command on a line of its own.
  # The command of one of its own sources (not of its precompiled header).
  string(REGEX MATCH "\"command\": \"[^\n]*CMakeFiles/${target_${library}}\\.dir/[^\n]* -c ${source_pattern}/Sources/${library}/[^\n]*\\.cpp\"" line "${commands}")
  string(REGEX REPLACE "^\"command\": \"(.*)\",?$" "\\1" command "${line}")
  string(REPLACE "\\\"" "\"" command "${command}")
  if(command STREQUAL "")
    message(FATAL_ERROR "no compile command of Sources/${library} in ${COMPILE_COMMANDS}")
  endif()
  string(REPLACE "/" "_" tag ${library})

  probe(${library} "${command}" ${tag}_kit
    "#include \"GuestContext.hpp\"\n#include \"GuestEntry.hpp\"\n#include \"${header_${library}}\"" TRUE)
  probe(${library} "${command}" ${tag}_shell "#include \"DOSLogic.hpp\"" FALSE)
  probe(${library} "${command}" ${tag}_qt_widgets "#include <QWidget>" FALSE)
  probe(${library} "${command}" ${tag}_qt_core "#include <QtCore/QObject>" FALSE)
  foreach(other IN LISTS libraries)
    if(NOT other STREQUAL library)
      string(REPLACE "/" "_" other_tag ${other})
      string(REGEX REPLACE "^guests/" "" other_folder ${other})
      probe(${library} "${command}" ${tag}_sees_${other_tag} "#include \"${header_${other}}\"" FALSE)
      probe(${library} "${command}" ${tag}_sees_${other_tag}_by_folder
        "#include \"${other_folder}/${header_${other}}\"" FALSE)
    endif()
  endforeach()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every guest library stays inside its walls")
