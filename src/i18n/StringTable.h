// StringTable: one locale's map from text key to message. A message is a plain text or a
// template whose {name} placeholders are filled, in order, by format().
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace quorix {

class StringTable
{
public:
    StringTable(std::initializer_list<std::pair<QString, QString>> entries);

    bool contains(const QString &key) const { return m_texts.contains(key); }
    // "" for a missing key.
    QString text(const QString &key) const;
    // The message with its placeholders replaced by args in order.
    QString format(const QString &key, const QStringList &args) const;
    QStringList keys() const { return m_order; }

    static const StringTable &chinese();
    static const StringTable &english();

private:
    QHash<QString, QString> m_texts;
    QStringList m_order;
};

} // namespace quorix
