/*
 * Defines the category; logging rules select its messages by the quoted name.
 */
#include "moments/MomentsLog.h"

Q_LOGGING_CATEGORY(lcMoments, "quorix.moments")
