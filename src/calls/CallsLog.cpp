/*
 * Defines lcCalls, whose name falls under main's "quorix.*.debug=false" rule.
 */
#include "calls/CallsLog.h"

Q_LOGGING_CATEGORY(lcCalls, "quorix.calls")
