// OperateGroupMemberPageModel: the member dialog of the open group — adding friends to it or
// removing members from it. getMemberList("plus") loads the friends who can join (letters and
// headers as in the directory), any other mode the members who can be removed (never the user).
// The user ticks rows (addMember toggles), confirms, and the call runs on the open group; on
// success the group is told by a system line, and the group's information, the list and the
// chat's member list are read again. The choice is emptied after every confirmed operation, on
// cancel and when the dialog closes, so a choice of one list can never be sent as the other.
//
// QML singleton: searchText, operateType, selectedIds, selectedNames, letterList, entries (the
// rows shown), loading; getMemberList(), addMember(), cancelOperate(), confirmationText(),
// operate().
#pragma once

#include "contacts/MemberPickListModel.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

namespace quorix {
class ApiService;
class CurrentUser;
class LoadingOverlayState;
class ToastService;
namespace chat {
class ChatPageModel;
}
} // namespace quorix

namespace quorix::contacts {

class OperateGroupMemberPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString operateType READ operateType NOTIFY operateTypeChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY operateTypeChanged)
    Q_PROPERTY(QVariantList selectedIds READ selectedIdList NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedNames READ selectedNames NOTIFY selectionChanged)
    Q_PROPERTY(QStringList letterList READ letterList NOTIFY letterListChanged)
    Q_PROPERTY(quorix::contacts::MemberPickListModel *entries READ entries CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    static inline const QString AddListPath = QStringLiteral("/corvale/imUserFriend/getMyFriendListForAdd");
    static inline const QString DelListPath = QStringLiteral("/corvale/imUserFriend/getMyFriendListForDel");
    static inline const QString AddPath = QStringLiteral("/corvale/imGroupUser/addMemberForGroup");
    static inline const QString DeletePath = QStringLiteral("/corvale/imGroupUser/deleteMemberForGroup");
    static inline const QString Plus = QStringLiteral("plus");

    OperateGroupMemberPageModel(ApiService *api, ToastService *toast, LoadingOverlayState *overlay, CurrentUser *user,
                                chat::ChatPageModel *chat, QObject *parent = nullptr);
    static OperateGroupMemberPageModel *create(QQmlEngine *, QJSEngine *);

    QString searchText() const { return m_searchText; }
    QString operateType() const { return m_operateType; }
    bool adding() const { return m_operateType == Plus; }
    QList<qint64> selectedIds() const { return m_selectedIds; }
    QVariantList selectedIdList() const;
    QStringList selectedNames() const { return m_selectedNames; }
    QStringList letterList() const { return m_letterList; }
    MemberPickListModel *entries() const { return m_entries; }
    bool loading() const { return m_loading; }

    Q_INVOKABLE void updateSearchText(const QString &text);
    // "plus": the friends who can join; anything else: the members who can be removed.
    Q_INVOKABLE void getMemberList(const QString &mode);
    QCoro::Task<bool> getMyFriendListForAdd();
    QCoro::Task<bool> getMyFriendListForDel();
    Q_INVOKABLE void addMember(qint64 id, const QString &name);
    Q_INVOKABLE bool isSelected(qint64 id) const { return m_selectedIds.contains(id); }
    Q_INVOKABLE void cancelOperate();
    // The question to ask before operating; "" when nothing is chosen (nothing happens then).
    Q_INVOKABLE QString confirmationText() const;
    // Runs the add or removal of the chosen users on the open group (after the confirmation).
    Q_INVOKABLE void operate();
    QCoro::Task<bool> sureOperate();
    QCoro::Task<bool> addMemberForGroup(QJsonObject param);
    QCoro::Task<bool> deleteMemberForGroup(QJsonObject param);

    // The session ended.
    void reset();

signals:
    void searchTextChanged();
    void operateTypeChanged();
    void selectionChanged();
    void letterListChanged();
    void loadingChanged();

private:
    // The add list (adding) or the removal list of the open group; an older reply is dropped.
    QCoro::Task<bool> loadList(bool adding);
    QCoro::Task<bool> runMemberCall(QString path, QJsonObject param, QJsonObject notice, bool adding);
    void setLoading(bool loading);
    void setLetterList(const QStringList &letters);
    void clearSelection();

    ApiService *m_api;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    CurrentUser *m_user;
    chat::ChatPageModel *m_chat;
    MemberPickListModel *m_entries;
    QString m_searchText;
    QString m_operateType;
    QList<qint64> m_selectedIds;
    QStringList m_selectedNames;
    QStringList m_letterList;
    bool m_loading = false;
    // Bumped by every new list request and by reset(): an older reply is dropped.
    int m_listRequest = 0;
};

} // namespace quorix::contacts
