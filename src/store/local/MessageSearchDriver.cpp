#include "MessageSearchDriver.h"

#include <QDeadlineTimer>

namespace quorix::store {

MessageSearchDriver::MessageSearchDriver(std::function<Box *()> chatMessages, std::function<qint64()> owner,
                                         QObject *parent)
    : QObject(parent), m_chatMessages(std::move(chatMessages)), m_owner(std::move(owner)) {
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &MessageSearchDriver::buildStep);
}

MessageSearchIndex *MessageSearchDriver::current() {
    Box *messages = m_chatMessages();
    const qint64 owner = m_owner();
    if (m_search && m_search->owner() != owner)
        m_search.reset();
    if (m_next && m_next->owner() != owner)
        m_next.reset();
    if (!m_search)
        m_search = std::make_unique<MessageSearchIndex>(messages, owner);
    else if (m_search->isReady() && m_search->wantsRebuild() && !m_next)
        m_next = std::make_unique<MessageSearchIndex>(messages, owner);
    if ((!m_search->isReady() || m_next) && !m_step.isActive())
        m_step.start();
    return m_search.get();
}

QList<MessageHit> MessageSearchDriver::search(const QString &text, const QString &groupId, int limit) {
    MessageSearchIndex *index = current();
    index->build();
    return index->search(text, groupId, limit);
}

bool MessageSearchDriver::prepare() {
    const bool isReady = current()->isReady();
    m_waited = m_waited || !isReady;
    return isReady;
}

double MessageSearchDriver::progress() const {
    return m_search && m_search->owner() == m_owner() ? m_search->buildProgress() : 0.0;
}

size_t MessageSearchDriver::memoryBytes() const {
    return m_search ? m_search->memoryBytes() : 0;
}

void MessageSearchDriver::drop() {
    m_step.stop();
    m_next.reset();
    m_search.reset();
}

void MessageSearchDriver::buildStep() {
    // A slice short enough for the window to paint between two of them.
    constexpr int kSliceMs = 8;
    if (!m_search && !m_next) {
        m_step.stop();
        return;
    }
    const qint64 owner = m_owner();
    if (m_search && m_search->owner() != owner)
        m_search.reset(); // signed out, or someone else signed in: built again when wanted
    if (m_next && m_next->owner() != owner)
        m_next.reset();
    if (m_search && !m_search->isReady()) {
        if (!m_search->build(QDeadlineTimer(kSliceMs))) {
            emit building(m_search->buildProgress());
            return;
        }
    } else if (m_next && m_next->build(QDeadlineTimer(kSliceMs))) {
        m_search = std::move(m_next);
    }
    if (m_search && m_search->isReady() && m_waited) {
        m_waited = false;
        emit building(1.0);
        emit ready();
    }
    if ((!m_search || m_search->isReady()) && !m_next)
        m_step.stop();
}

} // namespace quorix::store
