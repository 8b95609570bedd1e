// Logging category of the conversation list and the open chat.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChat)
