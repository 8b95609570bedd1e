// LocalizationHelper: the process-wide lookup object for code that has no screen context
// (models: toasts and validation messages). The page frame calls init() before the first
// page is built; asking before that is an error, so a model never shows an empty text.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "i18n/S.h"

#include <stdexcept>

namespace quorix {

class LocalizationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class LocalizationHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit LocalizationHelper(QObject *parent);

    // The first call stores lookup as the process-wide one; later calls do nothing.
    Q_INVOKABLE void init(quorix::S *lookup);
    bool isInitialized() const { return m_current != nullptr; }
    // Throws LocalizationError("LocalizationHelper.init(context) 未初始化") before init().
    S *currentLocalization() const;
    // The current lookup, or the built-in Chinese one while init() has not run: for code that
    // may run before the first page (the cache opening, notifications, the notice row's title).
    static const S &texts();

    // The lookup object the screens get as the QML singleton S: the one loaded for the
    // application's locale at start-up.
    void setAppLookup(S *lookup) { m_appLookup = lookup; }
    S *appLookup() const;

    // Forgets the stored lookup (tests start each case from a clean process state).
    void reset();

    static LocalizationHelper *instance();
    static LocalizationHelper *create(QQmlEngine *, QJSEngine *);

private:
    QPointer<S> m_current;
    QPointer<S> m_appLookup;
};

// Shorthand for models: the current lookup object, throwing before init().
S &strings();

} // namespace quorix
