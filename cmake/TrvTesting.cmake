# trv_add_gtest(NAME LABEL <subsystem label> [GUI | WIDGETS] [TSAN] SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest under a subsystem label.
# GUI links the main that makes a QGuiApplication, WIDGETS the one that makes
# a QApplication (tests/support; both read the strings tables); otherwise
# GoogleTest's own main runs the tests.
# TSAN marks threaded tests: test.sh builds them (target tsan_tests) and runs
# them (label "tsan") once more with ThreadSanitizer.
# Tests find their fixtures through TRV_FIXTURES_DIR and the build's tree
# through TRV_BINARY_DIR, never through a relative path.
# Settings that tests and the tools they run write (item defaults) go to the
# build tree, never to the user's own configuration.
#
# Naming: a test source is test_<subject>.cpp, its subject (the class or unit
# it tests) in lower case with underscores; helpers that several test sources
# share are <Area>TestSupport.h/.cpp. An executable is named
# <folder>_<subject>_tests, folder being its path under tests/ with "_" for
# "/" (tests/platform/foundation: platform_foundation_undo_tests).
function(trv_add_gtest name)
  cmake_parse_arguments(T "TSAN;GUI;WIDGETS" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WIDGETS)
    set(test_main trv_test_main_widgets)
  elseif(T_GUI)
    set(test_main trv_test_main_gui)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} trv_test_support GTest::gtest GTest::gmock ${test_main} Threads::Threads)
  if(T_GUI OR T_WIDGETS)
    add_dependencies(${name} trv_strings)
  endif()
  target_compile_definitions(${name} PRIVATE
    TRV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TRV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels ${T_LABEL})
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(tsan_tests ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # The properties are set by a CTest include read after the discovered
  # tests: passed through gtest_discover_tests, a list value such as
  # "framework;tsan" is split, its second item taken for a property name.
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties}"
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\" TIMEOUT ${T_TIMEOUT}\n"
    "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;TRV_SHARE_DIR=${TRV_SHARE_DIR};XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-config\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()

if(TRV_BUILD_TESTS AND NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()
