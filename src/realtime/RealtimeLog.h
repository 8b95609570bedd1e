// Logging category of the real-time channel and its push handling.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRealtime)
