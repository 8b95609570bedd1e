// AppLocalizationDelegate: turns a locale into a lookup object. Only "en" and "zh" have
// tables; any other locale name yields a lookup object whose every text is "".
#pragma once

#include <QLocale>
#include <QString>

namespace quorix {

class S;

class AppLocalizationDelegate
{
public:
    // True for English and Chinese, with or without a country ("zh", "zh-TW", "en_US").
    static bool isSupported(const QString &localeTag);
    static bool isSupported(const QLocale &locale);
    // The canonical locale name: the language code alone when the tag has no country, else
    // language_COUNTRY ("zh", "zh_CN"); deprecated codes ("iw", "in") become current ones.
    static QString localeName(const QString &localeTag);
    // A new lookup object for the tag (owned by the caller); completes at once.
    static S *load(const QString &localeTag);
    static bool shouldReload() { return false; }
    // The locale name message lookups use by default, set by the last load().
    static QString defaultLocale();
};

} // namespace quorix
