# The staged program folder: build/<config>/game/ holds the executable, the
# engine library, every plug-in, the string tables and the built data. The
# libraries find each other through an $ORIGIN rpath.

set(CORVANE_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(CORVANE_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(CORVANE_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
file(MAKE_DIRECTORY ${CORVANE_GAME_DIR} ${CORVANE_TEST_DIR} ${CORVANE_BENCH_DIR})

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CORVANE_GAME_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CORVANE_GAME_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")
