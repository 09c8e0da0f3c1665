# Compiler settings shared by every target of the tree.

add_compile_options(-Wall -Wextra)
if(CORVANE_WERROR)
  add_compile_options(-Werror)
endif()

# Determinism of the simulation: SSE2 arithmetic, no contraction into fused
# multiply-adds, never fast-math.
add_compile_options(-msse2 -mfpmath=sse -ffp-contract=off -fno-fast-math)

add_compile_options(-fvisibility=default)

if(CORVANE_SANITIZE)
  set(CORVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${CORVANE_SANITIZER_FLAGS})
  add_link_options(${CORVANE_SANITIZER_FLAGS})
endif()

# Line tables are all the sanitizers' reports and the debugger's backtraces
# need; full debug information made the test programs' objects twice the size
# and their build a quarter slower.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-g1 -O1)
endif()

# The LLVM linker, where it is installed, links the large test programs in a
# fraction of the time of the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld CORVANE_HAS_LLD)
if(CORVANE_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# GCC 12 reports false positives from inlined std::string code at -O2 and
# above (restrict, array bounds, string overflow and overread); Clang and the Debug build
# keep checking these.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict> $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds>
                      $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow> $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overread>)
endif()

# Fuzz targets: only with a compiler that has libFuzzer (Clang). Every target
# of the tree is then built with the coverage libFuzzer steers by and with
# AddressSanitizer, so the fuzz targets, which link the ordinary libraries,
# are guided by and checked in the code they drive.
option(CORVANE_FUZZ "Build the fuzz targets (needs a compiler with libFuzzer)" OFF)
set(CORVANE_HAS_LIBFUZZER OFF)
if(CORVANE_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles(
    "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }"
    CORVANE_LIBFUZZER_WORKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(CORVANE_LIBFUZZER_WORKS)
    set(CORVANE_HAS_LIBFUZZER ON)
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
  else()
    message(STATUS "CORVANE_FUZZ: the compiler has no libFuzzer; no fuzz targets")
  endif()
endif()
