// What the avatar upload accepts: a picture file (PNG, JPEG, GIF, WebP or BMP, told by its
// first bytes, not its name) of at most MaxBytes, the server's default upload limit.
#pragma once

#include <QString>

namespace quorix {

class AvatarFile
{
public:
    static constexpr qint64 MaxBytes = 10LL * 1024 * 1024;

    // "" when the file at path may be uploaded as an avatar, else the message for the user.
    static QString problem(const QString &path, qint64 maxBytes = MaxBytes);
    // True when head (the file's first bytes) starts like one of the accepted picture types.
    static bool looksLikePicture(const QByteArray &head);
};

} // namespace quorix
