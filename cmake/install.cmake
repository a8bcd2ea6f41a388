# Installation: public headers under include/zeph, the static libraries,
# the programs, a CMake package (zeph::zeph) and a relocatable pkg-config file.
include(CMakePackageConfigHelpers)

add_library(zeph INTERFACE)
target_link_libraries(zeph INTERFACE zeph_real_format)
add_library(zeph::zeph ALIAS zeph)

install(FILES
  runtime/failure.hpp
  text_output/afcb.hpp text_output/file_io.hpp text_output/library.hpp text_output/text_io.hpp
  real_format/image.hpp real_format/real_io.hpp real_format/zeph.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zeph)
install(TARGETS zeph zeph_real_format zeph_text_output zeph_runtime EXPORT zephTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zeph-demo zeph-image RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zeph)
install(EXPORT zephTargets NAMESPACE zeph:: DESTINATION ${package_dir})
configure_package_config_file(cmake/zephConfig.cmake.in ${CMAKE_BINARY_DIR}/zephConfig.cmake
  INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zephConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zephConfig.cmake ${CMAKE_BINARY_DIR}/zephConfigVersion.cmake
  DESTINATION ${package_dir})

set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ZEPH_PC_TO_PREFIX /prefix/${pc_dir} /prefix)
string(REGEX REPLACE "/$" "" ZEPH_PC_TO_PREFIX "${ZEPH_PC_TO_PREFIX}")
configure_file(cmake/zeph.pc.in ${CMAKE_BINARY_DIR}/zeph.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zeph.pc DESTINATION ${pc_dir})
