// HomePageModel: the two badge counters of the menu column (unread messages, pending friend
// requests) and whether the window was maximised with our own button. One instance for the
// whole run; sign-out does not reset it.
//
// QML singleton: the three properties, maximize() and restore() for the window buttons.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class WindowUtils;

class HomePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int messageBadge READ messageBadge NOTIFY messageBadgeChanged)
    Q_PROPERTY(int contactsBadge READ contactsBadge NOTIFY contactsBadgeChanged)
    Q_PROPERTY(bool isWindowMaximized READ isWindowMaximized NOTIFY isWindowMaximizedChanged)

public:
    static constexpr int NormalWidth = 1250;
    static constexpr int NormalHeight = 900;

    explicit HomePageModel(WindowUtils *window, QObject *parent = nullptr);
    static HomePageModel *create(QQmlEngine *, QJSEngine *);

    int messageBadge() const { return m_messageBadge; }
    int contactsBadge() const { return m_contactsBadge; }
    bool isWindowMaximized() const { return m_isWindowMaximized; }

    // Asks for the friend-request count (badgeCountsRequested); the contacts' check answers
    // with updateContactsBadge.
    Q_INVOKABLE void fetchBadgeCounts();
    Q_INVOKABLE void updateContactsBadge(int count);
    Q_INVOKABLE void updateMessageBadge(int count);
    Q_INVOKABLE void updateIsWindowMaximized(bool maximized);

    // The maximise button: maximises the window, then records it.
    Q_INVOKABLE void maximize();
    // The restore button: back to 1250 × 900 (also while the chat settings panel is open).
    Q_INVOKABLE void restore();

signals:
    void messageBadgeChanged();
    void contactsBadgeChanged();
    void isWindowMaximizedChanged();
    void badgeCountsRequested();

private:
    WindowUtils *m_window;
    int m_messageBadge = 0;
    int m_contactsBadge = 0;
    bool m_isWindowMaximized = false;
};

} // namespace quorix
