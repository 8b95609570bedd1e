// MomentListModel: the moments of a feed as QML draws them, in feed order. setMoments()
// brings the shown rows to a new ordered list with removals, inserts and data changes — never
// a reset — and replace() redraws one entry, telling the view only the roles that changed, so
// a like or a pushed comment changes its entry in place: the list keeps its scroll position
// and the entry's pictures are not loaded again.
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace quorix::moments {

class MomentListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the moments feed")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Roles {
        CircleKeyRole = Qt::UserRole + 1,
        CircleIdRole,
        UserIdRole,
        UserNameRole,
        UserHeadImgRole,
        ContentRole,
        PicturesRole, // the picture addresses, in display order
        LikersRole, // the likers' names, in server order
        CommentsRole, // one map per comment: commentUserName, replyUserName ("" for a plain comment), content
        CreateTimeStrRole,
        IsPraiseRole,
        IsOwnRole, // the signed-in user's own moment: it may be deleted
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whose moments are "own"; set before the rows are shown.
    void setOwner(qint64 owner) { m_owner = owner; }

    const QList<store::Shared<store::MomentModel>> &moments() const { return m_rows; }
    void setMoments(const QList<store::Shared<store::MomentModel>> &moments);
    // Replaces the first entry with moment's key; false when no entry has it.
    bool replace(const store::Shared<store::MomentModel> &moment);
    // Removes every entry with this key; the number removed.
    int removeKey(const QString &circleKey);
    int indexOf(const QString &circleKey) const;
    store::Shared<store::MomentModel> at(int index) const;

signals:
    void countChanged();

private:
    QList<int> changedRoles(const store::MomentModel &before, const store::MomentModel &after) const;

    QList<store::Shared<store::MomentModel>> m_rows;
    qint64 m_owner = 0;
};

} // namespace quorix::moments
