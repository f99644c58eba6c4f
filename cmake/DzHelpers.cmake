# Shared build helpers: warnings, sanitizers, module libraries and tests.

set(DZ_ROOT ${CMAKE_SOURCE_DIR})

add_library(dz_warnings INTERFACE)
target_compile_options(dz_warnings INTERFACE -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O2 reports these through inlined standard-library code (std::variant, std::optional,
  # std::function small-buffer copies) where the values are initialised; they are not our faults.
  # At -O3 (a Release build) it adds -Wrestrict on std::string's own copies.
  target_compile_options(dz_warnings INTERFACE -Wno-maybe-uninitialized -Wno-array-bounds
                                               -Wno-stringop-overflow -Wno-restrict)
endif()

if(DZ_FUZZ)
  # Coverage for libFuzzer in every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(DZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every module library is a static library whose components register themselves with static
# objects; executables link the modules whole so those registrations are never dropped.
set_property(GLOBAL PROPERTY DZ_MODULES "")

function(dz_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${DZ_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM} PRIVATE dz_warnings)
  set_property(GLOBAL APPEND PROPERTY DZ_MODULES ${name})
endfunction()

# Links the given modules whole into target (so their static registrations are kept), and
# normally as well for their include paths and their own dependencies. An archive linked twice
# adds nothing the second time, so this never duplicates a symbol.
function(dz_link_modules target)
  set(whole "")
  foreach(m ${ARGN})
    list(APPEND whole "$<TARGET_FILE:${m}>")
  endforeach()
  target_link_libraries(${target} PRIVATE "-Wl,--whole-archive" ${whole} "-Wl,--no-whole-archive" ${ARGN})
  add_dependencies(${target} ${ARGN})
endfunction()

# Test environment: no window system, no sound card, no player's own saved progress.
set(DZ_TEST_ENV
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "ALSOFT_DRIVERS=null"
    "DROPZONE_ROOT=${DZ_ROOT}"
    "LSAN_OPTIONS=suppressions=${DZ_ROOT}/tests/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Under the sanitizers, Mesa's software driver is loaded from the start and so never unloaded:
# its allocations stay reachable through its own globals instead of being reported as leaks of a
# vanished module (which no suppression can name). The sanitizer runtime must come first.
if(DZ_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE DZ_ASAN_LIB OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(DZ_MESA_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(DZ_MESA_DRIVER AND EXISTS "${DZ_ASAN_LIB}")
    list(APPEND DZ_TEST_ENV "LD_PRELOAD=${DZ_ASAN_LIB} ${DZ_MESA_DRIVER}")
  endif()
endif()

include(GoogleTest)

# dz_add_test(NAME SOURCES ... MODULES ... [LIBS ...] [TIMEOUT s])
function(dz_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;MODULES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dz_warnings GTest::gtest_main GTest::gmock ${ARG_LIBS})
  dz_link_modules(${name} ${ARG_MODULES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # gtest_discover_tests passes PROPERTIES through two layers of list expansion; escape the
  # list separators so every entry of the environment reaches each test, not just the first.
  string(REPLACE ";" "\\\\\\\\\\\\\\\\;" env "${DZ_TEST_ENV}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${DZ_ROOT}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# Adds every immediate subdirectory of the current source dir that has a CMakeLists.txt, in
# name order, so modules can be added without touching a shared list.
function(dz_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(c ${children})
    get_filename_component(dir ${c} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
