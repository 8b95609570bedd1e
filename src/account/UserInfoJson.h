// UserInfoJson: the current user's record as the server sends it. fromJson() refuses an
// object whose required members are missing or of another type, so a bad reply never
// replaces a good current user.
#pragma once

#include <QVariantMap>

#include <stdexcept>

namespace quorix {

struct UserInfoJson
{
    double balance = 0;
    qint64 id = 0;
    QString mobile;
    QString userName;
    QString realName;
    qint64 trcSdkAppId = 0;
    QString userSign;
    QString chatNumber;
    QString avatar;

    // Throws std::invalid_argument naming the offending member.
    static UserInfoJson fromJson(const QVariantMap &json);
    QVariantMap toJson() const;
};

} // namespace quorix
