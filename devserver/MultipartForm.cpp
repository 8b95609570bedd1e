/*
 * Splits an upload body into parts by walking from one boundary delimiter to the next. The
 * boundary, and each part's name and file name, are read by headerParam(). Parts are appended as
 * they are found, so after a false result the list may hold some already and the caller must not
 * use them.
 */
#include "MultipartForm.h"

#include <QRegularExpression>

namespace {
QString headerParam(const QByteArray &header, const QString &param) {
    // The parameter must follow the start or a semicolon, which keeps "name" from matching inside
    // "filename". Group 1 is a quoted value, group 2 a bare one.
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1=(?:\"([^\"]*)\"|([^;\\s]*))").arg(param),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(header));
    if (!m.hasMatch())
        return {};
    return m.captured(1).isNull() ? m.captured(2) : m.captured(1);
}
} // namespace

bool MultipartForm::parse(const QByteArray &contentType, const QByteArray &body, QList<Part> *parts) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return false;
    const QString boundary = headerParam(contentType, QStringLiteral("boundary"));
    if (boundary.isEmpty() || boundary.size() > 200)
        return false;
    const QByteArray delimiter = "--" + boundary.toLatin1();

    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return false;
        Part part;
        for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            // Skips lines without a colon or with nothing before it.
            if (colon <= 0)
                continue;
            const QByteArray key = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = headerParam(value, QStringLiteral("name"));
                part.fileName = headerParam(value, QStringLiteral("filename"));
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headerEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return false;
        part.data = body.mid(dataStart, next - dataStart);
        parts->append(part);
        // next is at the line break before the delimiter, which belongs to the framing and not to
        // the data. Adding 2 puts pos on the delimiter itself, where the loop expects it.
        pos = next + 2;
    }
}
