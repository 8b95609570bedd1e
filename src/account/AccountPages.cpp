/*
 * Hands the account pages their models by looking each one up in ModelRegistry by type, so this
 * class stores no model pointer of its own.
 */
#include "account/AccountPages.h"

#include "account/LoginPageModel.h"
#include "account/RegisterPageModel.h"
#include "core/ModelRegistry.h"

namespace quorix {

AccountPages *AccountPages::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<AccountPages>();
}

LoginPageModel *AccountPages::loginModel() const
{
    return ModelRegistry::singleton<LoginPageModel>();
}

RegisterPageModel *AccountPages::registerModel() const
{
    return ModelRegistry::singleton<RegisterPageModel>();
}

} // namespace quorix
