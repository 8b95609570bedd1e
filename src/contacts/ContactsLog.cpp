/*
 * Defines the logging category that the contacts code writes its warnings to.
 */
#include "contacts/ContactsLog.h"

Q_LOGGING_CATEGORY(lcContacts, "quorix.contacts")
