# Test programs are mostly one source each, and most of such a source's compile time goes into
# parsing the Qt, GoogleTest and standard headers. With GCC they share precompiled headers
# (varnel_share_test_pch): one for the QtTest programs, one for the GoogleTest programs with Qt
# and one for those without, each built once. Clang (the sanitizer build) refuses a precompiled
# header made with other macro definitions, so there a GoogleTest program of several sources gets
# a header of its own.
set(VARNEL_SHARE_TEST_PCH ${VARNEL_SHARE_PCH})

# What each shared header holds. None of them includes QtTest's qtest.h or qtestcase.h, which read
# the macros that differ between test programs (QT_WIDGETS_LIB, QT_GUI_LIB, QT_TESTCASE_BUILDDIR
# ...): each program's QTEST_MAIN and test paths stay its own. Where a header does not fit a
# program after all, GCC says so (-Winvalid-pch) and the program parses the headers as usual.
set(VARNEL_TEST_PCH_qt ${VARNEL_PCH_STD} ${VARNEL_PCH_QT_CORE} ${VARNEL_PCH_QT_WIDGETS}
  <filesystem> <fstream> <QApplication> <QElapsedTimer> <QHostAddress> <QImage> <QProcess>
  <QTcpServer> <QTcpSocket> <QTemporaryDir> <QToolButton> <QSqlQuery>)
set(VARNEL_TEST_PCH_QT_qt Core Gui Widgets Network Sql Test)
set(VARNEL_TEST_PCH_gtest-qt <gtest/gtest.h> <gmock/gmock.h> ${VARNEL_PCH_STD} ${VARNEL_PCH_QT_CORE}
  <filesystem> <fstream>)
set(VARNEL_TEST_PCH_QT_gtest-qt Core)
set(VARNEL_TEST_PCH_gtest <gtest/gtest.h> <gmock/gmock.h> ${VARNEL_PCH_STD} <filesystem> <fstream>)
set(VARNEL_TEST_PCH_QT_gtest)

# varnel_share_test_pch(TARGET KIND): TARGET uses the shared precompiled header KIND (qt, gtest-qt
# or gtest), made at the first call. The program also gets the include folders of the header's
# Qt modules (not their macros), so that it compiles where GCC does not take the header.
function(varnel_share_test_pch target kind)
  set(donor varnel-test-pch-${kind})
  if(NOT TARGET ${donor})
    set(qt)
    if(VARNEL_TEST_PCH_QT_${kind})
      set(qt QT ${VARNEL_TEST_PCH_QT_${kind}})
    endif()
    set(libs)
    if(kind MATCHES "^gtest")
      set(libs LIBS GTest::gtest GTest::gmock)
    endif()
    varnel_make_pch(${donor} TEST ${qt} ${libs} HEADERS ${VARNEL_TEST_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  # AUTOMOC's mocs_compilation.cpp of a test program is nearly always empty (a test source includes
  # its own .moc): loading the header (a second) would be all of its compile time.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  foreach(module IN LISTS VARNEL_TEST_PCH_QT_${kind})
    target_include_directories(${target} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

# varnel_gtest(NAME SOURCES... LIBS ...): a GoogleTest program registered with ctest.
function(varnel_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  varnel_test_code(${name})
  if(VARNEL_SHARE_TEST_PCH)
    varnel_links(links_qt "^Qt6?::|^varnel-(platform|client|master)" ${T_LIBS})
    if(links_qt)
      varnel_share_test_pch(${name} gtest-qt)
    else()
      varnel_share_test_pch(${name} gtest)
    endif()
  else()
    # The GoogleTest headers cost more than most test sources: a program of several sources
    # parses them once.
    list(LENGTH T_SOURCES source_count)
    if(source_count GREATER 2)
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${VARNEL_PCH_STD})
    endif()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# varnel_qtest(NAME SOURCES... LIBS ...): a QtTest program registered with ctest, run offscreen.
function(varnel_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  varnel_test_code(${name})
  if(VARNEL_SHARE_TEST_PCH)
    varnel_share_test_pch(${name} qt)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
