#pragma once

#include <QString>

// Thrown by handlers to refuse a request. The front turns it into the reply
// envelope, so a handler never has to build an error reply by hand and cannot
// forget to stop after a failed check.
struct ApiError {
    int code;
    QString message;
};

namespace ApiCode {
constexpr int Ok = 200;
constexpr int BadRequest = 400;
constexpr int Unauthorized = 401;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int MethodNotAllowed = 405;
constexpr int Conflict = 409;
constexpr int TooLarge = 413;
constexpr int HeadTooLarge = 431;
constexpr int TooManyRequests = 429;
constexpr int Refused = 500;
} // namespace ApiCode
