// Logging category of desktop notifications (the service and its system adapters).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNotify)
