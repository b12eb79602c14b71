# What keeps a full build affordable on a small machine (CI has two cores): a fast linker, light
# code generation for the test programs, and precompiled headers where many translation units
# parse the same Qt and standard headers.

# lld links the hundred programs several times faster than ld.bfd, above all their debug info.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VARNEL_HAVE_LLD)
if(VARNEL_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug information: with VARNEL_DEBUG_INFO=lines a RelWithDebInfo build keeps line tables only
# (-g1): backtraces and sanitizer reports keep their files and lines, and the build takes a fifth
# less time than with full debug information (-g). CI's build (CI set in the environment when it is
# first configured) takes lines, others full.
if(DEFINED ENV{CI})
  set(VARNEL_DEBUG_INFO lines CACHE STRING "Debug information of a RelWithDebInfo build: full or lines")
else()
  set(VARNEL_DEBUG_INFO full CACHE STRING "Debug information of a RelWithDebInfo build: full or lines")
endif()
set_property(CACHE VARNEL_DEBUG_INFO PROPERTY STRINGS full lines)
if(VARNEL_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# varnel_test_code(TARGET): a test program or test helper library is compiled with light
# optimisation and line tables only (backtraces keep their files and lines); the code it tests
# keeps the build's own flags. Debug builds and the sanitizer build are left as they are.
function(varnel_test_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT VARNEL_SANITIZE)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
  set_property(TARGET ${target} PROPERTY VARNEL_TEST_CODE ON)
endfunction()

set(VARNEL_PCH_STD <algorithm> <functional> <map> <memory> <optional> <string> <vector>)
set(VARNEL_PCH_QT_CORE <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QLoggingCategory> <QMap> <QObject> <QPointer> <QString> <QStringList> <QTimer>
  <QVariant>)
set(VARNEL_PCH_QT_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel>
  <QLineEdit> <QMenu> <QMessageBox> <QPushButton> <QTreeWidget> <QWidget>)

# With GCC the libraries and programs that use Qt share two precompiled headers (Qt Core, and Qt
# Core with Widgets, each with the standard headers above), built once each by the targets
# varnel-pch-qt-core and varnel-pch-qt-widgets; the test programs share theirs (VarnelTest.cmake).
# Parsing these headers is a good part of the compile time of a source, and of nearly all of a
# program's main.cpp. GCC uses a precompiled header only where the program's flags fit it, and
# says so where they do not (-Winvalid-pch); none of these headers reads the macros that differ
# between targets (QT_WIDGETS_LIB...). Clang refuses headers made with other macros: there each
# library named below gets a header of its own.
# VARNEL_SHARE_PCH=OFF goes back to a header of its own for the libraries named in CMakeLists.txt
# and for GoogleTest programs of several sources only.
option(VARNEL_SHARE_PCH "With GCC, share precompiled headers between targets" ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VARNEL_SHARE_PCH OFF)
endif()

# varnel_make_pch(TARGET [TEST] [QT MODULE...] [LIBS LIBRARY...] HEADERS HEADER...): a target that
# only builds a precompiled header of HEADERS for others to share (REUSE_FROM), with the flags of
# product code or, with TEST, of test code. GCC takes a precompiled header only where every macro
# defined when it was made is defined the same way, so it gets none of the macros that differ
# between its users (QT_WIDGETS_LIB, QT_TESTCASE_BUILDDIR...): of Qt only the include folders of
# the MODULEs, and the macros and flags that every user of Qt Core has.
function(varnel_make_pch target)
  cmake_parse_arguments(P "TEST" "" "QT;LIBS;HEADERS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds a precompiled header that other targets share.\n")
  add_library(${target} OBJECT ${source})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  if(P_QT)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>)
    foreach(module IN LISTS P_QT)
      target_include_directories(${target} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  endif()
  if(P_LIBS)
    target_link_libraries(${target} PRIVATE ${P_LIBS})
  endif()
  if(P_TEST)
    varnel_test_code(${target})
  endif()
  list(TRANSFORM P_HEADERS REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${target} PRIVATE ${P_HEADERS})
endfunction()

# varnel_shared_pch(OUT KIND): the target that builds the shared header KIND (qt-core or
# qt-widgets), made at the first call.
function(varnel_shared_pch out kind)
  set(donor varnel-pch-${kind})
  if(NOT TARGET ${donor})
    if(kind STREQUAL "qt-widgets")
      varnel_make_pch(${donor} QT Core Gui Widgets
        HEADERS ${VARNEL_PCH_STD} ${VARNEL_PCH_QT_CORE} ${VARNEL_PCH_QT_WIDGETS})
    else()
      varnel_make_pch(${donor} QT Core HEADERS ${VARNEL_PCH_STD} ${VARNEL_PCH_QT_CORE})
    endif()
  endif()
  set(${out} ${donor} PARENT_SCOPE)
endfunction()

# varnel_precompile_qt_headers(TARGET... [WIDGETS]): each library gets the precompiled header of
# the Qt Core (and with WIDGETS also Widgets) and standard headers its sources use most: with GCC
# the shared one, otherwise one of its own.
function(varnel_precompile_qt_headers)
  cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
  set(kind qt-core)
  set(headers ${VARNEL_PCH_STD} ${VARNEL_PCH_QT_CORE})
  if(P_WIDGETS)
    set(kind qt-widgets)
    list(APPEND headers ${VARNEL_PCH_QT_WIDGETS})
  endif()
  list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  foreach(target IN LISTS P_UNPARSED_ARGUMENTS)
    if(VARNEL_SHARE_PCH)
      varnel_shared_pch(donor ${kind})
      target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
      target_precompile_headers(${target} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()

# varnel_links(OUT REGEX LIBRARY...): whether any of the libraries, or a library they link, has a
# name that matches REGEX.
function(varnel_links out regex)
  set(result FALSE)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending library)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
    if(library IN_LIST seen OR library MATCHES "^\\$<|^-")
      continue()
    endif()
    list(APPEND seen ${library})
    if(library MATCHES "${regex}")
      set(result TRUE)
      break()
    endif()
    if(TARGET ${library})
      get_target_property(imported ${library} IMPORTED)
      if(NOT imported)
        get_target_property(links ${library} LINK_LIBRARIES)
        if(links)
          list(APPEND pending ${links})
        endif()
      endif()
      get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND pending ${interface})
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# varnel_targets_below(OUT FOLDER): the targets defined in FOLDER and the folders below it.
function(varnel_targets_below out folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS folders)
    varnel_targets_below(below ${sub})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# At the end of the configuration, every library and program that uses Qt and has no precompiled
# header yet gets a shared one: the test code the test programs' one, the rest varnel-pch-qt-core
# or, when it links Qt Widgets, varnel-pch-qt-widgets. So a new library or program needs nothing
# in its CMakeLists.txt for it.
function(varnel_share_pch_everywhere)
  if(NOT VARNEL_SHARE_PCH OR NOT TARGET Qt6::Core)
    return()
  endif()
  varnel_targets_below(targets ${CMAKE_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^varnel-(test-)?pch-")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(own OR reused OR NOT links)
      continue()
    endif()
    varnel_links(uses_qt "^Qt6?::" ${links})
    if(NOT uses_qt)
      continue()
    endif()
    get_target_property(test_code ${target} VARNEL_TEST_CODE)
    varnel_links(uses_widgets "^Qt6?::Widgets$" ${links})
    if(test_code)
      varnel_share_test_pch(${target} qt)
    elseif(uses_widgets)
      varnel_precompile_qt_headers(${target} WIDGETS)
    else()
      varnel_precompile_qt_headers(${target})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL varnel_share_pch_everywhere)

# Unity builds: a target of several sources compiles them in units of up to eight, each unit one
# compiler run that parses the headers they share once (half the compile time of a library's
# sources with the precompiled headers above). Sources that include X11's headers are compiled
# alone: those headers define None, Bool, Status ... as macros, which break the Qt headers of any
# source after them in the same unit. Code in an unnamed namespace is shared by the sources of its
# unit, so two sources of one target may not define the same name there.
option(VARNEL_UNITY_BUILD "Compile the sources of a target in units of up to eight" ON)

function(varnel_unity_build_everywhere)
  if(NOT VARNEL_UNITY_BUILD)
    return()
  endif()
  varnel_targets_below(targets ${CMAKE_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 3)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE path)
      file(STRINGS ${path} x11 REGEX "^#include [<\"](X11/|platform/testing/LockedCombinations\\.h)" LIMIT_COUNT 1)
      if(x11)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL varnel_unity_build_everywhere)
