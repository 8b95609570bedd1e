// FilePickerHelper: picks images with the system dialog and uploads them one after the other
// to "/corvale/file/upload?target=local&dir=<dir>" as the multipart part "fileName",
// yielding the server addresses ("" for an upload that failed). Uploads use their own
// HTTP client and none of ApiService's reply handling, and never cover the window: the caller
// shows the upload in its own row (progress, cancel); every upload ends by itself when the
// server stays silent. QML singleton `FilePicker`.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorix {

class ImagePicker;
class StorageService;
class ToastService;

struct PickedFile
{
    QString name;
    qint64 size = 0;
    QString path;
    QByteArray bytes;
};

// One upload the caller follows and controls: its progress, its cancellation, its time-out.
struct UploadTicket
{
    // Bytes sent so far, of total (0 while not known).
    std::function<void(qint64 sent, qint64 total)> progress;
    bool cancelled = false;
    bool timedOut = false;
    // Why the upload failed ("" while it has not, or when it was cancelled).
    QString error;
    QPointer<QNetworkReply> reply;
    // Aborts the upload when it runs.
    void cancel();
};

class FilePickerHelper : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FilePicker)
    QML_UNCREATABLE("FilePickerHelper is owned by the application")

public:
    FilePickerHelper(StorageService *storage, ToastService *toast, QObject *parent = nullptr);
    ~FilePickerHelper() override;

    void setBaseUrl(const QUrl &base) { m_base = base; }
    // The REST request time-out; an upload gets it for every started MiB of its file.
    void setRequestTimeout(int ms) { m_timeoutMs = ms; }
    int uploadTimeoutMs(qint64 bytes) const;
    // Not owned.
    void setPicker(ImagePicker *picker) { m_picker = picker; }

    QCoro::Task<QStringList> pickFiles(QString dir, bool allowMultiple = false, bool isUpload = true,
                                       std::optional<int> maxCount = std::nullopt);
    QCoro::Task<QStringList> uploadFiles(QList<PickedFile> files, QString dir);
    QCoro::Task<QString> uploadImg(QString dir, PickedFile form);
    // Uploads one file under ticket's control: "" when it failed (ticket says why), was
    // cancelled or timed out. No overlay, no toast: the caller shows the upload.
    QCoro::Task<QString> upload(QString dir, PickedFile form, std::shared_ptr<UploadTicket> ticket);
    // Aborts the upload that runs (its address comes back "") and skips the files after it
    // in the same uploadFiles call.
    void cancelUploads();

signals:
    // Bytes of the current file sent so far, of total (total 0 while not known).
    void uploadProgress(qint64 sent, qint64 total);

private:
    StorageService *m_storage;
    ToastService *m_toast;
    ImagePicker *m_picker = nullptr;
    QNetworkAccessManager *m_network;
    QUrl m_base;
    std::shared_ptr<UploadTicket> m_current;
    bool m_cancelled = false;
    int m_timeoutMs = 15'000;
};

} // namespace quorix
