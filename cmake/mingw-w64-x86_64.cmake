# Cross build for 64-bit Windows with Debian's mingw-w64 (the -posix variant,
# which has std::thread), linked statically so the programs need no DLLs,
# and run under wine: CTest starts every test program through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every wine call of a build tree uses one prefix inside it, made on first use:
# quiet, and without the installers that a new prefix would otherwise ask for.
find_program(KREL_WINE NAMES wine REQUIRED)
find_program(KREL_WINESERVER NAMES wineserver REQUIRED)
set(KREL_WINE_ENV
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
# Without address randomization: Debian's wine64 has no preloader to reserve
# the fixed addresses wine needs, and about one start in a thousand failed
# with "failed to map the shared user data" while randomization was on.
find_program(KREL_SETARCH NAMES setarch REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${KREL_WINE_ENV} ${KREL_SETARCH} -R ${KREL_WINE})
