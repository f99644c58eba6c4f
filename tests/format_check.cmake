# Fails when a tracked C++ source differs from what clang-format (the repository's .clang-format)
# makes of it. `make format` rewrites them.
cmake_policy(SET CMP0057 NEW)
find_program(CLANG_FORMAT NAMES clang-format)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format is not installed (scripts/install-deps installs it)")
endif()
execute_process(COMMAND git ls-files -- "*.h" "*.cpp"
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE git_result OUTPUT_VARIABLE listed ERROR_QUIET)
if(git_result EQUAL 0)
  string(REPLACE "\n" ";" files "${listed}")
  list(FILTER files EXCLUDE REGEX "^$")
else()
  # Not a checkout (an unpacked copy): every source of the tree's own folders.
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/app/*.h ${ROOT}/app/*.cpp ${ROOT}/engine/*.h
       ${ROOT}/engine/*.cpp ${ROOT}/game/*.h ${ROOT}/game/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
       ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
endif()
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${complaints}")
  set(unformatted "")
  foreach(l ${lines})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" f "${l}")
    list(APPEND unformatted "${f}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " names)
  message(FATAL_ERROR "not formatted (run `make format`, or clang-format -i on these):\n  ${names}")
endif()
message(STATUS "${count} sources formatted")
