// await(): runs a task to completion from test code and returns its value or rethrows its
// error. (QCoro::waitFor never returns when the task throws, so tests use this instead.)
#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace quorix::test {

namespace detail {

// Stores the value or the exception first and sets *done last on both paths, so whoever sees done
// finds the outcome in place. Catching everything here keeps the exception for await() to rethrow.
template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done)
{
    try {
        result->emplace(co_await task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// A separate version is needed because std::optional<void> does not exist; completion without an
// error is the whole result.
inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// done is a reference because the coroutine changes it while events are processed. A task that
// finished without suspending has already set it, and the loop is skipped.
inline void spin(const bool &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!done)
        throw std::runtime_error("await: task did not finish in time");
}

} // namespace detail

template<typename T>
T await(QCoro::Task<T> &&task, int timeoutMs = 60000)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::drive<T>(std::move(task), &result, &error, &done);
    detail::spin(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    // Reached only when the task finished without an error, so result holds a value. The optional
    // spares T a default constructor.
    return std::move(*result);
}

inline void await(QCoro::Task<void> &&task, int timeoutMs = 60000)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::driveVoid(std::move(task), &error, &done);
    detail::spin(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

} // namespace quorix::test
