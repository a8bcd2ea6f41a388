# Installation: the public headers of include/zeph as they are, the one
# library (an archive, or the shared library with its soname link), a CMake
# package (zeph::zeph, zeph::faults), relocatable pkg-config modules (zeph,
# and zeph-faults with the fault flags), and the programs, when they are
# built, with the manual page and bash completion of zeph-image.
include(CMakePackageConfigHelpers)

install(TARGETS zeph zeph_faults EXPORT zephTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(zeph_programs)
  install(TARGETS zeph-demo zeph-image RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/tools/image/zeph-image.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES tools/image/zeph-image.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME zeph-image)
endif()

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)
install(EXPORT zephTargets NAMESPACE zeph:: DESTINATION ${package_dir})
configure_package_config_file(cmake/zephConfig.cmake.in ${PROJECT_BINARY_DIR}/zephConfig.cmake
  INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zephConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zephConfig.cmake ${PROJECT_BINARY_DIR}/zephConfigVersion.cmake
  DESTINATION ${package_dir})

# The fault flags are those of zeph::faults for the compiler of this build.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ZEPH_PC_TO_PREFIX /prefix/${pc_dir} /prefix)
string(REGEX REPLACE "/$" "" ZEPH_PC_TO_PREFIX "${ZEPH_PC_TO_PREFIX}")
get_target_property(zeph_fault_flags zeph_faults INTERFACE_COMPILE_OPTIONS)
if(NOT zeph_fault_flags)
  set(zeph_fault_flags "")
endif()
list(JOIN zeph_fault_flags " " ZEPH_PC_FAULT_FLAGS)
configure_file(cmake/zeph.pc.in ${PROJECT_BINARY_DIR}/zeph.pc @ONLY)
configure_file(cmake/zeph-faults.pc.in ${PROJECT_BINARY_DIR}/zeph-faults.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeph.pc ${PROJECT_BINARY_DIR}/zeph-faults.pc DESTINATION ${pc_dir})
# What zeph::faults compiles into code it refuses (see cmake/targets.cmake).
install(FILES cmake/faults_refused.cpp DESTINATION ${CMAKE_INSTALL_DATADIR}/zeph)
