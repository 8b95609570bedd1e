// PersonalInfoPageModel: the personal-information panel's changes of name and avatar.
// The name dialog edits `nameInput` (refilled from the user record by initUserName); a name
// of only blanks or over the server's limit is refused here with a message. The avatar is
// chosen with the image dialog, checked (a picture, at most AvatarFile::MaxBytes), uploaded
// with `uploading`/`uploadPercent` shown and cancelUpload() offered, and then set; a
// cancelled or failed upload changes nothing. After a change the user record is reloaded.
// QML singleton.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>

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
    // 0 to 100 while uploading.
    Q_PROPERTY(int uploadPercent READ uploadPercent NOTIFY uploadChanged)

public:
    // The longest name the server keeps.
    static constexpr int MaxNameLength = 32;
    static inline const QString AvatarFolder = QStringLiteral("userAvatars");

    PersonalInfoPageModel(ApiService *api, ToastService *toast, LoadingOverlayState *overlay, FilePickerHelper *files,
                          UserInfoModel *userInfo, QObject *parent = nullptr);
    static PersonalInfoPageModel *create(QQmlEngine *, QJSEngine *);

    QString nameInput() const { return m_nameInput; }
    void setNameInput(const QString &text);
    bool uploading() const { return m_uploading; }
    int uploadPercent() const { return m_uploadPercent; }

    // "" when name may be sent, else the message to show.
    static QString nameProblem(const QString &name);

    Q_INVOKABLE void initUserName();
    Q_INVOKABLE void editUsername() { changeUserName(); }
    QCoro::Task<void> changeUserName();
    Q_INVOKABLE void selectSingleImage() { changeAvatar(); }
    QCoro::Task<void> changeAvatar();
    Q_INVOKABLE void cancelUpload();
    // Sends body ("id" first, then the one changed field) and reloads the user record.
    QCoro::Task<bool> updateUserInfo(QJsonObject body);
    // The session ended: the name input is emptied and an upload stopped.
    void resetSession();

signals:
    void nameInputChanged();
    void uploadChanged();

private:
    void setUploading(bool on);

    ApiService *m_api;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    FilePickerHelper *m_files;
    UserInfoModel *m_userInfo;
    QString m_nameInput;
    bool m_uploading = false;
    bool m_uploadCancelled = false;
    int m_uploadPercent = 0;
};

} // namespace quorix
