# Warnings and sanitizers, applied per target through veltrum_target_defaults().
add_library(veltrum_build_options INTERFACE)
target_compile_options(veltrum_build_options INTERFACE -Wall -Wextra -Wpedantic
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wno-missing-field-initializers)
if(VELTRUM_FUZZ AND NOT VELTRUM_SANITIZE)
  message(FATAL_ERROR "VELTRUM_FUZZ builds on the sanitizer build: add -DVELTRUM_SANITIZE=ON (scripts/sanitize-build.sh)")
endif()
if(VELTRUM_SANITIZE)
  target_compile_options(veltrum_build_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all
    # -O1 after the build type's -O2: the same checks, about a quarter less compile time; line tables only
    # (-g1 after its -g): a report still names the file and line of every frame, at a third less compile time.
    -O1 -g1)
  # GCC's "undefined" leaves out float-cast-overflow: a double too large for its integer is caught too.
  target_link_options(veltrum_build_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
# The fuzz targets (clang) in the sanitizer build: every object instrumented for libFuzzer's coverage too,
# so the libFuzzer programs link the same objects the tests run, and nothing is compiled twice.
if(VELTRUM_FUZZ)
  target_compile_options(veltrum_build_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# Out-of-range access of the checked arrays traps in every build but Release without sanitizers.
if(VELTRUM_SANITIZE OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_definitions(veltrum_build_options INTERFACE VELTRUM_CHECKED_ARRAYS=1)
endif()

function(veltrum_target_defaults target)
  target_link_libraries(${target} PRIVATE veltrum_build_options)
endfunction()

# A library of one folder: veltrum_<name>, alias veltrum::<name>, headers included as "<folder>/x.h".
function(veltrum_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(veltrum_${name} STATIC ${ARG_SOURCES})
  add_library(veltrum::${name} ALIAS veltrum_${name})
  target_include_directories(veltrum_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(veltrum_${name} PUBLIC veltrum_build_options ${ARG_PUBLIC_LIBS}
    PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# What every test program and the tools' own code (veltrum-tool, veltrum-rules' command line) compile with:
# -O1 in the Release build, about a third less compile time than -O3 (the libraries they drive keep the
# build type's optimisation; the sanitizer build is at -O1 throughout).
add_library(veltrum_test_options INTERFACE)
target_compile_options(veltrum_test_options INTERFACE $<$<CONFIG:Release>:-O1>)

# The headers every test program includes, compiled once for all of them (cmake/pch/). A program whose
# flags differ from the header's (Qt's position-independent code, say) reads the headers as text: the same
# result, only slower.
function(veltrum_test_pch name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
  target_link_libraries(${name} PRIVATE veltrum_build_options veltrum_test_options ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# A GoogleTest program registered with CTest under one label.
function(veltrum_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE veltrum_build_options veltrum_test_options GTest::gtest GTest::gtest_main
    ${ARG_LIBS})
  # Qt makes a program that links the user interface position-independent; the header is made without, and
  # GCC would refuse it with a warning, so such a program reads the headers as text.
  if(TARGET veltrum_gtest_pch AND NOT "veltrum::ui" IN_LIST ARG_LIBS)
    target_precompile_headers(${name} REUSE_FROM veltrum_gtest_pch)
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES LABELS ${ARG_LABEL}
    ENVIRONMENT "VELTRUM_SHARED_DATA=${VELTRUM_SHARED_DATA}"
    DISCOVERY_TIMEOUT 60)
endfunction()
