// CurrentUser: who is signed in, as the connection, the push handling and the chat need it
// (id, names, avatar, mobile). The account's user model fills it when the user record loads
// and empties it when the session ends; the others read it and may follow `changed`.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quorix {

struct SessionUser
{
    qint64 id = 0;
    QString userName;
    QString realName;
    QString avatar;
    QString mobile;
};

class CurrentUser : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // nullopt while no user record is loaded.
    std::optional<SessionUser> user() const { return m_user; }
    // The user's id; 0 while none is loaded.
    qint64 id() const { return m_user ? m_user->id : 0; }
    bool isSet() const { return m_user.has_value(); }

    void set(const SessionUser &user)
    {
        m_user = user;
        emit changed();
    }
    void clear()
    {
        if (!m_user)
            return;
        m_user.reset();
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<SessionUser> m_user;
};

} // namespace quorix
