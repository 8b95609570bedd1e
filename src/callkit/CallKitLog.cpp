/*
 * Defines the logging category that the calling kit writes its messages to.
 */
#include "callkit/CallKitLog.h"

Q_LOGGING_CATEGORY(lcCallKit, "quorix.callkit")
