# Cross build for 32-bit Windows with Debian's i686 mingw-w64 (DWARF-2
# unwinding, the x87 as the only floating-point unit the code uses).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zeph_mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
