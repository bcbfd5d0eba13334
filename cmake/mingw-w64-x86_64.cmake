# mingw-w64-x86_64.cmake: cross-builds the programs for 64-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64-posix). The posix thread model is the one whose GCC has
# std::thread; its runtime is linked in statically, so the .exe files need no DLL of its own.
# With Debian's wine64 installed, the built programs and tests run under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVEX_MINGW_PREFIX}-windres)
set(CMAKE_STRIP ${MORVEX_MINGW_PREFIX}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${MORVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 keeps its loader outside PATH; tests and test discovery run through it.
find_program(MORVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT MORVEX_WINE)
  find_program(MORVEX_WINE NAMES wine64 wine)
endif()
if(MORVEX_WINE AND EXISTS "${MORVEX_WINE}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEX_WINE})
endif()

# The libraries that MinGW-w64 lacks (libarchive with liblzma and bzip2, libpng, giflib), built
# static from Debian's sources by tools/windows-libs.sh into build/windows-libs; zlib is Debian's
# libz-mingw-w64-dev, taken static so that the programs need no DLL beside them.
set(MORVEX_WINDOWS_LIBS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-libs"
    CACHE PATH "The prefix of the cross-built libraries (tools/windows-libs.sh)")
if(EXISTS "${MORVEX_WINDOWS_LIBS}/stamp")
  get_filename_component(MORVEX_WINDOWS_LIBS "${MORVEX_WINDOWS_LIBS}" REALPATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "${MORVEX_WINDOWS_LIBS}")
endif()
set(ZLIB_USE_STATIC_LIBS ON)
set(PNG_USE_STATIC_LIBS ON)
