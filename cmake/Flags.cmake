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

if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-g -O1)
endif()
