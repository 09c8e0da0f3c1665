# Every module folder keeps its tests in a tests/ folder of its own. A tests/
# folder with a CMakeLists.txt declares its own targets; otherwise its .cpp
# files become one GoogleTest program linked against the engine library, named
# after the folder (corvane/util/tests -> test_corvane_util).

find_package(GTest REQUIRED)
include(GoogleTest)

set(CORVANE_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/sanitizer/lsan.supp)
# The sanitizer runtime of this compiler can mistake a dynamic thread-local
# block of a loaded library (the plug-ins, the OpenGL driver) for an old C
# library's header and read past it while the leak check stops the threads,
# crashing the check at exit now and then; it is told not to look there.
set(CORVANE_TEST_ENV
    "LSAN_OPTIONS=suppressions=${CORVANE_LSAN_SUPPRESSIONS}:print_suppressions=0:intercept_tls_get_addr=0"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "CORVANE_GAME_DIR=${CORVANE_GAME_DIR}"
    "CORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# corvane_gtest(<target> SOURCES ... LIBS ... [DISPLAY | SECOND_DISPLAY] [OTHER_CHAIN <filter>])
# DISPLAY: the program opens the game's window; such programs take turns on
# a display the test run keeps for them (scripts/run-tests starts them).
# SECOND_DISPLAY: the program's tests run two such programs on one display;
# each of its tests counts for two processors.
# The programs on the displays are also the longest (a play-through takes
# two minutes, twice that on a loaded machine), so they run in four chains,
# one test at a time on each of four displays: chains 1 and 3 for DISPLAY
# programs, 2 and 4 for SECOND_DISPLAY ones. A program's tests run in the
# first chain of its kind, those that OTHER_CHAIN's gtest filter names
# ("*": all of them) in the second. A high cost starts them first, so that
# the chains run beside the short tests rather than after them: the chains
# of two processors first of all (started later, such a test would wait
# behind the tests of one processor that take each processor as it frees),
# then these, the longest chains, before the matches' (cost 1000).
#
# A build that runs only a few of the programs (the Release and Clang builds
# of `make check-builds`) names them in CORVANE_TEST_PROGRAMS, a regular
# expression over the target names; the others stay out of `all` and out of
# CTest.
set(CORVANE_TEST_PROGRAMS "" CACHE STRING "Regular expression of the test programs to build (empty: every one)")
# A test program's sources are compiled a few at a time as one unit: most of
# a test object's code is the assertion, container and fixture templates its
# headers make it instantiate, which such a unit makes once for all of its
# sources (a clean sanitizer build of the test programs takes about half the
# time). A source that cannot share a unit with its neighbours (a helper of
# the same name as theirs at file scope) is named, by its path under the
# source folder, in tests/compiled-alone.txt, and is compiled on its own.
option(CORVANE_TEST_UNITY "Compile each test program's sources a few at a time as one unit" ON)
set(CORVANE_TEST_UNITY_BATCH 8)
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/compiled-alone.txt CORVANE_TEST_ALONE REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/compiled-alone.txt)
function(corvane_gtest target)
  cmake_parse_arguments(T "DISPLAY;SECOND_DISPLAY" "OTHER_CHAIN" "SOURCES;LIBS" ${ARGN})
  set(built TRUE)
  if(CORVANE_TEST_PROGRAMS AND NOT target MATCHES "${CORVANE_TEST_PROGRAMS}")
    set(built FALSE)
  endif()
  set(timeout 300)
  set(emulator "${CMAKE_COMMAND};-E;env;${CORVANE_TEST_ENV}")
  set(chain)
  set(processors 1)
  set(cost 1500)
  if(T_DISPLAY)
    set(chain 1)
  elseif(T_SECOND_DISPLAY)
    set(chain 2)
    set(processors 2)
    set(cost 2000)
  endif()
  if(chain)
    set(timeout 600)
    list(APPEND emulator "${CMAKE_SOURCE_DIR}/scripts/on-game-display")
  endif()
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE corvane GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads ${T_LIBS})
  if(CORVANE_TEST_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_TEST_UNITY_BATCH})
    # GCC takes a source of a unit for a header, and a fixture of its
    # anonymous namespace the tests derive from for a header's type of
    # internal linkage.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(source IN LISTS T_SOURCES)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
      if(rel IN_LIST CORVANE_TEST_ALONE)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CORVANE_TEST_DIR}
      INSTALL_RPATH "$ORIGIN/../game;$ORIGIN"
      # Every test (and the discovery run) starts through `cmake -E env`, so the
      # whole environment list reaches it.
      CROSSCOMPILING_EMULATOR "${emulator}")
  if(NOT built)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  if(NOT chain)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CORVANE_TEST_DIR}
        PROPERTIES TIMEOUT ${timeout})
    return()
  endif()
  math(EXPR other "${chain} + 2")
  set(runs)
  if(NOT T_OTHER_CHAIN STREQUAL "*")
    set(first_filter "*")
    if(T_OTHER_CHAIN)
      set(first_filter "-${T_OTHER_CHAIN}")
    endif()
    list(APPEND runs "${chain}|${first_filter}")
  endif()
  if(T_OTHER_CHAIN)
    list(APPEND runs "${other}|${T_OTHER_CHAIN}")
  endif()
  foreach(run IN LISTS runs)
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 which)
    list(GET run 1 filter)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CORVANE_TEST_DIR}
        TEST_FILTER "${filter}"
        PROPERTIES TIMEOUT ${timeout} RESOURCE_LOCK game_display_${which} COST ${cost} PROCESSORS ${processors}
                   ENVIRONMENT "CORVANE_GAME_CHAIN=${which}")
  endforeach()
endfunction()

# corvane_fuzz_target(<target> SOURCES ... LIBS ... [SEED_ENV <variable>] [SEEDS files...])
# A libFuzzer program linked against the ordinary libraries, and its CTest:
# 30 seconds from a corpus folder that starts with the SEEDS files and that
# the program first fills with seeds of its own when <variable> names that
# folder. Only with CORVANE_FUZZ.
function(corvane_fuzz_target target)
  if(NOT CORVANE_HAS_LIBFUZZER)
    return()
  endif()
  cmake_parse_arguments(F "" "SEED_ENV" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${target} ${F_SOURCES})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CORVANE_TEST_DIR} INSTALL_RPATH "$ORIGIN/../game;$ORIGIN")
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  if(F_SEEDS)
    file(COPY ${F_SEEDS} DESTINATION ${corpus})
  endif()
  set(seed_env)
  if(F_SEED_ENV)
    set(seed_env ${F_SEED_ENV}=${corpus})
  endif()
  add_test(NAME ${target}
      COMMAND ${CMAKE_COMMAND} -E env ${CORVANE_TEST_ENV} ${seed_env}
              $<TARGET_FILE:${target}> -max_total_time=30 -rss_limit_mb=2048 -timeout=10 ${corpus})
  set_tests_properties(${target} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

file(GLOB_RECURSE test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/corvane/* ${CMAKE_SOURCE_DIR}/halvenmoor/* ${CMAKE_SOURCE_DIR}/platform/*
     ${CMAKE_SOURCE_DIR}/plugins/* ${CMAKE_SOURCE_DIR}/tools/*)
list(SORT test_dirs)
foreach(dir IN LISTS test_dirs)
  if(IS_DIRECTORY ${dir} AND dir MATCHES "/tests$")
    if(EXISTS ${dir}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
      add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/testbuild/${rel})
    else()
      file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(srcs)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
        string(REGEX REPLACE "/tests$" "" rel ${rel})
        string(REPLACE "/" "_" name ${rel})
        corvane_gtest(test_${name} SOURCES ${srcs})
      endif()
    endif()
  endif()
endforeach()

# The layer check's own cases, on the small tree beside them (the check of
# the whole tree runs before the build, in `make test`).
if(NOT CORVANE_TEST_PROGRAMS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME CheckLayers.Fixture COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/tests/check_layers_test.py)
    set_tests_properties(CheckLayers.Fixture PROPERTIES TIMEOUT 120)
  endif()
endif()
