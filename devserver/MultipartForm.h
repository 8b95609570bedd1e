#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A minimal multipart/form-data reader: enough for one upload form, and strict
// about framing so a truncated or malformed body is refused, not half-read.
class MultipartForm {
public:
    struct Part {
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };

    // Returns false when the content type has no boundary or the body is not well framed.
    static bool parse(const QByteArray &contentType, const QByteArray &body, QList<Part> *parts);
};
