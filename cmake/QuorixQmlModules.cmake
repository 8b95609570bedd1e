# The QML modules of the program, in one place.
#
# Every qt_add_qml_module writes its qmldir, its .qmltypes and a copy of its QML files under one
# folder, so qmllint (the qmllint test) and editors find every Quorix import with a single
# import path: -I <build>/qml.
set(QT_QML_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml)

# The modules the screens import, as <library>:<last part of the URI>. The program, the screen
# tests and the benchmarks link them through quorix_qml_plugins and import them by including
# the generated QuorixQmlPlugins.h in one file, so the lists cannot drift apart again.
set(QUORIX_QML_MODULES
  core:Core mainwindow:MainWindow chat:Chat contacts:Contacts i18n:I18n net:Net account:Account
  ui:Ui calls:Calls moments:Moments)

add_library(quorix_qml_plugins INTERFACE)
set(quorix_qml_plugin_imports "")
foreach(module IN LISTS QUORIX_QML_MODULES)
  string(REPLACE ":" ";" fields ${module})
  list(GET fields 0 library)
  list(GET fields 1 uri_field)
  # Linked by name: the plugin targets are made later, by each library's qt_add_qml_module.
  target_link_libraries(quorix_qml_plugins INTERFACE quorix_${library}plugin)
  string(APPEND quorix_qml_plugin_imports "Q_IMPORT_QML_PLUGIN(Quorix_${uri_field}Plugin)\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/qml/QuorixQmlPlugins.h CONTENT
"// Generated from QUORIX_QML_MODULES in cmake/QuorixQmlModules.cmake. Include in exactly one
// file of a program that links quorix_qml_plugins.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

${quorix_qml_plugin_imports}")
target_include_directories(quorix_qml_plugins INTERFACE ${CMAKE_BINARY_DIR}/generated/qml)
