# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one golden case: pelmora-script with the case's args and input, its screen compared
# with `expected`. With PELMORA_GOLDEN_UPDATE set in the environment the screen is written to
# `expected` instead (look at the diff before you commit it).
foreach(var DRIVER CASE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunGolden.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/config/Pelmora)

set(args "")
if(EXISTS ${CASE_DIR}/args)
  file(READ ${CASE_DIR}/args args_text)
  string(STRIP "${args_text}" args_text)
  separate_arguments(args UNIX_COMMAND "${args_text}")
endif()
# A case's own settings file, else none: never the settings of whoever runs the tests.
if(EXISTS ${CASE_DIR}/pelm.cfg)
  file(COPY_FILE ${CASE_DIR}/pelm.cfg ${WORK_DIR}/config/Pelmora/pelm.cfg)
endif()
list(APPEND args --config-dir ${WORK_DIR}/config)

set(ENV{TZ} UTC)
# The C locale, or the one the case's `locale` file names; a case whose locale is not
# installed is skipped (the CMakeLists matches the line).
set(ENV{LC_ALL} C)
if(EXISTS ${CASE_DIR}/locale)
  file(READ ${CASE_DIR}/locale case_locale)
  string(STRIP "${case_locale}" case_locale)
  execute_process(COMMAND locale -a OUTPUT_VARIABLE installed RESULT_VARIABLE locale_rc)
  string(TOLOWER "${installed}" installed)
  string(REPLACE "-" "" installed "${installed}")
  string(TOLOWER "${case_locale}" wanted)
  string(REPLACE "-" "" wanted "${wanted}")
  string(REGEX MATCH "(^|\n)${wanted}(\n|$)" found "${installed}")
  if(NOT locale_rc STREQUAL "0" OR NOT found)
    message(STATUS "golden case skipped: the locale ${case_locale} is not installed")
    return()
  endif()
  set(ENV{LC_ALL} ${case_locale})
endif()
execute_process(
  COMMAND ${DRIVER} ${args}
  INPUT_FILE ${CASE_DIR}/input
  OUTPUT_FILE ${WORK_DIR}/actual
  ERROR_FILE ${WORK_DIR}/stderr
  RESULT_VARIABLE rc
  TIMEOUT 100)
if(NOT rc STREQUAL "0")
  file(READ ${WORK_DIR}/stderr err)
  message(FATAL_ERROR "pelmora-script ended with ${rc}\n${err}")
endif()

# The driver keeps its debug log next to its settings, never in the shared /tmp one.
if(NOT EXISTS ${WORK_DIR}/config/Pelmora_debug.log)
  message(FATAL_ERROR "pelmora-script wrote no debug log into ${WORK_DIR}/config")
endif()

if(DEFINED ENV{PELMORA_GOLDEN_UPDATE})
  file(COPY_FILE ${WORK_DIR}/actual ${CASE_DIR}/expected)
  message(STATUS "updated ${CASE_DIR}/expected")
  return()
endif()

if(NOT EXISTS ${CASE_DIR}/expected)
  file(READ ${WORK_DIR}/actual actual)
  message(FATAL_ERROR "no ${CASE_DIR}/expected; the screen was:\n${actual}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/actual ${CASE_DIR}/expected
  RESULT_VARIABLE differs)
if(differs)
  # Straight to the output, so the rows keep their layout.
  execute_process(COMMAND diff -u --label expected --label actual ${CASE_DIR}/expected ${WORK_DIR}/actual)
  message(FATAL_ERROR "the screen differs from ${CASE_DIR}/expected (diff above: - expected, + actual)")
endif()
