// ApplyFriendPageModel: the send-request form — the greeting (preset once per signed-in user to
// "我是 <name>", then kept as typed), the remark for the new friend, and whom the request goes
// to. One request is sent at a time; a sent one is announced (sent), and the dialog closes.
//
// QML singleton: `description`, `remark`, `friendName`, `submitBtnLoad`, addFriend().
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class ApiService;
class CurrentUser;
class ToastService;
} // namespace quorix

namespace quorix::contacts {

class ApplyFriendPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString remark READ remark WRITE setRemark NOTIFY remarkChanged)
    Q_PROPERTY(QString friendName READ friendName NOTIFY targetChanged)
    Q_PROPERTY(bool submitBtnLoad READ submitBtnLoad NOTIFY submitBtnLoadChanged)

public:
    static inline const QString AddFriendPath = QStringLiteral("/corvale/imUserFriend/addFriend");

    ApplyFriendPageModel(ApiService *api, ToastService *toast, CurrentUser *user, QObject *parent = nullptr);
    static ApplyFriendPageModel *create(QQmlEngine *, QJSEngine *);

    QString description() const { return m_description; }
    void setDescription(const QString &text);
    QString remark() const { return m_remark; }
    void setRemark(const QString &text);
    qint64 friendId() const { return m_friendId; }
    QString friendMobile() const { return m_friendMobile; }
    QString friendName() const { return m_friendName; }
    bool submitBtnLoad() const { return m_submitBtnLoad; }

    // Whom the next request goes to; the first use for a user presets the greeting, another
    // person than the last empties the remark.
    void updateIdMobile(qint64 friendId, const QString &mobile, const QString &name);
    // The send button.
    Q_INVOKABLE void addFriend();
    QCoro::Task<void> sendRequest();

    void reset();

signals:
    void descriptionChanged();
    void remarkChanged();
    void targetChanged();
    void submitBtnLoadChanged();
    // The request was sent; the friend requests should be read again.
    void sent();

private:
    void setSubmitBtnLoad(bool busy);

    ApiService *m_api;
    ToastService *m_toast;
    CurrentUser *m_user;
    QString m_description;
    bool m_descriptionSet = false;
    QString m_remark;
    qint64 m_friendId = 0;
    QString m_friendMobile;
    QString m_friendName;
    bool m_submitBtnLoad = false;
};

} // namespace quorix::contacts
