# SPDX-License-Identifier: GPL-2.0-or-later
# Run before a guest library (or the DOS programs) is archived: every header its sources read,
# by whatever path they name it ("../../machine/DOSLogic.hpp" too), lies in the library's own
# folder or the kit, or outside the source tree (the system's). Otherwise the library does not
# build. PARAMETERS is the file pelmora_guest() generated for the library.
include(${PARAMETERS})

set(flags -std=c++20)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
foreach(definition IN LISTS DEFINES)
  list(APPEND flags -D${definition})
endforeach()
get_filename_component(tree "${SOURCE_DIR}" REALPATH)
get_filename_component(own "${FOLDER}" REALPATH)
get_filename_component(kit "${KIT}" REALPATH)

function(starts_with text prefix result)
  string(FIND "${text}" "${prefix}/" at)
  if(at EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(breaches "")
foreach(source IN LISTS SOURCES)
  if(NOT source MATCHES "\\.cpp$")
    continue()
  endif()
  # The headers the compiler reads, as it opened them; the system's are left out.
  execute_process(COMMAND ${COMPILER} ${flags} -MM -MT wall ${source}
    OUTPUT_VARIABLE deps ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: ${source} does not preprocess:\n${errors}")
  endif()
  string(REPLACE "\\\n" " " deps "${deps}")
  string(REGEX REPLACE "^wall:" "" deps "${deps}")
  separate_arguments(files UNIX_COMMAND "${deps}")
  get_filename_component(here "${source}" DIRECTORY)
  foreach(file IN LISTS files)
    get_filename_component(real "${file}" REALPATH BASE_DIR "${here}")
    starts_with("${real}" "${tree}" inTree)
    starts_with("${real}" "${own}" inFolder)
    starts_with("${real}" "${kit}" inKit)
    if(inTree AND NOT inFolder AND NOT inKit)
      string(APPEND breaches "\n  ${source} reads ${real}")
    endif()
  endforeach()
endforeach()

if(NOT breaches STREQUAL "")
  message(FATAL_ERROR "${TARGET} reaches past its wall (its folder and the kit):${breaches}")
endif()
