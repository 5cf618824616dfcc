# The Windows build: the four DLLs, their import libraries and .def files in
# one folder, and test programs that run under Wine.

# DLLs and programs share one folder, so programs find the DLLs beside them.
set(SPORTDEVICE_DLL_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${SPORTDEVICE_DLL_DIR})
enable_language(RC)  # resource scripts (the language pack)
# The Windows 7 API level (CancelIoEx, GetModuleHandleEx, message-only windows).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)

if(NOT SPORTDEVICE_BUILD_TESTS)
  return()
endif()
enable_testing()

# GoogleTest from the sources Debian's libgtest-dev ships, built for Windows.
set(SPORTDEVICE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SPORTDEVICE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)  # defines GTest::gtest, GTest::gtest_main

# Wine runs the test programs, in a prefix of this build folder.
find_program(SPORTDEVICE_WINE wine REQUIRED)
set(SPORTDEVICE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine/run-under-wine.in ${CMAKE_BINARY_DIR}/run-under-wine
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine)
set(SPORTDEVICE_WINE_RUNNER ${CMAKE_BINARY_DIR}/run-under-wine)

add_test(NAME wine_prefix_start COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine/wine-prefix start ${SPORTDEVICE_WINEPREFIX})
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
add_test(NAME wine_prefix_stop COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine/wine-prefix stop ${SPORTDEVICE_WINEPREFIX})
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
# Programs with a display get a prefix and server of their own: Wine's desktop
# belongs to the server and keeps the display of the program that opened it.
set(SPORTDEVICE_DISPLAY_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix-display)
add_test(NAME wine_display_prefix_start
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine/wine-prefix start-with-display ${SPORTDEVICE_DISPLAY_WINEPREFIX})
set_tests_properties(wine_display_prefix_start PROPERTIES FIXTURES_SETUP wine_display TIMEOUT 180)
add_test(NAME wine_display_prefix_stop
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine/wine-prefix stop ${SPORTDEVICE_DISPLAY_WINEPREFIX})
set_tests_properties(wine_display_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_display TIMEOUT 60)

# wine_path(<out> <path>): the path as a Windows program sees it (Wine's Z: drive).
function(wine_path out path)
  string(REPLACE "/" "\\\\" windows "${path}")
  set(${out} "Z:${windows}" PARENT_SCOPE)
endfunction()

# windows_test_properties(<test> [TIMEOUT s] [LABELS ...] [ENVIRONMENT ...]):
# a test that runs in the Wine prefix, with a deadline.
function(windows_test_properties test)
  cmake_parse_arguments(WP "" "TIMEOUT;FIXTURE" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT WP_TIMEOUT)
    set(WP_TIMEOUT 60)
  endif()
  if(NOT WP_FIXTURE)
    set(WP_FIXTURE wine)
  endif()
  set(labels windows ${WP_LABELS})
  list(REMOVE_ITEM labels "")
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${WP_FIXTURE} TIMEOUT ${WP_TIMEOUT} LABELS "${labels}")
  if(WP_ENVIRONMENT)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${WP_ENVIRONMENT}")
  endif()
endfunction()

# windows_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...]):
# a GoogleTest program run whole under Wine as one CTest test (listing the
# cases under Wine at build time would cost more than running them).
function(windows_test name)
  cmake_parse_arguments(WT "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${WT_SOURCES})
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${WT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  windows_test_properties(${name} TIMEOUT ${WT_TIMEOUT} LABELS ${WT_LABELS} ENVIRONMENT ${WT_ENVIRONMENT})
endfunction()

# windows_dll_table_tests(<target> ...): for each exported library, a host-side
# test that reads the DLL's export and import directories. Quellon.dll's
# ordinals are part of its interface (hosts bind by ordinal).
function(windows_dll_table_tests)
  foreach(target IN LISTS ARGN)
    get_target_property(exports ${target} EXPORTED_NAMES_FILE)
    set(ordinals OFF)
    if(target STREQUAL "quellon")
      set(ordinals ON)
    endif()
    add_test(NAME ${target}_dll_tables
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:${target}> -DEXPORTS=${exports}
              -DORDINALS=${ordinals} -P ${PROJECT_SOURCE_DIR}/cmake/CheckDllTables.cmake)
    set_tests_properties(${target}_dll_tables PROPERTIES TIMEOUT 30 LABELS windows)
  endforeach()
endfunction()

# The tests' device is the native simulator, radarsim, built for this machine
# (an x86-64 program beside the Windows ones): the one given here, or else one
# built from these sources in a folder of this build.
# The same goes for the decoder's text dump (librallimo.so), compared with Rallimo.dll's.
set(SPORTDEVICE_HOST_RADARSIM "" CACHE FILEPATH "radarsim for this machine; empty: built in <build>/host")
set(SPORTDEVICE_HOST_TEXTS_DUMP "" CACHE FILEPATH "rallimo_texts_dump for this machine; with SPORTDEVICE_HOST_RADARSIM")
if(SPORTDEVICE_HOST_RADARSIM AND SPORTDEVICE_HOST_TEXTS_DUMP)
  set(SPORTDEVICE_RADARSIM ${SPORTDEVICE_HOST_RADARSIM})
  set(SPORTDEVICE_TEXTS_DUMP ${SPORTDEVICE_HOST_TEXTS_DUMP})
  add_custom_target(host_radarsim)
else()
  set(SPORTDEVICE_TEXTS_DUMP ${CMAKE_BINARY_DIR}/host/src/rallimo/rallimo_texts_dump)
  include(ExternalProject)
  set(SPORTDEVICE_RADARSIM ${CMAKE_BINARY_DIR}/host/tools/radarsim/radarsim)
  ExternalProject_Add(host_radarsim
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DSPORTDEVICE_BUILD_TESTS=OFF -DSPORTDEVICE_BUILD_BENCHMARKS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target radarsim rallimo_texts_dump
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${SPORTDEVICE_RADARSIM} ${CMAKE_BINARY_DIR}/host/src/rallimo/rallimo_texts_dump
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# windows_sim_test(<name> SOURCES ... [LIBS ...] [SIM --tcp|--com N|--arg A ...] [TIMEOUT s] [LABELS ...]
#                  [WITH_DISPLAY]):
# a GoogleTest program run under Wine with native simulators beside it
# (cmake/wine/with-radarsim), without a display. WITH_DISPLAY: run it a
# second time, as <name>_with_display, in the prefix that has an Xvfb display,
# with SPORTDEVICE_EXPECT_DESKTOP=1.
function(windows_sim_test name)
  cmake_parse_arguments(WS "WITH_DISPLAY" "TIMEOUT" "SOURCES;LIBS;SIM;LABELS" ${ARGN})
  add_executable(${name} ${WS_SOURCES})
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${WS_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_dependencies(${name} host_radarsim)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wine/with-radarsim ${SPORTDEVICE_RADARSIM} ${WS_SIM}
            -- ${SPORTDEVICE_WINE_RUNNER} $<TARGET_FILE:${name}> --gtest_brief=1)
  windows_test_properties(${name} TIMEOUT ${WS_TIMEOUT} LABELS threads ${WS_LABELS}
                          ENVIRONMENT WINEPREFIX=${SPORTDEVICE_WINEPREFIX})
  if(WS_WITH_DISPLAY)
    add_test(NAME ${name}_with_display
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wine/with-radarsim ${SPORTDEVICE_RADARSIM} ${WS_SIM}
              -- ${SPORTDEVICE_WINE_RUNNER} $<TARGET_FILE:${name}> --gtest_brief=1)
    windows_test_properties(${name}_with_display TIMEOUT ${WS_TIMEOUT} FIXTURE wine_display
                            LABELS threads display ${WS_LABELS}
                            ENVIRONMENT WINEPREFIX=${SPORTDEVICE_DISPLAY_WINEPREFIX}
                                        SPORTDEVICE_WINEPREFIX=${SPORTDEVICE_DISPLAY_WINEPREFIX}
                                        SPORTDEVICE_EXPECT_DESKTOP=1)
    # Both use the same COM port link.
    set_tests_properties(${name} ${name}_with_display PROPERTIES RESOURCE_LOCK ${name}_devices)
  endif()
endfunction()

# resource_library(<target> <output-name> <file.rc> <folder>): a DLL of
# resources only (no code, no entry point, no imports), as language packs are.
function(resource_library target output_name rc folder)
  add_library(${target} SHARED ${rc})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name} PREFIX "" LINKER_LANGUAGE C
    RUNTIME_OUTPUT_DIRECTORY ${folder} ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_options(${target} PRIVATE -nostdlib "LINKER:-e,0")
endfunction()
