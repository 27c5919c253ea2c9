# Small helpers so that adding a source file, a test or a benchmark never
# means editing a shared list: each folder globs its own files.

set(TOVRIN_WARNINGS -Wall -Wextra -Wpedantic)
# The presets turn warnings into errors; a plain configure leaves them
# warnings, so that a compiler's false positive cannot stop a user's build.
if(TOVRIN_WARNINGS_AS_ERRORS)
  list(APPEND TOVRIN_WARNINGS -Werror)
endif()
set_property(GLOBAL PROPERTY TOVRIN_LIBRARIES "")

# The sanitizer builds link the layers as shared libraries: linked statically,
# every one of the test programs carries its own instrumented copy of them,
# over a hundred megabytes each and several gigabytes in all, and its link
# copies them again. The build users run and package stays static.
option(TOVRIN_SHARED_LIBRARIES "Build the layers as shared libraries (sanitizer builds)" OFF)
if(TOVRIN_SHARED_LIBRARIES)
  set(TOVRIN_LIBRARY_KIND SHARED)
else()
  set(TOVRIN_LIBRARY_KIND STATIC)
endif()

# Headers parsed once per target instead of once per source file: with
# sanitizers on, parsing Qt Test alone is a fifth of a test's compile. These
# are the standard and Qt headers every target shares; a library or a test
# folder adds, with PRECOMPILE, the few project headers most of its files
# reach (the controller, the engine, a test rig), which were otherwise half
# or more of each of its compiles. Editing one of those rebuilds the whole
# target, which its files mostly needed anyway.
set(TOVRIN_PRECOMPILED <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <stdexcept>
    <string> <vector>)
set(TOVRIN_TEST_PRECOMPILED <QtTest> ${TOVRIN_PRECOMPILED})
set(TOVRIN_PRECOMPILED_OPTIONS ${TOVRIN_WARNINGS})
# Extra options of the test programs' own code (not of the libraries they
# test): the optimised build runs the tests against libraries built as users
# build them, while the tests' large tables of cases need no -O2 of their own
# (-Og: a fifth less compile than -O1, and still optimised, as the build's
# _FORTIFY_SOURCE needs);
# the sanitizer build leaves out the fuzzers' coverage counters, which only the
# libraries under fuzzing need and which cost a fifth of a test's compile, and
# compiles the tests' code unoptimised: its libraries are built at -O1, which
# the fuzzers want and which runs the tests with a third less CPU than -O0 (the
# heaviest three to five times less), while the tests' tables of cases would
# only take longer to compile.
set(TOVRIN_TEST_CXX_FLAGS "" CACHE STRING "Compile options added to the test programs and their fixtures")
separate_arguments(TOVRIN_TEST_OPTIONS UNIX_COMMAND "${TOVRIN_TEST_CXX_FLAGS}")
# So that ccache sees the precompiled header in use and can cache with it.
if(TOVRIN_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TOVRIN_PRECOMPILED_OPTIONS -fpch-preprocess)
elseif(TOVRIN_CCACHE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND TOVRIN_PRECOMPILED_OPTIONS -Xclang -fno-pch-timestamp)
endif()
set(TOVRIN_TEST_COMPILE_OPTIONS ${TOVRIN_PRECOMPILED_OPTIONS} ${TOVRIN_TEST_OPTIONS})

# The file automoc generates to gather a target's moc output: empty for the
# tests, whose sources include their own, and small elsewhere, so the
# precompiled headers would only cost it their loading.
function(tovrin_skip_precompiled_moc target)
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# A test file includes its own moc output ("test_x.moc") and nothing else of
# a test needs moc. Running moc directly costs a few milliseconds; automoc's
# per-target step (a cmake process, a compiler run for the predefined macros,
# the scan) costs over a second of CPU per test program in every build.
# moc gets no include paths: given the target's, it reads every header the
# test includes, Qt's among them, which is a second of CPU per test, and the
# test's own classes need nothing from them (the output is the same byte for
# byte). A test class that used a macro of a project header in its
# declaration would need them back.
function(tovrin_test_moc target source)
  get_filename_component(base "${source}" NAME_WE)
  set(moc_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_moc")
  set(moc_file "${moc_dir}/${base}.moc")
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  qt_generate_moc("${source}" "${moc_file}")
  set_source_files_properties("${moc_file}" PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE "${moc_file}")
  target_include_directories(${target} PRIVATE "${moc_dir}")
endfunction()

# Automoc reruns when a list file of the folder changes, not when the glob
# finds a new source: a new class's moc would be missing until its step was
# forced. Including a file that is rewritten exactly when the folder's source
# list changes makes that list a list file of the folder.
function(tovrin_track_source_list target sources)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake")
  string(REPLACE ";" "\n# " listing "${sources}")
  file(CONFIGURE OUTPUT "${stamp}" CONTENT "# ${listing}\n" @ONLY)
  include("${stamp}")
endfunction()

# tovrin_library(<target> LINKS <libs...> [FOLDERS <sub-folders...>] [PRECOMPILE <headers...>] [EXCLUDE <files...>])
# Builds every .cpp of the calling folder, and of the sub-folders FOLDERS
# names, into a library (static unless TOVRIN_SHARED_LIBRARIES). Includes are
# written from the project root ("core/sample_block.h"). PRECOMPILE adds
# headers to the library's precompiled set; EXCLUDE leaves files of the
# folder out (a program's main).
function(tovrin_library target)
  cmake_parse_arguments(ARG "NO_QT_KEYWORDS" "" "LINKS;FOLDERS;EXTRA_SOURCES;PRECOMPILE;EXCLUDE" ${ARGN})
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  tovrin_track_source_list(${target} "${sources}")
  add_library(${target} ${TOVRIN_LIBRARY_KIND} ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${TOVRIN_PRECOMPILED_OPTIONS})
  target_precompile_headers(${target} PRIVATE ${TOVRIN_PRECOMPILED} ${ARG_PRECOMPILE})
  tovrin_skip_precompiled_moc(${target})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  # Eight sources compile as one: the precompiled headers load once and each
  # template is instantiated once, so a library builds in a third of the time.
  # Names private to a source file must therefore be unique in its library.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # NO_QT_KEYWORDS: a layer without signals and slots of its own, whose code
  # may use "emit" or "slots" as names; one of its sources that includes Qt
  # must not turn them into Qt's macros for the sources compiled with it.
  if(ARG_NO_QT_KEYWORDS)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  endif()
  set_property(GLOBAL APPEND PROPERTY TOVRIN_LIBRARIES ${target})
endfunction()

# Gives a target of tovrin_tests the folder's precompiled headers: made for
# it when the folder has no owner of them yet, reused from the owner after.
# A macro, so that the first target becomes the owner in the caller's scope.
macro(tovrin_test_precompiled target)
  if(precompiled_owner)
    target_precompile_headers(${target} REUSE_FROM ${precompiled_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${TOVRIN_TEST_PRECOMPILED} ${ARG_PRECOMPILE})
    set(precompiled_owner ${target})
  endif()
endmacro()

# tovrin_tests(<folder> LINKS <libs...> [PRECOMPILE <headers...> | PRECOMPILED_FROM <target>]
#              [SHARES <name> <count>...] [SCREENS <file>])
# One Qt Test executable per tests/<folder>/test_*.cpp. Other .cpp files of the
# folder are shared fixtures, compiled once into a library of that folder that
# each of its executables links: compiled into every executable, they cost a
# cold build several hundred needless compiles. PRECOMPILE adds headers to the
# folder's precompiled set; PRECOMPILED_FROM reuses the precompiled headers of
# another folder's target instead (one with the same compile flags and
# definitions, as a folder linking that folder's fixtures has): each set of
# headers costs more than a test's own compile, so a folder of one or two
# tests would otherwise pay more for it than it saves. SHARES registers the test <name> (test_<name>.cpp)
# as <count> entries, <folder>/<name>/1of<count> and on, each running the
# executable with its share of the rows of the tables that read
# TOVRIN_TEST_ROW_SHARE (tests/support/row_share.h): a table too long for one
# core's time limit then spreads over several. SCREENS runs the folder's
# tests on the offscreen platform with the screens the file lists instead of
# its one screen of 800 × 600, smaller than the main window may be.
function(tovrin_tests folder)
  cmake_parse_arguments(ARG "" "SCREENS;PRECOMPILED_FROM" "LINKS;PRECOMPILE;SHARES" ${ARGN})
  if(ARG_PRECOMPILED_FROM AND ARG_PRECOMPILE)
    message(FATAL_ERROR "tovrin_tests(${folder}): PRECOMPILE and PRECOMPILED_FROM exclude each other")
  endif()
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/test_*.cpp")
  file(GLOB all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(fixtures ${all})
  if(tests)
    list(REMOVE_ITEM fixtures ${tests})
  endif()
  string(REPLACE "/" "_" prefix "${folder}")
  set(links ${ARG_LINKS} Qt6::Test)
  # The first target of the folder owns the precompiled headers; the others
  # reuse them, which needs the same compile flags (they link the same).
  set(precompiled_owner "${ARG_PRECOMPILED_FROM}")
  if(fixtures)
    set(fixture_library "test_${prefix}_fixtures")
    add_library(${fixture_library} STATIC ${fixtures})
    tovrin_track_source_list(${fixture_library} "${fixtures}")
    target_include_directories(${fixture_library} PUBLIC "${PROJECT_SOURCE_DIR}" "${dir}")
    target_compile_options(${fixture_library} PRIVATE ${TOVRIN_TEST_COMPILE_OPTIONS})
    target_link_libraries(${fixture_library} PUBLIC ${links})
    tovrin_test_precompiled(${fixture_library})
    set(links ${fixture_library})
  endif()
  foreach(test_source IN LISTS tests)
    get_filename_component(name "${test_source}" NAME_WE)
    string(REGEX REPLACE "^test_" "" name "${name}")
    set(target "test_${prefix}_${name}")
    add_executable(${target} "${test_source}")
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${dir}")
    target_compile_options(${target} PRIVATE ${TOVRIN_TEST_COMPILE_OPTIONS})
    target_link_libraries(${target} PRIVATE ${links})
    tovrin_test_moc(${target} "${test_source}")
    tovrin_test_precompiled(${target})
    set(platform "offscreen")
    if(ARG_SCREENS)
      set(platform "offscreen:configfile=${ARG_SCREENS}")
    endif()
    set(environment "QT_QPA_PLATFORM=${platform};TOVRIN_TEST_DATA=${dir}")
    list(FIND ARG_SHARES "${name}" shared_at)
    if(shared_at EQUAL -1)
      add_test(NAME "${prefix}/${name}" COMMAND ${target})
      set_tests_properties("${prefix}/${name}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
    else()
      math(EXPR count_at "${shared_at} + 1")
      list(GET ARG_SHARES ${count_at} count)
      list(REMOVE_AT ARG_SHARES ${shared_at} ${count_at})
      if(NOT count MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "tovrin_tests(${folder}): SHARES ${name} needs a count of entries, not \"${count}\"")
      endif()
      foreach(share RANGE 1 ${count})
        add_test(NAME "${prefix}/${name}/${share}of${count}" COMMAND ${target})
        set_tests_properties("${prefix}/${name}/${share}of${count}" PROPERTIES
          ENVIRONMENT "${environment};TOVRIN_TEST_ROW_SHARE=${share}/${count}" TIMEOUT 600)
      endforeach()
    endif()
  endforeach()
  # A name that matches no test would leave its table whole without a word.
  if(ARG_SHARES)
    message(FATAL_ERROR "tovrin_tests(${folder}): SHARES names no test of the folder: ${ARG_SHARES}")
  endif()
endfunction()
