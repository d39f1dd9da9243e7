# Qt Test programs of the user interface: registered with CTest under one label, run on the offscreen
# platform with temporary XDG_CONFIG_HOME and XDG_RUNTIME_DIR folders made for each run, so no test
# reads or writes the user's ecg.ini or runtime folder.
set(VELTRUM_QT_TEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run_qt_test.cmake)
# Qt and fontconfig keep a few allocations until the process ends; the sanitizer build ignores those
# (and only those) through this file.
set(VELTRUM_QT_LEAK_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/qt_leaks.supp)
# Qt Test defines QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR as each program's own folders. GCC refuses a
# precompiled header made under other values, and ccache cannot share objects that name the clone's folder.
# Both serve only QFINDTESTDATA, which no test uses: one fixed build folder and no source folder let every
# window test use Qt's precompiled headers, and another clone on the same machine reuse its objects.
set(VELTRUM_QT_TESTCASE_BUILDDIR ".")
function(veltrum_qt_test_folders target)
  set_target_properties(${target} PROPERTIES QT_TESTCASE_BUILDDIR ${VELTRUM_QT_TESTCASE_BUILDDIR})
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_SOURCEDIR)
endfunction()

# XSERVER: the program runs under a virtual X server (tests/system/run_system_test.sh), for what only a
# real X server does; where none starts it runs offscreen as the others.
function(veltrum_qt_test name)
  cmake_parse_arguments(ARG "XSERVER" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ui)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  veltrum_qt_test_folders(${name})
  target_link_libraries(${name} PRIVATE veltrum_build_options veltrum_test_options Qt6::Test ${ARG_LIBS})
  if(TARGET veltrum_qt_test_pch)
    target_precompile_headers(${name} REUSE_FROM veltrum_qt_test_pch)
    # AUTOMOC's own file of a test program is empty (the test includes its moc output itself): with the
    # header it would only load it, several seconds each with GCC.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(under)
  if(ARG_XSERVER)
    set(under ${PROJECT_SOURCE_DIR}/tests/system/run_system_test.sh)
  endif()
  add_test(NAME ${name}
    COMMAND ${under} ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${name}.xdg
            -P ${VELTRUM_QT_TEST_RUNNER})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTRUM_SHARED_DATA=${VELTRUM_SHARED_DATA};LSAN_OPTIONS=suppressions=${VELTRUM_QT_LEAK_SUPPRESSIONS}:print_suppressions=0")
endfunction()
