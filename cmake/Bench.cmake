# Benchmarks live in bench/ folders beside the code they measure; each folder
# becomes one Google Benchmark program in build/<config>/bench/. They are
# built with everything else and run only by `make bench`.

find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: benchmarks are not built")
  return()
endif()

# corvane_benchmark(<target> SOURCES ... LIBS ...)
function(corvane_benchmark target)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE corvane benchmark::benchmark benchmark::benchmark_main Threads::Threads ${B_LIBS})
  set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CORVANE_BENCH_DIR}
      INSTALL_RPATH "$ORIGIN/../game")
endfunction()

file(GLOB_RECURSE bench_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/corvane/* ${CMAKE_SOURCE_DIR}/halvenmoor/* ${CMAKE_SOURCE_DIR}/platform/*
     ${CMAKE_SOURCE_DIR}/plugins/* ${CMAKE_SOURCE_DIR}/tools/*)
list(SORT bench_dirs)
foreach(dir IN LISTS bench_dirs)
  if(IS_DIRECTORY ${dir} AND dir MATCHES "/bench$")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/benchbuild/${rel})
    else()
      file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(srcs)
        string(REGEX REPLACE "/bench$" "" rel ${rel})
        string(REPLACE "/" "_" name ${rel})
        corvane_benchmark(bench_${name} SOURCES ${srcs})
      endif()
    endif()
  endif()
endforeach()
