// ContactFilterModel: the directory as the list screens show it — friends only (searched users
// who are not friends are never drawn), and of them those whose display name or mobile contains
// the trimmed, lower-cased search text (or, if so set, whose display name alone contains it).
// The order stays the source's. The rows' lower-cased texts are read straight from
// ContactListModel, so a keystroke filters thousands of rows without building a QVariant per row.
#pragma once

#include <QQmlEngine>
#include <QSet>
#include <QSortFilterProxyModel>

namespace quorix::contacts {

class ContactListModel;

class ContactFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ContactsPageModel")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    // Beyond the directory's roles: whether the row's friend is among the ticked ones.
    static constexpr int SelectedRole = Qt::UserRole + 100;

    explicit ContactFilterModel(ContactListModel *source, QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Whether the search text may also match the mobile number (the directory) or only the
    // display name (choosing the friends of a new group). Matches the mobile by default.
    void setMatchMobile(bool on);

    // The ticked friends (the role "selected"); rows whose tick changes say so.
    void setSelected(const QList<qint64> &friendIds);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first shown row of this index letter (for the letter bar), or -1.
    Q_INVOKABLE int indexOfLetter(const QString &letter) const;
    // The first shown row of this mobile number, or -1.
    Q_INVOKABLE int indexOfMobile(const QString &mobile) const;

signals:
    void searchTextChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ContactListModel *m_source;
    QString m_searchText;
    QString m_needle;
    bool m_matchMobile = true;
    QSet<qint64> m_selected;
};

} // namespace quorix::contacts
