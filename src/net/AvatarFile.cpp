/*
 * Checks a file before upload in order of cost: it must open, fit the size limit, and begin with a
 * known picture signature.
 */
#include "net/AvatarFile.h"

#include <QFile>

namespace quorix {

bool AvatarFile::looksLikePicture(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return true;
    if (head.startsWith("\xff\xd8\xff"))
        return true;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return true;
    // Other formats share the RIFF container, so bytes 8 to 11 must also name WEBP.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return true;
    return head.startsWith("BM") && head.size() >= 14;
}

QString AvatarFile::problem(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取所选文件");
    if (file.size() > maxBytes)
        return QStringLiteral("图片不能超过 %1 MB").arg(maxBytes / (1024 * 1024));
    // Sixteen bytes are enough for the longest check, which needs 14.
    if (file.size() == 0 || !looksLikePicture(file.read(16)))
        return QStringLiteral("请选择图片文件（PNG、JPEG、GIF、WebP 或 BMP）");
    return QString();
}

} // namespace quorix
