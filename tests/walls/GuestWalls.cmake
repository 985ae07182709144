# SPDX-License-Identifier: GPL-2.0-or-later
# For each guest library, one of its real compile commands is run (preprocessing only) on small
# probe files: a probe of the kit and the guest's own header must pass, so a failing probe shows
# a wall and not a broken command; probes of the shell, of every other guest and of Qt must fail.
# The libraries are the build's own: every pelmora_guest_* target and the DOS programs, each with
# its folder (its first include directory) and the first header found there.
file(READ ${COMPILE_COMMANDS} commands)

string(REGEX MATCHALL "CMakeFiles/(pelmora_guest_[A-Za-z0-9_]+|pelmora_programs)\\.dir/" found "${commands}")
list(REMOVE_DUPLICATES found)
set(libraries "")
foreach(match IN LISTS found)
  string(REGEX REPLACE "^CMakeFiles/(.*)\\.dir/$" "\\1" target "${match}")
  # The command of one of its own sources (not of its precompiled header); CMake writes each
  # command on a line of its own.
  string(REGEX MATCH "\"command\": \"[^\n]*CMakeFiles/${target}\\.dir/[^\n]* -c [^\n]*\\.cpp\"" line "${commands}")
  string(REGEX REPLACE "^\"command\": \"(.*)\",?$" "\\1" command "${line}")
  string(REPLACE "\\\"" "\"" command "${command}")
  string(REGEX MATCH " -I([^ ]+)" include "${command}")
  set(folder "${CMAKE_MATCH_1}")
  file(GLOB headers RELATIVE ${folder} ${folder}/*.hpp)
  list(SORT headers)
  if(command STREQUAL "" OR folder STREQUAL "" OR NOT headers)
    message(FATAL_ERROR "no compile command, folder or header of ${target} in ${COMPILE_COMMANDS}")
  endif()
  list(GET headers 0 header)
  list(APPEND libraries ${target})
  set(command_${target} "${command}")
  get_filename_component(folder_${target} ${folder} NAME)
  set(header_${target} ${header})
endforeach()
list(LENGTH libraries count)
if(count LESS 2)
  message(FATAL_ERROR "found only ${libraries} in ${COMPILE_COMMANDS}")
endif()

file(MAKE_DIRECTORY ${WORK_DIR})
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
  set(command "${command_${library}}")
  set(tag ${library})
  probe(${library} "${command}" ${tag}_kit
    "#include \"GuestContext.hpp\"\n#include \"GuestEntry.hpp\"\n#include \"${header_${library}}\"" TRUE)
  probe(${library} "${command}" ${tag}_shell "#include \"DOSLogic.hpp\"" FALSE)
  probe(${library} "${command}" ${tag}_qt_widgets "#include <QWidget>" FALSE)
  probe(${library} "${command}" ${tag}_qt_core "#include <QtCore/QObject>" FALSE)
  foreach(other IN LISTS libraries)
    if(NOT other STREQUAL library)
      probe(${library} "${command}" ${tag}_sees_${other} "#include \"${header_${other}}\"" FALSE)
      probe(${library} "${command}" ${tag}_sees_${other}_by_folder
        "#include \"${folder_${other}}/${header_${other}}\"" FALSE)
    endif()
  endforeach()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every guest library stays inside its walls")
