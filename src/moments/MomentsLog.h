// Logging category of the moments feed and the actions on moments.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMoments)
