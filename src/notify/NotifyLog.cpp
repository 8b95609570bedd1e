/*
 * Defines the lcNotify category, so its messages are filtered under quorix.notify.
 */
#include "notify/NotifyLog.h"

Q_LOGGING_CATEGORY(lcNotify, "quorix.notify")
