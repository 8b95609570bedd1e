// What the offscreen benchmarks measure with: the frame on which a condition holds, resident
// memory, and the median of a run of timings.
#pragma once

#include <QEventLoop>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <unistd.h>

namespace quorix::test {

// Renders until a frame was swapped on which done() holds; returns false after 5 s.
inline bool frameWhere(QQuickWindow *window, const std::function<bool()> &done)
{
    QEventLoop loop;
    bool ok = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else {
            window->update();
        }
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(c);
    return ok;
}

// The process's resident memory in KiB (0 where /proc cannot tell).
inline qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace quorix::test
