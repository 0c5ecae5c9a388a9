# libjpeg-turbo, libpng and (for the engine) libqrencode for the Windows builds.
# Debian ships no MinGW builds of them, so they are cross-built here from
# Debian's source packages (which carry Debian's security patches), fetched by
# scripts/install-deps into third_party/src. The fuzz build compiles the
# picture libraries' sources natively with its own sanitizers and coverage, so
# that the fuzzer sees into the decoders and not just our calls.
include(ExternalProject)

set(VANTREL_SOURCE_PACKAGES ${PROJECT_SOURCE_DIR}/third_party/src)
set(VANTREL_UNPACKED ${PROJECT_SOURCE_DIR}/build/src)

# Unpacks a Debian source package (applying its patches) once, shared by all
# builds. When the package's Debian part is missing (the archive could not
# serve it; scripts/install-deps checked the rest against the .dsc), the
# upstream tarball is unpacked alone. `.vantrel-unpacked` in the folder says
# which was done; the release's notices repeat it.
function(vantrel_unpack_source package out_var)
  file(GLOB dsc ${VANTREL_SOURCE_PACKAGES}/${package}_*.dsc)
  if(NOT dsc)
    message(FATAL_ERROR "No ${package} source package in ${VANTREL_SOURCE_PACKAGES}: run scripts/install-deps")
  endif()
  list(GET dsc 0 dsc)
  set(dir ${VANTREL_UNPACKED}/${package})
  if(NOT EXISTS ${dir}/.vantrel-unpacked)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${VANTREL_UNPACKED})
    file(STRINGS ${dsc} listed REGEX "^ [0-9a-f]+ [0-9]+ [^ ]+$")
    set(debian_part "")
    set(upstream "")
    foreach(line IN LISTS listed)
      string(REGEX REPLACE "^ [0-9a-f]+ [0-9]+ " "" name "${line}")
      if(name MATCHES "\\.debian\\.tar\\.")
        set(debian_part ${name})
      elseif(name MATCHES "\\.orig\\.tar\\.")
        set(upstream ${name})
      endif()
    endforeach()
    if(debian_part STREQUAL "" OR EXISTS ${VANTREL_SOURCE_PACKAGES}/${debian_part})
      execute_process(COMMAND dpkg-source --no-check -x ${dsc} ${dir}
                      OUTPUT_QUIET RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "dpkg-source failed for ${dsc}")
      endif()
      get_filename_component(how ${dsc} NAME)
      set(how "Debian source package ${how}, unpacked with dpkg-source (Debian's patches applied)")
    else()
      message(WARNING "${package}: ${debian_part} is missing; building from the upstream tarball "
                      "${upstream} alone, without Debian's changes")
      set(scratch ${VANTREL_UNPACKED}/${package}.unpacking)
      file(REMOVE_RECURSE ${scratch})
      file(ARCHIVE_EXTRACT INPUT ${VANTREL_SOURCE_PACKAGES}/${upstream} DESTINATION ${scratch})
      file(GLOB top LIST_DIRECTORIES true ${scratch}/*)
      list(LENGTH top count)
      if(NOT count EQUAL 1)
        message(FATAL_ERROR "${upstream} does not hold one top folder")
      endif()
      file(RENAME ${top} ${dir})
      file(REMOVE_RECURSE ${scratch})
      set(how "upstream tarball ${upstream} alone (its Debian part ${debian_part} was not to be had)")
    endif()
    file(WRITE ${dir}/.vantrel-unpacked "${how}\n")
  endif()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

vantrel_unpack_source(libjpeg-turbo jpeg_src)
vantrel_unpack_source(libpng1.6 png_src)
if(WIN32)
  vantrel_unpack_source(qrencode qrencode_src)
endif()

set(deps_prefix ${CMAKE_BINARY_DIR}/deps)
set(toolchain_args
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=${deps_prefix}
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
set(jpeg_args "")
if(VANTREL_FUZZ)
  list(JOIN VANTREL_FUZZ_FLAGS " " fuzz_flags)
  list(APPEND toolchain_args -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} "-DCMAKE_C_FLAGS=${fuzz_flags}")
  # The assembly paths would hide the decoder's work from the sanitizers.
  set(jpeg_args -DWITH_SIMD=OFF)
else()
  # The sub-builds run in folders of their own: hand them an absolute path.
  get_filename_component(toolchain_file "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  list(APPEND toolchain_args -DCMAKE_TOOLCHAIN_FILE=${toolchain_file})
endif()

find_library(VANTREL_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(VANTREL_ZLIB_INCLUDE zlib.h REQUIRED)

ExternalProject_Add(jpeg_external
  SOURCE_DIR ${jpeg_src}
  CMAKE_ARGS ${toolchain_args} -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF ${jpeg_args}
  BUILD_BYPRODUCTS ${deps_prefix}/lib/libjpeg.a
  UPDATE_DISCONNECTED ON)

ExternalProject_Add(png_external
  SOURCE_DIR ${png_src}
  CMAKE_ARGS ${toolchain_args} -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
             -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=${VANTREL_ZLIB_STATIC}
             -DZLIB_INCLUDE_DIR=${VANTREL_ZLIB_INCLUDE}
  BUILD_BYPRODUCTS ${deps_prefix}/lib/libpng16.a
  UPDATE_DISCONNECTED ON)

# libqrencode alone: no command-line tool (it would need libpng), no tests.
# The native builds take Debian's (engine/core).
if(WIN32)
  ExternalProject_Add(qrencode_external
    SOURCE_DIR ${qrencode_src}
    CMAKE_ARGS ${toolchain_args} -DBUILD_SHARED_LIBS=OFF -DWITH_TOOLS=OFF -DWITH_TESTS=OFF
               -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_Iconv=ON
    BUILD_BYPRODUCTS ${deps_prefix}/lib/libqrencode.a
    UPDATE_DISCONNECTED ON)
endif()

# CMake insists that an imported target's include folder exists at configure time.
file(MAKE_DIRECTORY ${deps_prefix}/include)

add_library(vantrel_jpeg STATIC IMPORTED GLOBAL)
set_target_properties(vantrel_jpeg PROPERTIES
  IMPORTED_LOCATION ${deps_prefix}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${deps_prefix}/include)
add_dependencies(vantrel_jpeg jpeg_external)

add_library(vantrel_png STATIC IMPORTED GLOBAL)
set_target_properties(vantrel_png PROPERTIES
  IMPORTED_LOCATION ${deps_prefix}/lib/libpng16.a
  INTERFACE_INCLUDE_DIRECTORIES "${deps_prefix}/include;${VANTREL_ZLIB_INCLUDE}"
  INTERFACE_LINK_LIBRARIES ${VANTREL_ZLIB_STATIC})
add_dependencies(vantrel_png png_external)

if(WIN32)
  add_library(vantrel_qrencode STATIC IMPORTED GLOBAL)
  set_target_properties(vantrel_qrencode PROPERTIES
    IMPORTED_LOCATION ${deps_prefix}/lib/libqrencode.a
    INTERFACE_INCLUDE_DIRECTORIES ${deps_prefix}/include)
  add_dependencies(vantrel_qrencode qrencode_external)
endif()
