# Helpers that let every folder declare itself without editing shared files.

# corvane_glob_sources(<out-var> <folder>...)
# The .cpp files of the folders, without their tests/ and bench/ subfolders.
function(corvane_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    foreach(f IN LISTS found)
      # Only the path inside the source folder counts: a checkout whose own
      # path has a tests or bench folder in it keeps its sources.
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
      if(NOT "/${rel}" MATCHES "/(tests|bench)/")
        list(APPEND result ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# corvane_add_subdirectories()
# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(corvane_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# corvane_plugin(<target> <output-name> SOURCES ... LIBS ...)
# A plug-in module loaded by name from the program folder ("Name.so").
function(corvane_plugin target output)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${P_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output} SUFFIX ".so")
  target_link_libraries(${target} PRIVATE corvane ${P_LIBS})
endfunction()
