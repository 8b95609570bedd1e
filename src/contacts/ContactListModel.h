// ContactListModel: the directory as QML draws it — every cached contact of the signed-in user,
// sorted by index letter. setEntries() brings the shown rows to a new list with removals,
// inserts and data changes (a first fill is one insert), never a reset, so a refresh keeps the
// view's position. Each row keeps its display name and mobile in lower case for the search
// filter, which reads them directly (ContactFilterModel).
#pragma once

#include "contacts/ContactRules.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace quorix::contacts {

class ContactListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ContactsPageModel")

public:
    enum Roles {
        FriendIdRole = Qt::UserRole + 1,
        MobileRole,
        DisplayNameRole,
        AvatarRole,
        FirstLetterRole,
        UpdateTimeRole,
        ChatNumberRole,
        IsFriendRole,
        ShowLetterHeaderRole,
    };

    struct Row
    {
        ContactEntry entry;
        QString displayName;
        QString lowerName;
        QString lowerMobile;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(const QList<ContactEntry> &entries);
    const Row &rowAt(int row) const { return m_rows.at(row); }

private:
    static Row makeRow(const ContactEntry &entry);
    static bool sameShown(const Row &a, const Row &b);

    QList<Row> m_rows;
};

} // namespace quorix::contacts
