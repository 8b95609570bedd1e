// CreateGroupPageModel: the friends chosen for a new group (the choose-friends dialog). The
// dialog lists the directory's friends whose display name contains the trimmed, lower-cased
// search text (`filtered`, whose role `selected` ticks the chosen); addChatGroupId toggles a
// friend in `selectedIds`, kept in the order chosen. finish() refuses to go on with no friend
// chosen (`problem` says why). The choice is kept after a group was created: reopening the
// dialog shows it again; but a chosen friend who is no longer a friend in the directory leaves
// it (nobody could untick them). QML singleton.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace quorix::contacts {

class ContactFilterModel;
class ContactListModel;

class CreateGroupPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quorix::contacts::ContactFilterModel *filtered READ filtered CONSTANT)
    Q_PROPERTY(QVariantList selectedIds READ selectedIdList NOTIFY selectedIdsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE updateSearchText NOTIFY searchTextChanged)
    // Why the dialog cannot go on; "" when it can.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    // directory: the contacts pane's rows (not owned).
    explicit CreateGroupPageModel(ContactListModel *directory, QObject *parent = nullptr);
    static CreateGroupPageModel *create(QQmlEngine *, QJSEngine *);

    ContactFilterModel *filtered() const { return m_filtered; }
    const QList<qint64> &selectedIds() const { return m_selected; }
    QVariantList selectedIdList() const;
    QString searchText() const;
    QString problem() const { return m_problem; }

    Q_INVOKABLE void updateSearchText(const QString &text);
    Q_INVOKABLE void addChatGroupId(qint64 friendId);
    Q_INVOKABLE bool isSelected(qint64 friendId) const { return m_selected.contains(friendId); }
    // "完成": true when at least one friend is chosen; otherwise `problem` says so.
    Q_INVOKABLE bool finish();
    void setProblem(const QString &text);
    // The session ended: no choice of its user stays.
    void reset();

signals:
    void selectedIdsChanged();
    void searchTextChanged();
    void problemChanged();

private:
    // Drops the chosen who are no longer friends in the directory (once the directory's
    // current change is complete).
    void schedulePrune();
    void prune();

    ContactListModel *m_directory;
    ContactFilterModel *m_filtered;
    bool m_pruneScheduled = false;
    QList<qint64> m_selected;
    QString m_problem;
};

} // namespace quorix::contacts
