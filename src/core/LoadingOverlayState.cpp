#include "core/LoadingOverlayState.h"

#include "core/ModelRegistry.h"

namespace quorix {

LoadingOverlayState::LoadingOverlayState(QObject *parent)
    : QObject(parent)
{
}

void LoadingOverlayState::show(const QString &loLoadingText)
{
    if (m_shown)
        return;
    m_shown = true;
    m_text = loLoadingText;
    emit changed();
}

void LoadingOverlayState::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

LoadingOverlayState *LoadingOverlayState::create(QQmlEngine *, QJSEngine *)
{
    auto *state = ModelRegistry::instance()->get<LoadingOverlayState>();
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

} // namespace quorix
