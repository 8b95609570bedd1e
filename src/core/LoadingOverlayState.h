// LoadingOverlayState: the one blocking progress overlay of the window. show() while it is
// shown does nothing, hide() removes it whoever showed it (an upload shows it and its
// caller hides it). QML singleton `LoadingOverlay`, drawn by ui/common/LoadingOverlayView.qml.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class LoadingOverlayState : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LoadingOverlay)
    QML_SINGLETON
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // No default argument: QML must use create() and never build a second instance.
    explicit LoadingOverlayState(QObject *parent);

    bool isShown() const { return m_shown; }
    QString text() const { return m_text; }

    Q_INVOKABLE void show(const QString &loLoadingText = QStringLiteral("加载中…"));
    Q_INVOKABLE void hide();

    static LoadingOverlayState *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();

private:
    bool m_shown = false;
    QString m_text;
};

} // namespace quorix
