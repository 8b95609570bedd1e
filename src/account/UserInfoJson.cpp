/*
 * Turns a decoded JSON map into a UserInfoJson and back. The helpers check type before converting,
 * and a required member that fails throws at once, so a caller gets a complete record or an
 * exception. toJson() writes just the kept members, so its map lacks three that fromJson()
 * requires and cannot be read back by it.
 */
#include "account/UserInfoJson.h"

namespace quorix {

namespace {

bool isNumber(const QVariant &v)
{
    // Qt turns a whole JSON number into LongLong and others into Double; a numeric string such as
    // "12" is refused.
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

QVariant required(const QVariantMap &json, const char *name, bool number)
{
    const auto it = json.constFind(QLatin1String(name));
    if (it == json.constEnd())
        throw std::invalid_argument(std::string("user record lacks ") + name);
    // A JSON null fails either check; an empty string passes as text.
    if (number ? !isNumber(*it) : it->typeId() != QMetaType::QString)
        throw std::invalid_argument(std::string("user record member has the wrong type: ") + name);
    return *it;
}

qint64 requiredInt(const QVariantMap &json, const char *name)
{
    const double value = required(json, name, true).toDouble();
    // The round trip through qint64 drops a fraction: 3.0 passes, while 3.5 becomes 3 and throws.
    if (value != double(qint64(value)))
        throw std::invalid_argument(std::string("user record member is not an integer: ") + name);
    return qint64(value);
}

QString optionalText(const QVariantMap &json, const char *name)
{
    // Missing, null or a number: each gives a null QString, not an exception.
    const QVariant v = json.value(QLatin1String(name));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

UserInfoJson UserInfoJson::fromJson(const QVariantMap &json)
{
    UserInfoJson user;
    user.balance = required(json, "balance", true).toDouble();
    user.id = requiredInt(json, "id");
    user.mobile = required(json, "mobile", false).toString();
    user.userName = required(json, "userName", false).toString();
    user.realName = required(json, "realName", false).toString();
    user.trcSdkAppId = requiredInt(json, "trcSdkAppId");
    user.userSign = required(json, "userSign", false).toString();
    user.chatNumber = optionalText(json, "chatNumber");
    user.avatar = optionalText(json, "avatar");
    // Not kept, but their absence means the object is not a user record.
    requiredInt(json, "activeStatus");
    requiredInt(json, "delFlag");
    requiredInt(json, "level");
    return user;
}

QVariantMap UserInfoJson::toJson() const
{
    return {{"balance", balance},   {"id", id},
            {"mobile", mobile},     {"userName", userName},
            {"realName", realName}, {"trcSdkAppId", trcSdkAppId},
            {"userSign", userSign}, {"chatNumber", chatNumber},
            {"avatar", avatar}};
}

} // namespace quorix
