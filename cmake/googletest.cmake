# GoogleTest and GoogleMock for the tests. The installed libraries are built
# for one C++ standard library (Debian's for libstdc++); a build on another
# (libc++), or a machine without them, builds both from their sources with
# this build's compiler and flags.
set(ZEPH_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, used when no installed GTest fits")

if(NOT ZEPH_LIBCXX)
  find_package(GTest QUIET)
endif()
if(NOT GTest_FOUND)
  set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with this project (never: it serves the tests only)")
  # The sources name their targets GTest::gtest, GTest::gmock and the
  # _main forms, as the installed package does.
  add_subdirectory(${ZEPH_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
