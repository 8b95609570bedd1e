/*
 * Takes files from the picker to the server: pickFiles hands the choice to uploadFiles, which
 * awaits uploadImg for one file at a time, and that makes a ticket and runs upload, where the HTTP
 * request is made. upload catches its failures and turns them into an empty address plus
 * ticket->error, so one failed file does not stop the next. m_cancelled ends the loop in
 * uploadFiles, m_current reaches the request that is running. The base address must be set before
 * an upload and the picker before pickFiles.
 */
#include "net/FilePickerHelper.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/CertificateTrust.h"
#include "net/ImagePicker.h"
#include "net/StorageService.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <memory>

namespace quorix {

FilePickerHelper::FilePickerHelper(StorageService *storage, ToastService *toast, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_toast(toast)
    , m_network(new QNetworkAccessManager(this))
{
    CertificateTrust::watch(m_network);
}

FilePickerHelper::~FilePickerHelper() = default;

QCoro::Task<QStringList> FilePickerHelper::pickFiles(QString dir, bool allowMultiple, bool isUpload,
                                                     std::optional<int> maxCount)
{
    // The helper can be destroyed while the dialog is open; self is then null, and no member may
    // be touched.
    QPointer<FilePickerHelper> self(this);
    try {
        qCInfo(lcNet).noquote() << "📂 开始选择文件...";
        if (!m_picker)
            throw std::runtime_error("no file dialog on this system");
        const std::optional<QStringList> chosen = co_await m_picker->pickImages(allowMultiple);
        if (!self)
            co_return {};
        if (!chosen) {
            qCInfo(lcNet).noquote() << "⚠️ 用户取消了文件选择";
            co_return {};
        }
        QStringList kept = *chosen;
        // With maxCount 3 and five files chosen the first three stay. A negative maxCount is
        // raised to 0, because mid() takes a length of -1 as everything.
        if (maxCount && kept.size() > *maxCount)
            kept = kept.mid(0, qMax(0, *maxCount));
        if (!isUpload)
            co_return kept;

        QList<PickedFile> files;
        for (const QString &path : kept) {
            const QFileInfo info(path);
            files.append({info.fileName(), info.size(), path, {}});
            qCInfo(lcNet).noquote() << "📂 选中文件: " + info.fileName() + ", path: " + path;
        }
        qCInfo(lcNet).noquote() << "✅ 选中的文件列表 " + QString::number(files.size());
        if (files.isEmpty()) {
            m_toast->showToast(QStringLiteral("获取图片失败"), ToastService::Error);
            co_return {};
        }
        co_return co_await uploadFiles(files, dir);
    } catch (const std::exception &e) {
        qCWarning(lcNet).noquote() << "❌ pickFiles 出错 " + QString::fromUtf8(e.what());
        co_return {};
    }
}

// files and dir are taken by value: the coroutine keeps its own copies, and the loop's reference
// stays valid across each co_await.
QCoro::Task<QStringList> FilePickerHelper::uploadFiles(QList<PickedFile> files, QString dir)
{
    qCInfo(lcNet).noquote() << "📤 开始上传文件...";
    if (files.isEmpty()) {
        qCInfo(lcNet).noquote() << "⚠️ 没有可上传的文件";
        co_return {};
    }
    QPointer<FilePickerHelper> self(this);
    QStringList addresses;
    // A cancel counts for one call; left set, the flag would skip the files of the next one too.
    m_cancelled = false;
    for (const PickedFile &file : files) {
        // Files skipped after a cancel still get an entry: with three files on disk and a cancel
        // during the second, the result is the first address, "" and "".
        if (m_cancelled) {
            qCInfo(lcNet).noquote() << "⚠️ 上传已取消: " + file.name;
            addresses.append(QString());
            continue;
        }
        qCInfo(lcNet).noquote() << "📂 准备上传文件 name: " + file.name;
        qCInfo(lcNet).noquote() << "📂 准备上传文件 path: " + file.path;
        qCInfo(lcNet).noquote() << "📂 准备上传文件 bytes: " + QString::number(file.bytes.size());
        if (!file.bytes.isEmpty()) {
            // The byte count, not the bytes: an image dump helps nobody reading the log.
            qCInfo(lcNet).noquote() << "📂 以 `bytes` 方式上传: " + QString::number(file.bytes.size()) + " bytes";
        } else if (!file.path.isEmpty()) {
            qCInfo(lcNet).noquote() << "📂 以 `path` 方式上传: " + file.path;
        } else {
            qCWarning(lcNet).noquote() << "⚠️ 无法上传 " + file.name + "，缺少 `path` 或 `bytes`";
            continue;
        }
        const QString address = co_await uploadImg(dir, file);
        if (!self)
            co_return addresses;
        addresses.append(address);
    }
    co_return addresses;
}

QCoro::Task<QString> FilePickerHelper::uploadImg(QString dir, PickedFile form)
{
    QPointer<FilePickerHelper> self(this);
    auto ticket = std::make_shared<UploadTicket>();
    ticket->cancelled = m_cancelled;
    ticket->progress = [self](qint64 sent, qint64 total) {
        if (self)
            emit self->uploadProgress(sent, total);
    };
    m_current = ticket;
    QString address = co_await upload(dir, form, ticket);
    // Another uploadImg may have put its own ticket here during the wait; clearing that one would
    // put it out of cancelUploads' reach.
    if (self && m_current == ticket)
        m_current.reset();
    co_return address;
}

int FilePickerHelper::uploadTimeoutMs(qint64 bytes) const
{
    // A slow line gets its time for a large picture; a silent one is given up on as a REST
    // request would be.
    constexpr qint64 MiB = 1024 * 1024;
    // Rounded up to whole MiB, at least one: 2.5 MiB counts as 3, so 45,000 ms at the default
    // 15,000, and an empty file gets 15,000. The product is computed in 64 bits and capped to fit
    // the int returned.
    const qint64 startedMiB = std::max<qint64>(1, (bytes + MiB - 1) / MiB);
    return int(std::min<qint64>(qint64(m_timeoutMs) * startedMiB, std::numeric_limits<int>::max()));
}

void UploadTicket::cancel()
{
    // Set before abort(), which can finish the reply at once and resume upload, where this flag is
    // read.
    cancelled = true;
    if (reply)
        reply->abort();
}

QCoro::Task<QString> FilePickerHelper::upload(QString dir, PickedFile form, std::shared_ptr<UploadTicket> ticket)
{
    QPointer<FilePickerHelper> self(this);
    try {
        QByteArray content = form.bytes;
        if (content.isEmpty()) {
            QFile file(form.path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(
                    QStringLiteral("cannot read %1: %2").arg(form.path, file.errorString()).toStdString());
            content = file.readAll();
        }
        qCInfo(lcNet).noquote() << "✅ 开始上传文件: fileName";
        qCInfo(lcNet).noquote() << "📝 上传文件 Entry: fileName";
        qCInfo(lcNet).noquote() << "📂 文件大小: " + QString::number(content.size());
        qCInfo(lcNet).noquote() << "📂 文件名: " + form.name;

        const std::optional<QString> token = co_await m_storage->getItem(StorageService::TokenKey);
        if (!self)
            co_return QString();
        // A cancel during the token read found no reply to abort, so the flag is checked before
        // anything is sent.
        if (ticket->cancelled)
            throw std::runtime_error("the upload was cancelled");
        const QUrl url(m_base.toString() + QStringLiteral("/corvale/file/upload?target=local&dir=") + dir);
        qCInfo(lcNet).noquote() << "📡 上传到服务器: " + url.toString();

        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        QString safeName = form.name;
        // A quote in the name would end the filename parameter early: a"b.png is sent as a_b.png.
        safeName.replace(QLatin1Char('"'), QLatin1Char('_'));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"fileName\"; filename=\"%1\"").arg(safeName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setBody(content);
        multipart->append(part);

        QNetworkRequest request(url);
        request.setRawHeader("TOKEN_IM", token.value_or(QString()).toUtf8());
        // deleteLater rather than delete, because the coroutine may go on from inside the reply's
        // own finished signal.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->post(request, multipart),
                                                                        [](QNetworkReply *r) { r->deleteLater(); });
        // post() does not take ownership; the multipart must live as long as the reply reads from
        // it, and is deleted with it.
        multipart->setParent(reply.get());
        ticket->reply = reply.get();
        if (ticket->progress)
            connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), ticket->progress);
        // On the process clock, so that a server that never answers ends the upload here as
        // anywhere; the reply is the context, so a finished upload leaves nothing behind.
        QPointer<QNetworkReply> running(reply.get());
        Clock::instance()->callAfter(uploadTimeoutMs(content.size()), reply.get(), [running, ticket] {
            if (running && running->isRunning()) {
                // Set before abort() for the same reason as in cancel(): the resumed coroutine
                // tells a time-out from other aborts by it.
                ticket->timedOut = true;
                running->abort();
            }
        });
        co_await reply.get();
        if (!self)
            co_return QString();
        ticket->reply = nullptr;
        if (ticket->timedOut)
            throw std::runtime_error("the upload timed out");
        // Both must hold: a cancel that comes after the server has answered does not throw away a
        // finished upload.
        if (reply->error() == QNetworkReply::OperationCanceledError && ticket->cancelled)
            throw std::runtime_error("the upload was cancelled");

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (const QString untrusted = CertificateTrust::untrustedFingerprint(reply.get()); !untrusted.isEmpty())
            throw std::runtime_error(strings().certificateUntrusted(untrusted).toStdString());
        // No status means no HTTP answer arrived, for instance after a failed connection; then the
        // reply's error text has to say why.
        if (!status.isValid())
            throw std::runtime_error(reply->errorString().toStdString());
        const QByteArray body = reply->readAll();
        qCInfo(lcNet).noquote() << "🌍 服务器返回数据: " + QString::fromUtf8(body);
        if (status.toInt() != 200) {
            qCWarning(lcNet).noquote() << "❌ 上传失败: " + QString::number(status.toInt()) + " - "
                                              + QString::fromUtf8(body);
            ticket->error = QStringLiteral("HTTP %1").arg(status.toInt());
            co_return QString();
        }
        // Missing members or a body that is not JSON come out as an undefined value, so the
        // isString check below covers those cases.
        const QJsonValue fullPath = QJsonDocument::fromJson(body)
                                        .object()
                                        .value(QLatin1String("data"))
                                        .toObject()
                                        .value(QLatin1String("fullPath"));
        if (!fullPath.isString())
            throw std::runtime_error("reply has no data.fullPath");
        qCInfo(lcNet).noquote() << "✅ 上传成功: " + url.toString();
        co_return fullPath.toString();
    } catch (const std::exception &e) {
        qCWarning(lcNet).noquote() << "🚨 上传出错: " + QString::fromUtf8(e.what());
        ticket->error = QString::fromUtf8(e.what());
        co_return QString();
    }
}

void FilePickerHelper::cancelUploads()
{
    // The flag keeps uploadFiles from starting further files, the ticket ends the running one. An
    // upload called directly with the caller's own ticket is not in m_current and is cancelled
    // through that ticket.
    m_cancelled = true;
    if (m_current)
        m_current->cancel();
}

} // namespace quorix
