# libjpeg-turbo and libpng for the Windows builds. Debian ships no MinGW builds of
# them, so they are cross-built here from Debian's source packages (which carry
# Debian's security patches), fetched by scripts/install-deps into third_party/src.
# The fuzz build compiles the same sources natively with its own sanitizers and
# coverage, so that the fuzzer sees into the decoders and not just our calls.
include(ExternalProject)

set(VANTREL_SOURCE_PACKAGES ${PROJECT_SOURCE_DIR}/third_party/src)
set(VANTREL_UNPACKED ${PROJECT_SOURCE_DIR}/build/src)

# Unpacks a Debian source package (applying its patches) once, shared by all builds.
function(vantrel_unpack_source package out_var)
  file(GLOB dsc ${VANTREL_SOURCE_PACKAGES}/${package}_*.dsc)
  if(NOT dsc)
    message(FATAL_ERROR "No ${package} source package in ${VANTREL_SOURCE_PACKAGES}: run scripts/install-deps")
  endif()
  list(GET dsc 0 dsc)
  set(dir ${VANTREL_UNPACKED}/${package})
  if(NOT EXISTS ${dir}/CMakeLists.txt)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${VANTREL_UNPACKED})
    execute_process(COMMAND dpkg-source --no-check -x ${dsc} ${dir}
                    OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-source failed for ${dsc}")
    endif()
  endif()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

vantrel_unpack_source(libjpeg-turbo jpeg_src)
vantrel_unpack_source(libpng1.6 png_src)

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
