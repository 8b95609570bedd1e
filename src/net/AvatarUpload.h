// AvatarUpload: one avatar picture chosen with the image dialog, checked before anything is
// sent (AvatarFile: a picture, not larger than the server takes) and uploaded into the folder
// "userAvatars" with its progress shown. A refused file, a cancelled or failed upload toast
// why and yield "". The upload helper leaves its loading overlay shown; so does this: the
// caller hides it after its follow-up request. Owned by the model whose screen offers the
// picker; QML reads `uploading` and `uploadPercent` and may call cancel().
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class FilePickerHelper;
class ToastService;

class AvatarUpload : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model that uploads")
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadChanged)
    // 0 to 100 while uploading.
    Q_PROPERTY(int uploadPercent READ uploadPercent NOTIFY uploadChanged)

public:
    static inline const QString Folder = QStringLiteral("userAvatars");

    AvatarUpload(FilePickerHelper *files, ToastService *toast, QObject *parent = nullptr);

    bool uploading() const { return m_uploading; }
    int uploadPercent() const { return m_percent; }

    // The uploaded picture's address, or "" (nothing chosen, refused, cancelled or failed;
    // the reason, if any, toasted).
    QCoro::Task<QString> pickAndUpload();
    Q_INVOKABLE void cancel();

signals:
    void uploadChanged();

private:
    void setUploading(bool on);

    FilePickerHelper *m_files;
    ToastService *m_toast;
    bool m_uploading = false;
    bool m_cancelled = false;
    int m_percent = 0;
};

} // namespace quorix
