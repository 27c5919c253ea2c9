# Small helpers so that adding a source file, a test or a benchmark never
# means editing a shared list: each folder globs its own files.

set(TOVRIN_WARNINGS -Wall -Wextra -Wpedantic)
# The presets turn warnings into errors; a plain configure leaves them
# warnings, so that a compiler's false positive cannot stop a user's build.
if(TOVRIN_WARNINGS_AS_ERRORS)
  list(APPEND TOVRIN_WARNINGS -Werror)
endif()
set_property(GLOBAL PROPERTY TOVRIN_LIBRARIES "")

# tovrin_library(<target> LINKS <libs...>)
# Builds every .cpp of the calling folder into a static library. Includes are
# written from the project root ("core/sample_block.h").
function(tovrin_library target)
  cmake_parse_arguments(ARG "" "" "LINKS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${target} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${TOVRIN_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY TOVRIN_LIBRARIES ${target})
endfunction()

# tovrin_tests(<folder> LINKS <libs...>)
# One Qt Test executable per tests/<folder>/test_*.cpp. Other .cpp files of the
# folder are shared fixtures compiled into each executable of that folder.
function(tovrin_tests folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/test_*.cpp")
  file(GLOB all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(fixtures ${all})
  if(tests)
    list(REMOVE_ITEM fixtures ${tests})
  endif()
  string(REPLACE "/" "_" prefix "${folder}")
  foreach(test_source IN LISTS tests)
    get_filename_component(name "${test_source}" NAME_WE)
    string(REGEX REPLACE "^test_" "" name "${name}")
    set(target "test_${prefix}_${name}")
    add_executable(${target} "${test_source}" ${fixtures})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${dir}")
    target_compile_options(${target} PRIVATE ${TOVRIN_WARNINGS})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} Qt6::Test)
    add_test(NAME "${prefix}/${name}" COMMAND ${target})
    set_tests_properties("${prefix}/${name}" PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOVRIN_TEST_DATA=${dir}"
      TIMEOUT 600)
  endforeach()
endfunction()
