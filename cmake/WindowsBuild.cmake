# The Windows build: the four DLLs, their import libraries and .def files in
# one folder, and test programs that run under Wine.

# DLLs and programs share one folder, so programs find the DLLs beside them.
set(SPORTDEVICE_DLL_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${SPORTDEVICE_DLL_DIR})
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

# wine_path(<out> <path>): the path as a Windows program sees it (Wine's Z: drive).
function(wine_path out path)
  string(REPLACE "/" "\\\\" windows "${path}")
  set(${out} "Z:${windows}" PARENT_SCOPE)
endfunction()

# windows_test_properties(<test> [TIMEOUT s] [LABELS ...] [ENVIRONMENT ...]):
# a test that runs in the Wine prefix, with a deadline.
function(windows_test_properties test)
  cmake_parse_arguments(WP "" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT WP_TIMEOUT)
    set(WP_TIMEOUT 60)
  endif()
  set(props FIXTURES_REQUIRED wine TIMEOUT ${WP_TIMEOUT} LABELS "windows;${WP_LABELS}")
  if(WP_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${WP_ENVIRONMENT}")
  endif()
  set_tests_properties(${test} PROPERTIES ${props})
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
