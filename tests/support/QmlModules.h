// QmlModules: the QML modules of the screens, linked statically (quorix_qml_plugins), imported
// once per test or benchmark program that loads them (include in exactly one file of the
// program). The list is the program's own, made by cmake/QuorixQmlModules.cmake.
#pragma once

#include "QuorixQmlPlugins.h"
