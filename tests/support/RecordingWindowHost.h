// RecordingWindowHost: a window host for tests that records every command it is given, in
// order, as text ("resize 1250x900", "maximize", ...). failResize makes resize throw as a
// window that cannot take the size does.
#pragma once

#include "core/WindowHost.h"

#include <QSize>
#include <QStringList>

#include <stdexcept>

namespace quorix::test {

struct RecordingWindowHost : WindowHost
{
    QStringList calls;
    QList<QSize> sizes;
    bool failResize = false;

    void resize(int w, int h) override
    {
        calls.append(QStringLiteral("resize %1x%2").arg(w).arg(h));
        if (failResize)
            throw std::runtime_error("the window refused the size");
        sizes.append(QSize(w, h));
    }
    void minimize() override { calls.append(QStringLiteral("minimize")); }
    void maximize() override { calls.append(QStringLiteral("maximize")); }
    void startDrag() override { calls.append(QStringLiteral("drag")); }
    void startResize(Qt::Edges edges) override { calls.append(QStringLiteral("resize edges %1").arg(int(edges))); }
    void requestClose() override { calls.append(QStringLiteral("close")); }
    void showAndFocus() override { calls.append(QStringLiteral("show")); }
};

} // namespace quorix::test
