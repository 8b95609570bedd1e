#include "core/ToastService.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"

namespace quorix {

ToastService::ToastService(QObject *parent)
    : QObject(parent)
{
}

bool ToastService::showToast(const QString &text, Kind kind)
{
    Clock *clock = Clock::instance();
    // Monotonic: a system time set back must not silence every toast for hours.
    const qint64 now = clock->monotonicMs();
    // Comparing start times instead of running a 2 s flag timer gives the same rule and
    // keeps it exact under a hand-driven clock.
    if (m_started && now - m_lastStartMs < SuppressMs) {
        qCDebug(lcCore) << "toast suppressed";
        return false;
    }
    m_started = true;
    m_lastStartMs = now;
    m_visible = true;
    m_kind = kind;
    m_title = kind == Success ? QStringLiteral("提示") : QStringLiteral("错误");
    m_text = text;
    const quint64 generation = ++m_generation;
    emit changed();
    emit shown(m_title, m_text, m_kind);
    clock->callAfter(DisplayMs, this, [this, generation] {
        // A newer toast has taken over the display; it hides itself.
        if (generation != m_generation)
            return;
        m_visible = false;
        emit changed();
    });
    return true;
}

ToastService *ToastService::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ToastService>();
}

} // namespace quorix
