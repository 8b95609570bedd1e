// NoticeListModel: the notices the notice pane shows, newest first (row 0 is drawn at the
// bottom of the upward-growing list). Rows change by inserts and removals only; a notice is
// never listed twice (the same key again replaces its row).
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace quorix {

class NoticeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("NoticeListModel belongs to SystemNoticePageModel")

public:
    enum Role {
        NoticeKeyRole = Qt::UserRole + 1,
        NoticeIdRole,
        NoticeTypeRole,
        NoticeTitleRole,
        NoticeContentRole,
        UpdateTimeRole,
        // Type 1: the text is complete in the card.
        IsNotificationRole,
        // Type 2: a bulletin whose text is fetched when the card is opened.
        OpensDetailsRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    store::Shared<store::SystemNoticeModel> notice(int row) const { return m_rows.value(row); }
    int indexOfKey(const QString &noticeKey) const;

    void setNotices(const QList<store::Shared<store::SystemNoticeModel>> &notices);
    // Appends the notices not listed yet (older ones, at the top of the view).
    void append(const QList<store::Shared<store::SystemNoticeModel>> &notices);
    // Puts notice first (a listed one takes the new copy in its place).
    void prepend(const store::Shared<store::SystemNoticeModel> &notice);
    void clear();

private:
    QList<store::Shared<store::SystemNoticeModel>> m_rows;
};

} // namespace quorix
