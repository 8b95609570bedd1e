#pragma once

#include "JsonBody.h"

#include <QHostAddress>
#include <QString>
#include <QUrlQuery>

class QHttpServerRequest;

// What a handler gets: the signed-in caller (0 for the open endpoints), the
// decoded JSON body, and the raw request for the few handlers that need more.
struct ApiRequest {
    const QHttpServerRequest &http;
    qint64 userId = 0;
    QString token;
    JsonBody body;
    QString pathTail; // the part after a prefix route, e.g. the notice id
    QUrlQuery query;
    QString baseUrl; // scheme://host:port as the client reached us
};
