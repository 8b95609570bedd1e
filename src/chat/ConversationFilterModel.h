// ConversationFilterModel: the conversation list as the list screen shows it — only rows
// whose name, in lower case, contains the trimmed, lower-cased search text. The order
// stays the source's.
#pragma once

#include <QQmlEngine>
#include <QSortFilterProxyModel>

namespace quorix::chat {

class ConversationFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MsgPageModel")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // The row showing the conversation groupId; -1 when none does.
    Q_INVOKABLE int rowOf(const QString &groupId) const;

signals:
    void searchTextChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_searchText;
    QString m_needle;
};

} // namespace quorix::chat
