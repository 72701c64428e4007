# Cross-compiles zel_vazu.exe for 32-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEL_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${ZEL_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${ZEL_MINGW_PREFIX}-windres)
set(CMAKE_AR ${ZEL_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZEL_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${ZEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The exe carries its runtime: no libgcc, libstdc++ or winpthread DLL has to lie beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A release exe carries no symbols: half the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Resource scripts are UTF-8 (they hold Japanese strings).
set(CMAKE_RC_FLAGS_INIT "-c 65001")

# Every Windows the program supports has SSE2; the resampler's vector loops use it. Callbacks from
# the system may arrive with a 4-byte aligned stack, so functions realign it where they need to.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
