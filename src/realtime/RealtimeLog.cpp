/*
 * Defines the lcRealtime logging category, which filter rules address as quorix.realtime.
 */
#include "realtime/RealtimeLog.h"

Q_LOGGING_CATEGORY(lcRealtime, "quorix.realtime")
