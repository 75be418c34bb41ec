# Cross-builds the Windows console programs on Linux with MinGW-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix compilers give std::thread and the other C++ threading parts.
# Test executables run under wine, which CTest starts through the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMI_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(LUMI_WINE NAMES wine wine64)
if(LUMI_WINE)
    # CTest starts the test programs through a wrapper that starts again only
    # a program that wine failed to start at all (cmake/wine_start.sh).
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${LUMI_WINE})
endif()
