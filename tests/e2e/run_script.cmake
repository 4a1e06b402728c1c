# Runs one e2e script through the real `tillgrove` binary and compares its
# output with NAME.expected. Called by ctest with:
#   -DTILLGROVE=binary -DCASE_DIR=tests/e2e -DNAME=case -DWORK=scratch dir
#
# Per case, beside NAME.script:
#   NAME.expected   the output, line for line; a last line "..." means the
#                   output only has to start with the lines above it.
#                   The storage directory's path is written STORAGE.
#   NAME.args       extra command-line options (default: --clock 1700000000
#                   --seed 1; options given here win).
#   NAME.storage/   files copied into the storage directory before the run.

file(REMOVE_RECURSE "${WORK}")
set(storage "${WORK}/storage")
file(MAKE_DIRECTORY "${storage}")
if(IS_DIRECTORY "${CASE_DIR}/${NAME}.storage")
  file(GLOB seed_files "${CASE_DIR}/${NAME}.storage/*")
  file(COPY ${seed_files} DESTINATION "${storage}")
endif()

set(args --clock 1700000000 --seed 1)
if(EXISTS "${CASE_DIR}/${NAME}.args")
  file(READ "${CASE_DIR}/${NAME}.args" extra)
  string(STRIP "${extra}" extra)
  separate_arguments(extra UNIX_COMMAND "${extra}")
  list(APPEND args ${extra})
endif()

execute_process(
  COMMAND "${TILLGROVE}" --headless --script "${CASE_DIR}/${NAME}.script" --storage "${storage}" ${args}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tillgrove exited with ${status}\n${errors}\n${actual}")
endif()
string(REPLACE "${storage}" "STORAGE" actual "${actual}")
file(WRITE "${WORK}/actual.txt" "${actual}")

file(READ "${CASE_DIR}/${NAME}.expected" expected)
set(prefix_only FALSE)
if(expected MATCHES "(^|\n)\\.\\.\\.\n?$")
  set(prefix_only TRUE)
  string(REGEX REPLACE "\\.\\.\\.\n?$" "" expected "${expected}")
endif()

if(prefix_only)
  string(LENGTH "${expected}" length)
  string(SUBSTRING "${actual}" 0 ${length} head)
  set(same FALSE)
  if(head STREQUAL expected)
    set(same TRUE)
  endif()
else()
  set(same FALSE)
  if(actual STREQUAL expected)
    set(same TRUE)
  endif()
endif()

if(NOT same)
  execute_process(COMMAND diff -u "${CASE_DIR}/${NAME}.expected" "${WORK}/actual.txt"
                  OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "output of ${NAME}.script differs from ${NAME}.expected\n${difference}\n${errors}")
endif()
