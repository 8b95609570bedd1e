/*
 * Keeps one lookup object for the process and hands it out through strings(), which throws before
 * init(), or texts(), which falls back to Chinese.
 */
#include "i18n/LocalizationHelper.h"

#include "i18n/S.h"
#include "i18n/StringTable.h"

namespace quorix {

LocalizationHelper::LocalizationHelper(QObject *parent)
    : QObject(parent)
{
}

void LocalizationHelper::init(S *lookup)
{
    // m_current is a QPointer, so it turns null when the lookup is destroyed, and a later init()
    // can then store a new one.
    if (m_current || !lookup)
        return;
    m_current = lookup;
}

S *LocalizationHelper::currentLocalization() const
{
    if (!m_current)
        throw LocalizationError("LocalizationHelper.init(context) 未初始化");
    return m_current;
}

const S &LocalizationHelper::texts()
{
    if (const LocalizationHelper *helper = instance(); helper->isInitialized())
        return *helper->currentLocalization();
    // Built on the first call that needs it and never deleted, so the reference stays valid. It is
    // not stored in m_current, so init() still takes effect afterwards.
    static const S *const builtIn = new S(&StringTable::chinese(), QStringLiteral("zh"));
    return *builtIn;
}

S *LocalizationHelper::appLookup() const
{
    if (!m_appLookup)
        throw LocalizationError("no lookup object loaded for the application locale");
    return m_appLookup;
}

void LocalizationHelper::reset()
{
    m_current.clear();
}

LocalizationHelper *LocalizationHelper::instance()
{
    static LocalizationHelper *helper = new LocalizationHelper(nullptr);
    return helper;
}

LocalizationHelper *LocalizationHelper::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

S &strings()
{
    return *LocalizationHelper::instance()->currentLocalization();
}

} // namespace quorix
