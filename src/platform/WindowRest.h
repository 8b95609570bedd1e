// WindowRest: what the main window gives back while the user is elsewhere. Not active (another
// window in front, or hidden), its text cursors stop blinking, so an idle program does not wake
// twice a second to draw them. Hidden (to the tray) or minimised, it releases what the scene
// graph holds for drawing (textures, glyph caches, the frame buffers), collects the QML engine's
// garbage and gives the freed heap back to the system; drawing again on return rebuilds what it
// needs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QQmlEngine;
class QQuickWindow;

namespace quorix {

class WindowRest : public QObject
{
public:
    WindowRest(QQuickWindow *window, QQmlEngine *engine, QObject *parent = nullptr);

    // Returns freed heap to the system (glibc keeps it otherwise); also after other releases.
    static void trimHeap();

private:
    void activeChanged();
    void shownChanged();

    QPointer<QQuickWindow> m_window;
    QPointer<QQmlEngine> m_engine;
    int m_flashTime;
    QTimer m_release;
};

} // namespace quorix
