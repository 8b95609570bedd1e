/*
 * Defines the categories under the names that logging rules match.
 */
#include "core/Log.h"

Q_LOGGING_CATEGORY(lcCore, "quorix.core")
Q_LOGGING_CATEGORY(lcNet, "quorix.net")
Q_LOGGING_CATEGORY(lcAccount, "quorix.account")
Q_LOGGING_CATEGORY(lcPlatform, "quorix.platform")
