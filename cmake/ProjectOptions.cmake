# Warnings and sanitizers, applied per target (kept private so hosts never inherit them).

set(SPORTDEVICE_WARNINGS -Wall -Wextra -Wpedantic)

if(SPORTDEVICE_SANITIZE STREQUAL "address")
  set(SPORTDEVICE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(SPORTDEVICE_SANITIZE STREQUAL "thread")
  set(SPORTDEVICE_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT SPORTDEVICE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "SPORTDEVICE_SANITIZE must be empty, address or thread")
endif()
if(SPORTDEVICE_SANITIZER_FLAGS)
  # Everything in the tree, including test binaries, is built with the same sanitizer.
  add_compile_options(${SPORTDEVICE_SANITIZER_FLAGS})
  add_link_options(${SPORTDEVICE_SANITIZER_FLAGS})
endif()

# With clang's shared sanitizer runtime (the fuzz preset) every program of the
# build tree, also one run during the build (the man pages), finds that
# runtime through its rpath.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_EXE_LINKER_FLAGS MATCHES "shared-libsan")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir OUTPUT_VARIABLE SPORTDEVICE_CLANG_RUNTIME_DIR
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(SPORTDEVICE_CLANG_RUNTIME_DIR)
    list(APPEND CMAKE_BUILD_RPATH ${SPORTDEVICE_CLANG_RUNTIME_DIR})
  endif()
endif()

# project_target(<target>): the project's common compile settings.
function(project_target target)
  target_compile_options(${target} PRIVATE ${SPORTDEVICE_WARNINGS})
endfunction()

# project_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [ENVIRONMENT VAR=value ...] [WINDOWS])
# One GoogleTest executable, registered test by test with CTest. WINDOWS: the
# test also makes sense in the Windows build, where it runs under Wine as one
# CTest test per program (see cmake/WindowsBuild.cmake).
function(project_test name)
  if(NOT SPORTDEVICE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PT "WINDOWS" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT PT_TIMEOUT)
    set(PT_TIMEOUT 60)
  endif()
  if(WIN32)
    if(PT_WINDOWS)
      windows_test(${name} SOURCES ${PT_SOURCES} LIBS ${PT_LIBS} LABELS ${PT_LABELS} TIMEOUT ${PT_TIMEOUT}
                   ENVIRONMENT ${PT_ENVIRONMENT})
    endif()
    return()
  endif()
  add_executable(${name} ${PT_SOURCES})
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${PT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(PT_PROPERTIES TIMEOUT ${PT_TIMEOUT})
  if(PT_LABELS)
    list(APPEND PT_PROPERTIES LABELS "${PT_LABELS}")
  endif()
  if(PT_ENVIRONMENT)
    list(APPEND PT_PROPERTIES ENVIRONMENT "${PT_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 30
    PROPERTIES ${PT_PROPERTIES})
endfunction()

# project_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark program (not a test).
function(project_benchmark name)
  if(NOT SPORTDEVICE_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(PB "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${PB_SOURCES})
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${PB_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
