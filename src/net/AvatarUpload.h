// AvatarUpload: an avatar picture chosen with the image dialog, checked before anything is
// sent (AvatarFile: a picture, not larger than the server takes) and uploaded into the folder
// "userAvatars" with its progress shown in the screen's own upload row; nothing covers the
// window. The upload ends by itself when the server stays silent (the helper's time-out). A
// refused file, a cancelled or failed upload toast why and yield ""; a failed one stays
// offered for a retry (`failed`) with the same files, until the next pick or dismiss().
// Owned by the model whose screen offers the picker; QML reads `uploading`, `uploadPercent`
// and `failed`, and may call cancel() and dismiss().
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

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
    // The last upload failed (not cancelled): retry() sends the same files again.
    Q_PROPERTY(bool failed READ failed NOTIFY uploadChanged)

public:
    static inline const QString Folder = QStringLiteral("userAvatars");

    AvatarUpload(FilePickerHelper *files, ToastService *toast, QObject *parent = nullptr);

    bool uploading() const { return m_uploading; }
    int uploadPercent() const { return m_percent; }
    bool failed() const { return !m_failedPaths.isEmpty(); }

    // The uploaded picture's address, or "" (nothing chosen, refused, cancelled or failed;
    // the reason, if any, toasted).
    QCoro::Task<QString> pickAndUpload();
    // Uploads these checked files one after the other: their addresses, or {} when one
    // failed or the upload was cancelled (the reason toasted).
    QCoro::Task<QStringList> uploadPaths(QStringList paths);
    // The files of the failed upload again; {} when none failed.
    QCoro::Task<QStringList> retry();
    Q_INVOKABLE void cancel();
    // The failed upload is not offered any more.
    Q_INVOKABLE void dismiss();

signals:
    void uploadChanged();

private:
    void setUploading(bool on);

    FilePickerHelper *m_files;
    ToastService *m_toast;
    bool m_uploading = false;
    bool m_cancelled = false;
    int m_percent = 0;
    QStringList m_failedPaths;
};

} // namespace quorix
