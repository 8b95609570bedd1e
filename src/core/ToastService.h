// ToastService: the short notice at the top of the window. A toast requested less than
// 2 s after the previous one started is dropped, so a burst of failures shows only the
// first message; a shown toast stays visible for 3 s. The view (ui/common/Toast.qml)
// only draws these properties. QML singleton `Toasts`.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ToastService : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)

public:
    // A success is titled "提示", an error "错误".
    enum Kind { Success, Error };
    Q_ENUM(Kind)

    static constexpr int SuppressMs = 2000;
    static constexpr int DisplayMs = 3000;

    // No default argument: QML must use create() and never build a second instance.
    explicit ToastService(QObject *parent);

    bool isVisible() const { return m_visible; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }

    // Returns whether the toast was shown (false when suppressed).
    Q_INVOKABLE bool showToast(const QString &text, quorix::ToastService::Kind kind = Success);

    static ToastService *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();
    // Every toast actually shown, for listeners such as tests and the accessibility layer.
    void shown(const QString &title, const QString &text, quorix::ToastService::Kind kind);

private:
    bool m_visible = false;
    QString m_title;
    QString m_text;
    Kind m_kind = Success;
    qint64 m_lastStartMs = 0;
    bool m_started = false;
    quint64 m_generation = 0;
};

} // namespace quorix
