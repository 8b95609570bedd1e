// Logging category of the contacts: the directory, friend requests, user search and profiles.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcContacts)
