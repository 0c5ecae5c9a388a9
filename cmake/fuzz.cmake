# libFuzzer targets: a native clang build with AddressSanitizer and UBSan,
#   cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF
#   cmake --build build/fuzz --target vantrel_fuzzers
# Each target is also a CTest test, fuzz_<name>, that runs it for a few seconds
# (scripts/test); scripts/fuzz [seconds] runs every one of them for long.
#
# vantrel_add_fuzzer(<name> SOURCES <files...> [LIBS <libs...>] [SEEDS <dir or maker>])
# Builds fuzz_<name> from the sources (one of them defines
# LLVMFuzzerTestOneInput) and the libraries. SEEDS is either a folder of seed
# files beside the calling CMakeLists.txt, or a maker that writes seed files
# into the folder it is given as its one argument (and may keep what it
# made there before), run at test time: an
# executable target of the build (defined before the call), or a script beside
# the calling CMakeLists.txt. The corpus that grows from the seeds lives in
# build/fuzz/corpus/<name>, and whatever the fuzzer finds (crashes, leaks,
# sanitizer reports, inputs slower than 25 s) in build/fuzz/findings/<name>.
# Outside the fuzz build the function does nothing.
#
# Clang takes only UTF-8 as execution charset, while the program's code is
# compiled with GBK. The test fuzz_narrow_literals checks that every
# translation unit linked into a fuzz target writes the non-ASCII bytes of its
# narrow literals as escapes (as the portable core does), so the fuzzed code
# holds the same bytes as in the real builds. Code compiled with
# -fexec-charset=UTF-8 in the real builds too (the engine's) is left out: a
# fuzz target of such code gives its own sources the same option (e.g.
# engine_options(fuzz_<name>)).

option(VANTREL_FUZZ "Native clang build of the libFuzzer targets" OFF)
set(VANTREL_FUZZ_TEST_SECONDS 5 CACHE STRING "How long the CTest test of each fuzz target runs it")

if(VANTREL_FUZZ)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs a native clang build: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
  # Every object carries libFuzzer's coverage; only the fuzz targets link its main.
  set(VANTREL_FUZZ_FLAGS -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  add_compile_options(${VANTREL_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(vantrel_fuzzers)
  set(VANTREL_FUZZ_MANIFESTS ${CMAKE_BINARY_DIR}/fuzzers)
  add_test(NAME fuzz_narrow_literals
           COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/narrow-literals ${CMAKE_BINARY_DIR}/compile_commands.json
                   ${VANTREL_FUZZ_MANIFESTS})
endif()

function(vantrel_add_fuzzer name)
  cmake_parse_arguments(arg "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT VANTREL_FUZZ)
    return()
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vantrel_add_fuzzer(${name}): no SOURCES")
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vantrel_fuzzers ${target})

  set(seeds "")
  if(arg_SEEDS)
    if(TARGET ${arg_SEEDS})
      set(seeds "seed_maker=$<TARGET_FILE:${arg_SEEDS}>\n")
      add_dependencies(vantrel_fuzzers ${arg_SEEDS})
    elseif(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${arg_SEEDS})
      set(seeds "seeds=${CMAKE_CURRENT_SOURCE_DIR}/${arg_SEEDS}\n")
    elseif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${arg_SEEDS})
      set(seeds "seed_maker=${CMAKE_CURRENT_SOURCE_DIR}/${arg_SEEDS}\n")
    else()
      message(FATAL_ERROR "vantrel_add_fuzzer(${name}): SEEDS ${arg_SEEDS} is no target, folder or file")
    endif()
  endif()
  set_property(GLOBAL PROPERTY VANTREL_FUZZER_SEEDS_${name} "${seeds}")
  # The manifest lists the fuzzer's sources, which are known only once every
  # folder has added its own to the libraries.
  # (A deferred call reads its arguments when it runs: the name goes in as it is now.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _vantrel_write_fuzzer_manifest [[${name}]])")

  add_test(NAME ${target}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-run ${VANTREL_FUZZ_MANIFESTS}/${name}.fuzzer
                   ${VANTREL_FUZZ_TEST_SECONDS})
endfunction()

# The sources of a target and of the project's libraries it links, at any depth.
function(_vantrel_collect_sources target out_var)
  get_property(seen GLOBAL PROPERTY _vantrel_seen_targets)
  if(target IN_LIST seen OR NOT TARGET ${target})
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _vantrel_seen_targets ${target})
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(found "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(c|cc|cpp)$")
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND found ${source})
    endif()
  endforeach()
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    _vantrel_collect_sources(${lib} more)
    list(APPEND found ${more})
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

function(_vantrel_write_fuzzer_manifest name)
  set_property(GLOBAL PROPERTY _vantrel_seen_targets "")
  _vantrel_collect_sources(fuzz_${name} sources)
  list(REMOVE_DUPLICATES sources)
  list(JOIN sources "\nsource=" source_lines)
  get_property(seeds GLOBAL PROPERTY VANTREL_FUZZER_SEEDS_${name})
  file(GENERATE OUTPUT ${VANTREL_FUZZ_MANIFESTS}/${name}.fuzzer
       CONTENT "name=${name}\nprogram=$<TARGET_FILE:fuzz_${name}>\nwork=${CMAKE_BINARY_DIR}\n${seeds}source=${source_lines}\n")
endfunction()
