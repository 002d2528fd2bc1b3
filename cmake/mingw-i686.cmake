# Cross build for 32-bit Windows with Debian's mingw-w64 (posix threads, for std::thread and
# std::mutex), run under Wine for the tests: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KOVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KOVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVO_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KOVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic instead of the x87 stack, whose 80-bit intermediates round differently from the
# Linux build's: the card and every stretch then come out bit for bit the same.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# One exe that needs only Windows' own DLLs (libstdc++, libgcc and winpthread linked in), and
# the 4 GB address space a 32-bit process gets on 64-bit Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--large-address-aware")

# CTest runs the test binaries through Wine, in a prefix of the build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
