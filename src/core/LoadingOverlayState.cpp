/*
 * Keeps a single shown flag without counting callers: after two show() calls the first text stays,
 * and one hide() ends both.
 */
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
    // The text is kept while hidden; the next show() replaces it.
    m_shown = false;
    emit changed();
}

LoadingOverlayState *LoadingOverlayState::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<LoadingOverlayState>();
}

} // namespace quorix
