/*
 * Holds one locale's texts by key, with the keys also kept in the order they were given.
 */
#include "i18n/StringTable.h"

#include <QRegularExpression>

namespace quorix {

StringTable::StringTable(std::initializer_list<std::pair<QString, QString>> entries)
{
    for (const auto &[key, text] : entries) {
        m_texts.insert(key, text);
        m_order.append(key);
    }
}

QString StringTable::text(const QString &key) const
{
    return m_texts.value(key);
}

QString StringTable::format(const QString &key, const QStringList &args) const
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\w+\\}"));
    const QString message = m_texts.value(key);
    QString out;
    qsizetype last = 0;
    int next = 0;
    // The names in braces are not looked at: "{a} and {b}" with x, y gives "x and y". A
    // placeholder without an argument becomes empty, surplus arguments are dropped, and inserted
    // text is not searched for placeholders again.
    for (auto it = placeholder.globalMatch(message); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(message).mid(last, match.capturedStart() - last);
        out += next < args.size() ? args.at(next) : QString();
        ++next;
        last = match.capturedEnd();
    }
    out += QStringView(message).mid(last);
    return out;
}

} // namespace quorix
