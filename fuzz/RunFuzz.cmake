# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one fuzz target over a scratch copy of its seed corpus for RUNS executions, from a fixed
# seed, so a test run takes the same inputs every time.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${CORPUS}/ DESTINATION ${SCRATCH})
# The machine's debug log goes beside the corpus, never into the shared one.
file(REMOVE_RECURSE ${SCRATCH}-log)
file(MAKE_DIRECTORY ${SCRATCH}-log)
set(ENV{PELMORA_DEBUG_LOG_DIR} ${SCRATCH}-log)
execute_process(COMMAND ${TARGET} -seed=1 -runs=${RUNS} -max_len=4096 -timeout=60 -rss_limit_mb=2048 ${SCRATCH}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz target failed (${rc})")
endif()
