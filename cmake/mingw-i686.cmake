# 32-bit Windows: the program we ship. This machine cannot run it, so no emulator.
set(VANTREL_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR i686)
