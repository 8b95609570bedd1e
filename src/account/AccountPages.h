// AccountPages: how the sign-in and registration pages get their models. The models are
// built when their page first asks and released with the page (ModelRegistry); the pages take
// them as typed required properties. QML singleton.
#pragma once

#include "account/LoginPageModel.h"
#include "account/RegisterPageModel.h"

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class AccountPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit AccountPages(QObject *parent)
        : QObject(parent)
    {
    }
    static AccountPages *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE quorix::LoginPageModel *loginModel() const;
    Q_INVOKABLE quorix::RegisterPageModel *registerModel() const;
};

} // namespace quorix
