// UserInfoModel: holds the signed-in user for the whole program (permanent in the registry).
// Screens bind to `user` (a map of the record, empty until the first load).
#pragma once

#include "account/UserInfoJson.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace quorix {

class UserInfoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("UserInfoModel comes from the registry")
    Q_PROPERTY(QVariantMap user READ userMap NOTIFY userChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY userChanged)

public:
    explicit UserInfoModel(QObject *parent = nullptr);

    std::optional<UserInfoJson> user() const { return m_user; }
    QVariantMap userMap() const { return m_user ? m_user->toJson() : QVariantMap(); }
    bool isLoaded() const { return m_user.has_value(); }

    // Loads the record from the server; failures are shown or logged, never thrown.
    QCoro::Task<void> getUserInfo();
    // Throws std::invalid_argument for an unreadable record (the current user stays).
    QCoro::Task<void> updateUserInfo(QVariantMap user);

signals:
    void userChanged();

private:
    std::optional<UserInfoJson> m_user;
};

} // namespace quorix
