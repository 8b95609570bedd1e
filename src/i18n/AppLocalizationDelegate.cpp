/*
 * Reduces a locale tag to a language code or language_COUNTRY and picks the text table for that
 * exact name. The tag functions split the tag the same way and map its first part to a current
 * language code, so "zh-CN" and "ZH_cn" are treated alike. load() also records the name in one
 * process-wide string, which defaultLocale() reads and which is empty until the first load.
 */
#include "i18n/AppLocalizationDelegate.h"

#include "i18n/S.h"
#include "i18n/StringTable.h"

namespace quorix {

namespace {
QString &defaultLocaleName()
{
    static QString name;
    return name;
}
} // namespace

namespace {

// QLocale knows the deprecated language and country codes and maps them to current ones.
QString currentLanguageCode(const QString &code)
{
    const QLocale::Language language = QLocale::codeToLanguage(code);
    // A code QLocale does not know is kept, only lower-cased, so unknown languages stay distinct
    // from each other.
    return language == QLocale::AnyLanguage ? code.toLower() : QLocale::languageToCode(language).toLower();
}

QString currentTerritoryCode(const QString &code)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    return territory == QLocale::AnyTerritory ? code.toUpper() : QLocale::territoryToCode(territory).toUpper();
}

QStringList splitTag(const QString &tag)
{
    QString normal = tag.trimmed();
    normal.replace(QLatin1Char('-'), QLatin1Char('_'));
    return normal.split(QLatin1Char('_'), Qt::SkipEmptyParts);
}

} // namespace

bool AppLocalizationDelegate::isSupported(const QString &localeTag)
{
    const QStringList parts = splitTag(localeTag);
    if (parts.isEmpty())
        return false;
    const QString language = currentLanguageCode(parts.first());
    return language == QLatin1String("en") || language == QLatin1String("zh");
}

bool AppLocalizationDelegate::isSupported(const QLocale &locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::Chinese;
}

QString AppLocalizationDelegate::localeName(const QString &localeTag)
{
    const QStringList parts = splitTag(localeTag);
    if (parts.isEmpty())
        return {};
    const QString language = currentLanguageCode(parts.first());
    // A script subtag ("zh_Hant_TW") is not part of the name; the country is the last part.
    if (parts.size() == 1 || parts.last().size() > 3)
        return language;
    // "zh-Hant-TW" arrives here and gives "zh_TW"; "zh-Hant" has already returned "zh", because
    // its last part is longer than three characters.
    return language + QLatin1Char('_') + currentTerritoryCode(parts.last());
}

S *AppLocalizationDelegate::load(const QString &localeTag)
{
    const QString name = localeName(localeTag);
    // Stays null unless the name is exactly "en" or "zh": "zh-Hant" gets the Chinese table,
    // "zh_CN" gets none.
    const StringTable *table = nullptr;
    if (name == QLatin1String("en"))
        table = &StringTable::english();
    else if (name == QLatin1String("zh"))
        table = &StringTable::chinese();
    defaultLocaleName() = name;
    return new S(table, name);
}

QString AppLocalizationDelegate::defaultLocale()
{
    return defaultLocaleName();
}

} // namespace quorix
