# Settings shared by the library's own targets, given per target so that a
# parent project's flags and ours never depend on each other's order.
#
# zeph_faults carries what code needs for its processor faults to become
# failures: unwind tables at trapping instructions, and stack probes so that
# an overflow faults where the unwind information is exact. The library's
# own code is built with it; consumers link zeph::faults for theirs. GCC
# gives both (-fnon-call-exceptions, -fstack-check). Its probes come with
# the prologue, before any object exists; without shrink-wrapping
# (-fno-shrink-wrap) nothing of the body (an inlined constructor) is moved
# ahead of them, so the innermost frame's destructors run too. The probes
# of a dynamic allocation (alloca, a variable-length array) lie outside
# every cleanup region: an overflow there skips the destructors of that
# frame's objects. The clash-protection probes would cover those, but
# leave small frames unprobed, where a store to the frame faults outside
# the call-site table and terminates. clang cannot: it
# accepts -fnon-call-exceptions, but only calls throw in its code, so the
# handlers and destructors around a faulting instruction are dropped or
# never found, and a translated fault ends in std::terminate. A clang build
# therefore translates no fault (runtime/faults_untranslated.cpp), and
# zeph::faults refuses, with a compile error that says why, code built by
# another compiler than GCC, and any code at all in a build that
# translates nothing.
set(ZEPH_FAULT_TRANSLATION OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZEPH_FAULT_TRANSLATION ON)
else()
  message(STATUS "zeph: ${CMAKE_CXX_COMPILER_ID} cannot unwind from a trapping instruction: processor faults "
    "end the process by their signal in this build, and zeph::faults is refused (faults need GCC)")
endif()
add_library(zeph_faults INTERFACE)
add_library(zeph::faults ALIAS zeph_faults)
set_target_properties(zeph_faults PROPERTIES EXPORT_NAME faults)
set(zeph_faults_refusal
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/cmake/faults_refused.cpp>
  $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_DATADIR}/zeph/faults_refused.cpp>)
if(ZEPH_FAULT_TRANSLATION)
  target_compile_options(zeph_faults INTERFACE -fnon-call-exceptions -fstack-check -fno-shrink-wrap)
  target_sources(zeph_faults INTERFACE "$<$<NOT:$<CXX_COMPILER_ID:GNU>>:${zeph_faults_refusal}>")
else()
  target_sources(zeph_faults INTERFACE ${zeph_faults_refusal})
endif()

# The output road crosses many small functions in separate files; link-time
# optimisation inlines them. Objects stay fat, so that the installed
# libraries link without LTO too.
set(zeph_ipo FALSE)
if(ZEPH_LTO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ZEPH_SANITIZED)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT zeph_ipo LANGUAGES CXX)
endif()

# The one warning set, in every build; ZEPH_WERROR (CI) only makes the
# warnings errors.
set(zeph_warnings -Wall -Wextra -Wpedantic)
if(ZEPH_WERROR)
  list(APPEND zeph_warnings -Werror)
endif()

# Gives one of the library's own targets its language level, warnings,
# fault flags and optimisation.
function(zeph_target_settings target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE ${zeph_warnings})
  # One section per function and object, so that a program's link can drop
  # what it never reaches (--gc-sections).
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
  # Calls into shared libraries (the C library's stream locks on every
  # operation of a threaded program) through the global offset table, not
  # a jump table: one indirect call instead of a call and an indirect jump.
  # A static link relaxes them to direct calls.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_compile_options(${target} PRIVATE -fno-plt)
  endif()
  if(ZEPH_FAULT_TRANSLATION)
    target_link_libraries(${target} PRIVATE zeph_faults)
  endif()
  if(zeph_ipo)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
    target_compile_options(${target} PRIVATE -ffat-lto-objects)
  endif()
endfunction()

# The public headers, for every target that compiles against them: the
# sources' and the generated ones in the build tree, the installed ones
# after installation.
add_library(zeph_public_headers INTERFACE)
target_include_directories(zeph_public_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The private headers of a folder: <name>_headers carries only the folder,
# for the layers' own objects; <name>_internal adds the library the tree
# links (zeph_tree), for programs and tests. Never installed.
function(zeph_private_headers name)
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name}_internal INTERFACE)
  target_link_libraries(${name}_internal INTERFACE ${name}_headers zeph_tree)
endfunction()

# A layer of the one library: an object library whose objects go into
# zeph (see cmake/library.cmake). The objects are position-independent
# unless an archive is asked for without (CMAKE_POSITION_INDEPENDENT_CODE
# OFF), so that the archive links into shared libraries, and hidden but for
# the entries marked ZEPH_API, so that the shared library exports those
# alone.
set(zeph_pic ON)
if(DEFINED CMAKE_POSITION_INDEPENDENT_CODE AND NOT BUILD_SHARED_LIBS)
  set(zeph_pic ${CMAKE_POSITION_INDEPENDENT_CODE})
endif()
function(zeph_library name)
  add_library(${name} OBJECT ${ARGN})
  zeph_target_settings(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ${zeph_pic} CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC zeph_public_headers)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  zeph_private_headers(${name})
  set_property(GLOBAL APPEND PROPERTY zeph_layers ${name})
endfunction()

# A library of the build tree over the one library (the program frame):
# an archive with private headers of its own.
function(zeph_tree_library name)
  add_library(${name} STATIC ${ARGN})
  zeph_target_settings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC zeph_tree)
  zeph_private_headers(${name})
  target_link_libraries(${name}_internal INTERFACE ${name})
endfunction()

# Links `target` to the private headers of other folders, in the build tree
# only: a layer takes the headers alone (its objects are in the library
# already), everything else the library with them.
function(zeph_uses_internals target)
  get_target_property(type ${target} TYPE)
  set(suffix internal)
  if(type STREQUAL "OBJECT_LIBRARY")
    set(suffix headers)
  endif()
  foreach(library IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:${library}_${suffix}>)
  endforeach()
endfunction()
