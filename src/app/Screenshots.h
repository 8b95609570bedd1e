// The --screenshots mode of the program: renders the main screens offscreen into PNG files
// (make screenshots), signing in with a given account when one is passed, and quits.
#pragma once

#include <QCoroTask>
#include <QString>

class QQuickWindow;

namespace quorix {

class ModelRegistry;

struct ScreenshotPlan
{
    QString dir;
    // "mobile:password" of an account on the configured backend; empty renders only the
    // sign-in and registration screens.
    QString account;
};

QCoro::Task<void> renderScreenshots(ModelRegistry *registry, QQuickWindow *window, ScreenshotPlan plan);

} // namespace quorix
