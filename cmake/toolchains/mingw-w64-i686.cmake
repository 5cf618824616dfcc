# 32-bit Windows with Debian's MinGW-w64 (posix-threads flavour, so std::thread,
# mutexes and condition variables work). Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SPORTDEVICE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${SPORTDEVICE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPORTDEVICE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SPORTDEVICE_MINGW_PREFIX}-windres)
set(CMAKE_NM ${SPORTDEVICE_MINGW_PREFIX}-nm)
set(CMAKE_OBJDUMP ${SPORTDEVICE_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${SPORTDEVICE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and DLLs carry their runtime (libgcc, libstdc++, winpthreads), so
# they import nothing but Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# Test programs run through Wine: cmake/WindowsBuild.cmake sets the emulator.

# Floating point in SSE2 registers, as on x86-64: the x87 unit's wider
# intermediates would round some scaled values differently. Hosts may call in
# with a 4-byte aligned stack; the compiler realigns where it needs more.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
