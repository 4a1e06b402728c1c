# Fails when any C++ file of the repository is not as clang-format leaves it.
# Run with -DSOURCE=<repository> -DCLANG_FORMAT=<clang-format-14>.
file(GLOB_RECURSE files
  ${SOURCE}/src/*.cpp ${SOURCE}/src/*.h
  ${SOURCE}/platforms/*.cpp ${SOURCE}/platforms/*.h ${SOURCE}/platforms/*.c
  ${SOURCE}/tools/*.cpp ${SOURCE}/tools/*.h
  ${SOURCE}/server/*.cpp ${SOURCE}/server/*.h
  ${SOURCE}/tests/*.cpp ${SOURCE}/tests/*.h
  ${SOURCE}/bench/*.cpp ${SOURCE}/bench/*.h
  ${SOURCE}/fuzz/*.cpp ${SOURCE}/fuzz/*.h)
list(FILTER files EXCLUDE REGEX "/node_modules/")
execute_process(
  COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
  RESULT_VARIABLE status
  ERROR_VARIABLE problems)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${problems}\nNot formatted: run `clang-format-14 -i` on the files above.")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted as .clang-format says")
