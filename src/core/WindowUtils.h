// WindowUtils: the window commands models and screens may give (resize for the sign-in and
// main window sizes, minimise, maximise, close, drag). Failures are logged and otherwise
// ignored: a window that keeps its size is not worth stopping a sign-in for.
// QML singleton `WindowUtils`.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class WindowHost;

class WindowUtils : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit WindowUtils(QObject *parent);

    // Not owned; nullptr while no window exists (then every command is logged and dropped).
    void setHost(WindowHost *host);

    Q_INVOKABLE void resize(int width, int height);
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void maximize();
    Q_INVOKABLE void close();
    // dragWindow of the page frames: never waits.
    Q_INVOKABLE void dragWindow();
    // The window's resize grips: edges as Qt.Edges flags (Qt.LeftEdge | Qt.TopEdge, …).
    Q_INVOKABLE void resizeWindow(int edges);
    // Brings the window to the person (a notification was clicked).
    void showAndFocus();

    static WindowUtils *create(QQmlEngine *, QJSEngine *);

private:
    WindowHost *m_host = nullptr;
};

} // namespace quorix
