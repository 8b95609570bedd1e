/*
 * Takes uploaded bytes from a multipart request, keeps them on disk under a random name and serves
 * them back by that name. The upload handler checks the request and hands the bytes to store(),
 * which writes the file first and the files row second. The download handler needs both, since the
 * bytes come from disk and the content type from the row. The generated name is the only link
 * between the two and is all a caller must know to fetch a file.
 */
#include "Files.h"

#include "ApiError.h"
#include "Database.h"
#include "HttpFront.h"
#include "MultipartForm.h"
#include "Users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
// A suffix added here must fit the download pattern of three or four lower-case letters, or the
// file would be stored but never found again.
const QStringList kImageSuffixes = {QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                    QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};

// Fills 16 bytes four at a time from the system generator and returns 32 lower-case hex digits,
// exactly the form the download pattern expects.
QString randomName() {
    QByteArray bytes(16, Qt::Uninitialized);
    for (int i = 0; i < 16; i += 4) {
        const quint32 v = QRandomGenerator::system()->generate();
        memcpy(bytes.data() + i, &v, 4);
    }
    return QString::fromLatin1(bytes.toHex());
}
} // namespace

Files::Files(Database &db, QString uploadDir, qint64 maxUpload)
    : m_db(db), m_uploadDir(std::move(uploadDir)), m_maxUpload(maxUpload) {
    QDir().mkpath(m_uploadDir);
}

void Files::registerRoutes(Router &router) {
    // The handlers capture this object, so it must outlive the router.
    router.post(QStringLiteral("/corvale/file/upload"), [this](ApiRequest &r) { return upload(r); });
    router.getPrefix(
        QString::fromLatin1(kDownloadPrefix), [this](ApiRequest &r) { return download(r); },
        Router::Access::Open);
}

QString Files::store(const QByteArray &data, const QString &originalName, const QString &folder,
                     qint64 owner) {
    // Only the suffix of the client's name is used, and only from a fixed list:
    // neither the name nor the folder ever chooses a path.
    QString suffix = QFileInfo(originalName).suffix().toLower();
    if (!kImageSuffixes.contains(suffix))
        suffix = QStringLiteral("bin");
    const QString name = randomName() + QLatin1Char('.') + suffix;
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed or short write
    // leaves no partial file under the final name.
    QSaveFile file(QDir(m_uploadDir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw ApiError{ApiCode::Refused, QStringLiteral("文件保存失败")};
    const QMimeType sniffed = QMimeDatabase().mimeTypeForFileNameAndData(name, data);
    // Anything that is not a picture is served as opaque bytes, so an upload
    // can never become a page that runs in a browser.
    const QString mime =
        sniffed.name().startsWith(QLatin1String("image/")) && sniffed.name() != QLatin1String("image/svg+xml")
            ? sniffed.name()
            : QStringLiteral("application/octet-stream");
    // The folder is kept only as a label in the row; all files share one directory.
    m_db.run(QStringLiteral("INSERT INTO files (name, original, folder, mime, size, owner, created_ms) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {name, originalName.left(255), folder, mime, data.size(), owner, Users::nowMs()});
    return name;
}

ApiReply Files::upload(ApiRequest &r) {
    static const QRegularExpression folderRe(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    const QString folder = r.query.queryItemValue(QStringLiteral("dir"));
    if (!folderRe.match(folder).hasMatch())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: dir")};
    QList<MultipartForm::Part> parts;
    if (!MultipartForm::parse(HttpFront::header(r.http, "Content-Type"), r.http.body(), &parts))
        throw ApiError{ApiCode::BadRequest, QStringLiteral("上传格式错误")};
    const MultipartForm::Part *file = nullptr;
    // The pointer refers into parts, so the loop must bind by reference and the list must stay
    // unchanged until store() returns.
    for (const auto &p : parts) {
        if (p.name == QLatin1String("fileName")) {
            file = &p;
            break;
        }
    }
    if (!file)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("缺少文件 fileName")};
    // The limit covers the file part alone, and a file of exactly m_maxUpload bytes is accepted.
    if (file->data.size() > m_maxUpload)
        throw ApiError{ApiCode::TooLarge,
                       QStringLiteral("文件过大，上传失败（最大 %1 字节）").arg(m_maxUpload)};
    if (file->data.isEmpty())
        throw ApiError{ApiCode::BadRequest, QStringLiteral("文件为空")};
    const QString name = store(file->data, file->fileName, folder, r.userId);
    QJsonObject data;
    data.insert(QStringLiteral("fullPath"), r.baseUrl + QString::fromLatin1(kDownloadPrefix) + name);
    data.insert(QStringLiteral("fileName"), name);
    return ApiReply::ok(data, QStringLiteral("上传成功"));
}

ApiReply Files::download(ApiRequest &r) {
    static const QRegularExpression nameRe(QStringLiteral("^[0-9a-f]{32}\\.[a-z]{3,4}$"));
    // The pattern admits no slash, so the request cannot lead out of the upload directory.
    if (!nameRe.match(r.pathTail).hasMatch())
        throw ApiError{ApiCode::NotFound, QStringLiteral("文件不存在")};
    const QVariantMap row = m_db.row(QStringLiteral("SELECT mime FROM files WHERE name = ?"), {r.pathTail});
    QFile f(QDir(m_uploadDir).filePath(r.pathTail));
    // A missing row and a missing file give the same reply as a malformed name.
    if (row.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw ApiError{ApiCode::NotFound, QStringLiteral("文件不存在")};
    return ApiReply::raw(f.readAll(), row.value(QStringLiteral("mime")).toString().toLatin1());
}
