// QmlModules: the QML modules of the screens, linked statically, imported once per test or
// benchmark program that loads them (include in exactly one file of the program).
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorix_CorePlugin)
Q_IMPORT_QML_PLUGIN(Quorix_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_ContactsPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_I18nPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_NetPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorix_MomentsPlugin)
