# What keeps a full build affordable on a small machine (CI has two cores): a fast linker, light
# code generation for the test programs, and precompiled headers where many translation units
# parse the same Qt and standard headers.

# lld links the hundred programs several times faster than ld.bfd, above all their debug info.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VARNEL_HAVE_LLD)
if(VARNEL_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# varnel_test_code(TARGET): a test program or test helper library is compiled with light
# optimisation and line tables only (backtraces keep their files and lines); the code it tests
# keeps the build's own flags. Debug builds and the sanitizer build are left as they are.
function(varnel_test_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT VARNEL_SANITIZE)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
endfunction()

set(VARNEL_PCH_STD <algorithm> <functional> <map> <memory> <optional> <string> <vector>)
set(VARNEL_PCH_QT_CORE <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QLoggingCategory> <QMap> <QObject> <QPointer> <QString> <QStringList> <QTimer>
  <QVariant>)
set(VARNEL_PCH_QT_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel>
  <QLineEdit> <QMenu> <QMessageBox> <QPushButton> <QTreeWidget> <QWidget>)

# varnel_precompile_qt_headers(TARGET... [WIDGETS]): each library gets a precompiled header of
# the Qt Core (and with WIDGETS also Widgets) and standard headers its sources use most.
function(varnel_precompile_qt_headers)
  cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
  set(headers ${VARNEL_PCH_STD} ${VARNEL_PCH_QT_CORE})
  if(P_WIDGETS)
    list(APPEND headers ${VARNEL_PCH_QT_WIDGETS})
  endif()
  list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  foreach(target IN LISTS P_UNPARSED_ARGUMENTS)
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
