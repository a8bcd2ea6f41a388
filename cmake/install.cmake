# Installation: the public headers of include/zeph as they are, the static
# libraries, the programs with the manual page and bash completion of
# zeph-image, a CMake package (zeph::zeph, zeph::faults) and a
# relocatable pkg-config file.
include(CMakePackageConfigHelpers)

add_library(zeph INTERFACE)
target_link_libraries(zeph INTERFACE zeph_real_format)
target_compile_features(zeph INTERFACE cxx_std_20)
target_sources(zeph INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/include FILES
  include/zeph/failure.hpp include/zeph/fault_scope.hpp include/zeph/image.hpp include/zeph/library.hpp
  include/zeph/real_io.hpp include/zeph/text_io.hpp include/zeph/zeph.hpp include/zeph/api.hpp)
target_sources(zeph INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_BINARY_DIR}/include FILES
  ${PROJECT_BINARY_DIR}/include/zeph/version.hpp)
add_library(zeph::zeph ALIAS zeph)

install(TARGETS zeph zeph_faults zeph_real_format zeph_image zeph_text_output zeph_runtime EXPORT zephTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zeph-demo zeph-image RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES tools/image/zeph-image.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES tools/image/zeph-image.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME zeph-image)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)
install(EXPORT zephTargets NAMESPACE zeph:: DESTINATION ${package_dir})
configure_package_config_file(cmake/zephConfig.cmake.in ${PROJECT_BINARY_DIR}/zephConfig.cmake
  INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zephConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zephConfig.cmake ${PROJECT_BINARY_DIR}/zephConfigVersion.cmake
  DESTINATION ${package_dir})

set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ZEPH_PC_TO_PREFIX /prefix/${pc_dir} /prefix)
string(REGEX REPLACE "/$" "" ZEPH_PC_TO_PREFIX "${ZEPH_PC_TO_PREFIX}")
configure_file(cmake/zeph.pc.in ${PROJECT_BINARY_DIR}/zeph.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeph.pc DESTINATION ${pc_dir})
