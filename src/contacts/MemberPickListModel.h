// MemberPickListModel: the rows of the member dialog — the friends who can join the open group
// (sorted by letter, a header over the first of each letter) or the members who can be removed
// — filtered by the dialog's search text. The lists are a group's size, so a new list or a new
// search text simply rebuilds the shown rows.
#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>

namespace quorix::contacts {

class MemberPickListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by OperateGroupMemberPageModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Roles {
        UserIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        UserNameRole,
        AvatarRole,
        ChatNumberRole,
        FirstLetterRole,
        ShowLetterHeaderRole,
        // Whether the row's user is among the ticked ones (setSelected).
        SelectedRole,
    };

    struct Entry
    {
        qint64 userId = 0;
        QString displayName;
        // What is sent as the member's name.
        QString userName;
        QString avatar;
        QString chatNumber;
        QString mobile;
        QString firstLetter; // "" in the removal list
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new list, already in the order to show.
    void setEntries(QList<Entry> entries);
    // Rows whose lower-cased display name or mobile contains the trimmed, lower-cased text.
    void setSearchText(const QString &text);
    // The ticked users; rows whose tick changes say so (SelectedRole).
    void setSelected(const QList<qint64> &userIds);
    const QList<Entry> &entries() const { return m_all; }
    const Entry &shownAt(int row) const { return m_all.at(m_shown.at(row)); }
    // The first shown row of this index letter; -1 when none (for the letter bar, which must
    // reach rows the view has not built).
    Q_INVOKABLE int indexOfLetter(const QString &letter) const;

signals:
    void countChanged();

private:
    void rebuild();

    QList<Entry> m_all;
    QList<int> m_shown;
    QList<bool> m_header;
    QString m_needle;
    QSet<qint64> m_selected;
};

} // namespace quorix::contacts
