# The one library for users, zeph::zeph: the objects of every layer in one
# archive, or with BUILD_SHARED_LIBS in one shared library (soname
# libzeph.so.<major>) that exports the entries marked ZEPH_API and nothing
# else. The tree's own programs and tests link zeph_tree, which is the
# archive: in a shared build an archive of the same objects is made for
# them, since they reach the library's internals.
if(BUILD_SHARED_LIBS AND WIN32)
  message(FATAL_ERROR "zeph: on Windows the library is built as an archive only (BUILD_SHARED_LIBS=OFF)")
endif()

get_property(zeph_layer_targets GLOBAL PROPERTY zeph_layers)
set(zeph_objects)
foreach(layer IN LISTS zeph_layer_targets)
  list(APPEND zeph_objects $<TARGET_OBJECTS:${layer}>)
endforeach()

# Gives a library made of the layers' objects what its users need.
function(zeph_whole_library name type)
  add_library(${name} ${type} ${zeph_objects})
  zeph_target_settings(${name})
  target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:zeph_public_headers>)
endfunction()

if(BUILD_SHARED_LIBS)
  zeph_whole_library(zeph SHARED)
  set_target_properties(zeph PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  # Every symbol resolved when the library is linked, not in its users.
  if(NOT APPLE)
    target_link_options(zeph PRIVATE -Wl,--no-undefined)
  endif()
  zeph_whole_library(zeph_archive STATIC)
  set_target_properties(zeph_archive PROPERTIES OUTPUT_NAME zeph_tree)
  set(zeph_tree_target zeph_archive)
else()
  zeph_whole_library(zeph STATIC)
  set(zeph_tree_target zeph)
endif()
add_library(zeph::zeph ALIAS zeph)
target_sources(zeph PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/include FILES
  include/zeph/api.hpp include/zeph/failure.hpp include/zeph/fault_scope.hpp include/zeph/image.hpp
  include/zeph/library.hpp include/zeph/real_io.hpp include/zeph/text_io.hpp include/zeph/zeph.hpp)
target_sources(zeph PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_BINARY_DIR}/include FILES
  ${PROJECT_BINARY_DIR}/include/zeph/version.hpp)

add_library(zeph_tree INTERFACE)
target_link_libraries(zeph_tree INTERFACE ${zeph_tree_target})
