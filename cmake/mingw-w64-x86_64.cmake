# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads)
# and runs the built programs (tests, test discovery) under Wine. Programs
# are linked statically, so that no MinGW runtime library has to be found
# beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# OV_WINDOWS_DEPS: a prefix of the build's own with what the host has no
# Windows build of (GoogleTest cross-built; libcsv, minizip and expat built
# from Debian's sources; links to the header folders of CLI11 and
# nlohmann-json). The host's whole include folder must stay off the
# cross compiler's path: its C library headers break the build.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${OV_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
