// CallPresence: whether a call of this user is ringing or going on, for the screens that must
// say so before they end it (quitting, signing out). The application feeds it the calling
// kit's events: a call counts from its ringing (either way) or its start until it ends, is
// cancelled, rejected, not answered or meets a busy line; signing the kit out ends them all.
//
// QML singleton `CallPresence`: `inCall`.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSet>

namespace quorix {

class CallPresence : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool inCall READ inCall NOTIFY inCallChanged)

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit CallPresence(QObject *parent);
    static CallPresence *create(QQmlEngine *, QJSEngine *);

    bool inCall() const { return !m_calls.isEmpty(); }
    // The kit was signed out: no call of this user goes on.
    void clear();
    void begin(const QString &callId);
    // A kit that cannot name its calls (an empty id) ends the one it has.
    void end(const QString &callId);

signals:
    void inCallChanged();

private:
    QSet<QString> m_calls;
};

} // namespace quorix
