# What the cross builds for Windows with Debian's mingw-w64 share, for the
# target triple that the including toolchain file sets (the posix threads
# variant, for std::thread); the programs and tests run under wine. They are
# linked statically, so that no run-time DLL needs to be found beside them.
set(CMAKE_SYSTEM_NAME Windows)
find_program(zeph_mingw_cxx NAMES ${zeph_mingw_triple}-g++-posix ${zeph_mingw_triple}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${zeph_mingw_cxx})
find_program(zeph_mingw_cc NAMES ${zeph_mingw_triple}-gcc-posix ${zeph_mingw_triple}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${zeph_mingw_cc})
set(CMAKE_RC_COMPILER ${zeph_mingw_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zeph_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
