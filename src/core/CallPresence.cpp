/*
 * Keeps the ids of running calls in a set and signals only when it turns from empty to non-empty
 * or back.
 */
#include "core/CallPresence.h"

#include "core/ModelRegistry.h"

namespace quorix {

CallPresence::CallPresence(QObject *parent)
    : QObject(parent)
{
}

CallPresence *CallPresence::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<CallPresence>();
}

void CallPresence::begin(const QString &callId)
{
    // With one call running, a second id or a repeated one leaves inCall() true, so no signal is
    // sent.
    const bool was = inCall();
    m_calls.insert(callId);
    if (was != inCall())
        emit inCallChanged();
}

void CallPresence::end(const QString &callId)
{
    const bool was = inCall();
    if (callId.isEmpty())
        m_calls.clear();
    else
        m_calls.remove(callId);
    if (was != inCall())
        emit inCallChanged();
}

void CallPresence::clear()
{
    if (m_calls.isEmpty())
        return;
    m_calls.clear();
    emit inCallChanged();
}

} // namespace quorix
