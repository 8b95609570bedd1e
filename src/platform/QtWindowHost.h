// QtWindowHost: the window commands over the real QQuickWindow (resize, minimise, maximise,
// system move for dragging) and the close policy: close hides to the tray when the desktop
// has one, otherwise it minimises, so the user can never lose the window.
#pragma once

#include "core/WindowHost.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace quorix {

class QtWindowHost : public QObject, public WindowHost
{
    Q_OBJECT

public:
    explicit QtWindowHost(QWindow *window, QObject *parent = nullptr);

    void setHideToTray(bool hideToTray) { m_hideToTray = hideToTray; }

    void resize(int width, int height) override;
    void minimize() override;
    void maximize() override;
    void startDrag() override;
    void requestClose() override;

    void showAndFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    bool m_hideToTray = false;
};

} // namespace quorix
