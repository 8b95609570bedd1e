// PersonalInfoPageModel: the personal-information panel's changes of name and avatar.
// The name dialog edits `nameInput` (refilled from the user record by initUserName); a name
// of only blanks or over the server's limit is refused here with a message. The avatar is
// chosen with the image dialog, checked (a picture, at most AvatarFile::MaxBytes), uploaded
// in the panel's own upload row (`avatarUpload`: progress, cancel; nothing covers the window),
// and then set; a cancelled or failed upload changes nothing, a failed one is offered again
// (retryAvatar). After a change the user record is reloaded.
// QML singleton.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>

#include "net/AvatarUpload.h"

namespace quorix {

class ApiService;
class FilePickerHelper;
class LoadingOverlayState;
class ToastService;
class UserInfoModel;

class PersonalInfoPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString nameInput READ nameInput WRITE setNameInput NOTIFY nameInputChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadChanged)
    Q_PROPERTY(quorix::AvatarUpload *avatarUpload READ avatarUpload CONSTANT)

public:
    // The longest name the server keeps.
    static constexpr int MaxNameLength = 32;
    static inline const QString AvatarFolder = QStringLiteral("userAvatars");

    PersonalInfoPageModel(ApiService *api, ToastService *toast, LoadingOverlayState *overlay, FilePickerHelper *files,
                          UserInfoModel *userInfo, QObject *parent = nullptr);
    static PersonalInfoPageModel *create(QQmlEngine *, QJSEngine *);

    QString nameInput() const { return m_nameInput; }
    void setNameInput(const QString &text);
    bool uploading() const { return m_upload->uploading(); }
    AvatarUpload *avatarUpload() const { return m_upload; }

    // "" when name may be sent, else the message to show.
    static QString nameProblem(const QString &name);

    Q_INVOKABLE void initUserName();
    Q_INVOKABLE void editUsername() { changeUserName(); }
    QCoro::Task<void> changeUserName();
    Q_INVOKABLE void selectSingleImage() { changeAvatar(); }
    QCoro::Task<void> changeAvatar();
    // The failed upload's pictures again, then set as changeAvatar() does.
    Q_INVOKABLE void retryAvatar() { retryAvatarUpload(); }
    QCoro::Task<void> retryAvatarUpload();
    Q_INVOKABLE void cancelUpload();
    // Sends body ("id" first, then the one changed field) and reloads the user record.
    QCoro::Task<bool> updateUserInfo(QJsonObject body);
    // The session ended: the name input is emptied and an upload stopped.
    void resetSession();

signals:
    void nameInputChanged();
    void uploadChanged();

private:
    QCoro::Task<void> setAvatar(QStringList addresses, quint64 session, qint64 userId);

    ApiService *m_api;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    FilePickerHelper *m_files;
    UserInfoModel *m_userInfo;
    AvatarUpload *m_upload;
    QString m_nameInput;
};

} // namespace quorix
