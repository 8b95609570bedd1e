// MemberItemJson: one member of a group as the group-members reply lists it. "userId" and
// "createUser" are required (a member without them fails the whole list); "createUser" is
// checked but not kept.
#pragma once

#include <QJsonObject>
#include <QString>

namespace quorix::wire {

struct MemberItemJson
{
    QString userName;
    qint64 userId = 0;
    QString friendName;
    QString userAvatar;

    static MemberItemJson fromJson(const QJsonObject &json);
};

} // namespace quorix::wire
