// FilePickerHelper: picks images with the system dialog and uploads them one after the other
// to "/corvale/file/upload?target=local&dir=<dir>" as the multipart part "fileName",
// yielding the server addresses ("" for an upload that failed). Uploads use their own
// HTTP client and none of ApiService's reply handling. QML singleton `FilePicker`.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace quorix {

class ImagePicker;
class LoadingOverlayState;
class StorageService;
class ToastService;

struct PickedFile
{
    QString name;
    qint64 size = 0;
    QString path;
    QByteArray bytes;
};

class FilePickerHelper : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FilePicker)
    QML_UNCREATABLE("FilePickerHelper is owned by the application")

public:
    FilePickerHelper(StorageService *storage, ToastService *toast, LoadingOverlayState *overlay,
                     QObject *parent = nullptr);
    ~FilePickerHelper() override;

    void setBaseUrl(const QUrl &base) { m_base = base; }
    // Not owned.
    void setPicker(ImagePicker *picker) { m_picker = picker; }

    QCoro::Task<QStringList> pickFiles(QString dir, bool allowMultiple = false, bool isUpload = true,
                                       std::optional<int> maxCount = std::nullopt);
    // Leaves the loading overlay shown: the caller hides it after its follow-up request.
    QCoro::Task<QStringList> uploadFiles(QList<PickedFile> files, QString dir);
    QCoro::Task<QString> uploadImg(QString dir, PickedFile form);

private:
    StorageService *m_storage;
    ToastService *m_toast;
    LoadingOverlayState *m_overlay;
    ImagePicker *m_picker = nullptr;
    QNetworkAccessManager *m_network;
    QUrl m_base;
};

} // namespace quorix
