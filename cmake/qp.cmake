# Shared flags and helpers for every project target.

add_library(qp_flags INTERFACE)
target_include_directories(qp_flags INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(qp_flags INTERFACE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Narrow literals become the GBK bytes the program works in. GB18030 gives the
  # same two bytes as GBK for every character GBK has (checked over the whole
  # table with glibc's iconv) and, unlike GBK, also encodes the U+00B5 that
  # libstdc++'s <chrono> holds, so that header still compiles.
  target_compile_options(qp_flags INTERFACE -finput-charset=UTF-8 -fexec-charset=GB18030)
  # GCC 12 at -O3 reports overlaps and overflows inside libstdc++'s string and
  # vector code that cannot happen (GCC bugs 105329, 105651, 106199); every
  # other warning of a release build is an error, so that there stay none.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(qp_flags INTERFACE
                           $<$<CONFIG:Release>:-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread>)
  endif()
  target_compile_options(qp_flags INTERFACE $<$<CONFIG:Release>:-Werror>)
endif()
if(QP_SANITIZE)
  target_compile_options(qp_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=undefined)
  target_link_options(qp_flags INTERFACE -fsanitize=address,undefined)
  # The sanitizers' records of every check hold millions of pointers, each a
  # relocation in a position-independent program: a third of its size on disk
  # and of its start. Test programs need no address randomisation.
  target_link_options(qp_flags INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(QP_TSAN)
  target_compile_options(qp_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qp_flags INTERFACE -fsanitize=thread)
endif()
if(QP_FUZZ)
  target_compile_options(qp_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -g -fno-omit-frame-pointer)
  target_link_options(qp_flags INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(qp_flags INTERFACE QP_FUZZING=1)
  # libFuzzer clears and reads every counter of the program around each input:
  # a function nothing calls is left out with its counters, and a target that
  # links a few classes of a large library pays only for what it can reach.
  # ASan's records of the globals must not hold every global, and what they
  # point at, in the program: each is kept with its global alone.
  target_compile_options(qp_flags INTERFACE -ffunction-sections -fdata-sections
                                            -fsanitize-address-globals-dead-stripping)
  target_link_options(qp_flags INTERFACE -Wl,--gc-sections)
  # The scene's machinery and the per-pixel loops are left out of the coverage (the list says why).
  set(qp_ignorelist ${PROJECT_SOURCE_DIR}/fuzz/uninstrumented_scene_code.txt)
  target_compile_options(qp_flags INTERFACE -fsanitize-coverage-ignorelist=${qp_ignorelist})
  # Neither the build nor ccache takes the list for an input of a compile: its
  # hash on the command line compiles every object anew when it changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qp_ignorelist})
  file(SHA1 ${qp_ignorelist} qp_ignorelist_hash)
  string(SUBSTRING ${qp_ignorelist_hash} 0 12 qp_ignorelist_hash)
  target_compile_definitions(qp_flags INTERFACE QP_FUZZ_IGNORELIST=${qp_ignorelist_hash})
  # Sources whose edges are counted but whose comparisons are not traced (the list says why).
  set(qp_untraced_comparisons_list ${PROJECT_SOURCE_DIR}/fuzz/untraced_comparisons.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qp_untraced_comparisons_list})
  file(STRINGS ${qp_untraced_comparisons_list} qp_untraced_comparisons REGEX "^[^#]")
endif()

# Each test run links every program four times over; lld does it several times
# faster than ld.bfd, and in parallel.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QP_HAVE_LLD)
if(QP_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Every test is a process of its own: a program that does not load the browser
# engine's two hundred libraries starts in a third of the time.
add_link_options(-Wl,--as-needed)

# The standard headers most sources include, parsed once per library instead
# of once per source; tests add GoogleTest, which costs more than most tests.
# Not in Release, where warnings are errors: through a precompiled header GCC 12
# reports its false warnings on libstdc++ code inlined into ours as our own.
set(QP_PCH_HEADERS <cstdint> <cstddef> <cstring> <cstdio> <cstdlib> <string> <string_view> <vector> <algorithm>
                   <memory> <optional> <functional> <map> <mutex> <atomic>)
set(QP_TEST_PCH_HEADERS <gtest/gtest.h> ${QP_PCH_HEADERS} <thread> <chrono>)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(QP_PCH_HEADERS "")
  set(QP_TEST_PCH_HEADERS "")
endif()
# One header of each kind per build, shared: a precompiled header is some
# hundred megabytes, and one per target filled the disk of a test run. A
# target whose system libraries define feature macros (SDL's _REENTRANT)
# reads the standard headers otherwise, and GCC takes no shared header for it:
# it asks for one of its own (OWN). The tests' header (TEST) is compiled as
# the test programs are, position independent for an executable: GCC takes
# no header made with other such options.
# qp_pch(<target> [OWN] [TEST])
function(qp_pch name)
  cmake_parse_arguments(ARG "OWN;TEST" "" "" ${ARGN})
  if(ARG_TEST)
    set(headers ${QP_TEST_PCH_HEADERS})
    set(base qp_test_pch_base)
  else()
    set(headers ${QP_PCH_HEADERS})
    set(base qp_pch_base)
  endif()
  if(NOT headers)
    return()
  endif()
  if(ARG_OWN)
    target_precompile_headers(${name} PRIVATE ${headers})
    return()
  endif()
  if(NOT TARGET ${base})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${base}.cpp CONTENT "")
    add_library(${base} OBJECT ${CMAKE_BINARY_DIR}/${base}.cpp)
    target_link_libraries(${base} PRIVATE qp_flags)
    if(ARG_TEST)
      set_target_properties(${base} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${base} PRIVATE -fPIE)
      target_link_libraries(${base} PRIVATE GTest::gmock GTest::gtest)
    endif()
    target_precompile_headers(${base} PRIVATE ${headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM ${base})
endfunction()

# qp_library(<target> [OWN_PCH] [DEPS <targets...>] [SKIP <sub-folders...>])
# Builds every .cpp of the current folder and its family sub-folders into one library, but those of the
# SKIP sub-folders, which build targets of their own. A folder with no sources yet becomes an interface
# library so that dependants still link.
function(qp_library name)
  cmake_parse_arguments(ARG "OWN_PCH" "" "DEPS;SKIP" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(skip ${ARG_SKIP})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${skip}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC qp_flags ${ARG_DEPS})
    if(QP_FUZZ)
      foreach(src ${srcs})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
        if(rel IN_LIST qp_untraced_comparisons)
          set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
        endif()
      endforeach()
    endif()
    if(ARG_OWN_PCH)
      qp_pch(${name} OWN)
    else()
      qp_pch(${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qp_flags ${ARG_DEPS})
  endif()
endfunction()

# qp_test(<target> <ctest prefix> [OWN_PCH] [DEPS <targets...>] [THREADED <sources...>] [COST <n>])
# One test binary per library, made of every .cpp of the current test folder.
# Under ThreadSanitizer run.sh runs only the tests of the threaded parts, so
# that build makes the binary of just their THREADED sources. A parallel ctest
# starts tests of a higher COST first, so that a long one does not start last.
function(qp_test name prefix)
  cmake_parse_arguments(ARG "OWN_PCH" "COST" "DEPS;THREADED" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(QP_TSAN AND ARG_THREADED)
    list(TRANSFORM ARG_THREADED PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE qp_flags ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(ARG_OWN_PCH)
    qp_pch(${name} TEST OWN)
  else()
    qp_pch(${name} TEST)
  endif()
  # Helpers shared by several test binaries.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  # The protocol's description, whose notification tables some tests go through.
  target_compile_definitions(${name} PRIVATE QP_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                             QP_PROTOCOL_DOC="${PROJECT_SOURCE_DIR}/docs/protocol.md")
  if(ARG_COST)
    gtest_discover_tests(${name} TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST PROPERTIES COST ${ARG_COST})
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# qp_fuzz(<target> <source> [DEPS <targets...>])
# With QP_FUZZ a libFuzzer target; in every other build the same source with a
# replay driver, run by ctest over the target's kept inputs in
# tests/data/fuzz/<name without fuzz_>/ (its seeds and former crashers).
function(qp_fuzz name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(QP_FUZZ)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE qp_flags ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all ${name})
  else()
    string(REGEX REPLACE "^fuzz_" "" short ${name})
    add_executable(${name} ${src} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name} PRIVATE qp_flags ${ARG_DEPS})
    add_test(NAME fuzz.${short} COMMAND ${name} ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${short})
  endif()
endfunction()
