#pragma once

#include <QString>

// Index letter of a name: its Latin initial, the pinyin initial of a leading
// Chinese character, or "#".
class PinyinInitial {
public:
    static QString of(const QString &name);
};
