/*
 * Defines the lcChat logging category under the name "quorix.chat".
 */
#include "chat/ChatLog.h"

Q_LOGGING_CATEGORY(lcChat, "quorix.chat")
