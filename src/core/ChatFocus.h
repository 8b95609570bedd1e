// ChatFocus: which conversation the user is looking at, kept up to date by the application
// from the main window's menu and the open chat. Whatever decides how an arriving message is
// taken (read or unread, notified or not) reads it here, so that nothing below the screens
// needs to ask the screens.
#pragma once

#include <QObject>
#include <QString>

namespace quorix {

class ChatFocus : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The conversation list is shown (menu "msg").
    bool messagesShown() const { return m_messagesShown; }
    // The notice list is shown (menu "notice").
    bool noticesShown() const { return m_noticesShown; }
    // The group of the chat open in the chat pane; empty when none (or the notices) is open.
    QString openGroupId() const { return m_openGroupId; }
    // The user sees this conversation's messages as they arrive.
    bool isViewing(const QString &groupId) const
    {
        return m_messagesShown && !groupId.isEmpty() && groupId == m_openGroupId;
    }

    void update(bool messagesShown, bool noticesShown, const QString &openGroupId)
    {
        if (messagesShown == m_messagesShown && noticesShown == m_noticesShown && openGroupId == m_openGroupId)
            return;
        m_messagesShown = messagesShown;
        m_noticesShown = noticesShown;
        m_openGroupId = openGroupId;
        emit changed();
    }

signals:
    void changed();

private:
    bool m_messagesShown = false;
    bool m_noticesShown = false;
    QString m_openGroupId;
};

} // namespace quorix
