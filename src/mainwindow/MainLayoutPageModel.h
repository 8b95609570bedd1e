// MainLayoutPageModel: the navigation state of the main window on route "/" — the selected
// menu entry ("msg", "contacts", "notice"), the open conversation's title, whether a friend's
// profile or the chat settings side panel is shown. Moving between menu entries changes
// menuKey only, never the route. One instance for the whole run; sign-in sets menuKey and
// chatTitle again; when a session ends, resetSession() forgets the open chat, the friend
// shown and the side panel, so the next user starts from a clean window.
//
// QML singleton: the properties, `contentPane` (what the content pane shows), the menu
// flags and the update operations.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class HomePageModel;
class WindowUtils;

class MainLayoutPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString menuKey READ menuKey NOTIFY menuKeyChanged)
    // The messages button is selected (conversation list or notices), the contacts button
    // is, the notices are shown.
    Q_PROPERTY(bool messagesMenu READ messagesMenu NOTIFY menuKeyChanged)
    Q_PROPERTY(bool contactsMenu READ contactsMenu NOTIFY menuKeyChanged)
    Q_PROPERTY(bool noticeMenu READ noticeMenu NOTIFY menuKeyChanged)
    Q_PROPERTY(QString chatTitle READ chatTitle NOTIFY chatTitleChanged)
    Q_PROPERTY(bool searchFriends READ searchFriends NOTIFY searchFriendsChanged)
    Q_PROPERTY(bool isChatSet READ isChatSet NOTIFY isChatSetChanged)
    Q_PROPERTY(QString currentFriendMobile READ currentFriendMobile NOTIFY currentFriendMobileChanged)
    Q_PROPERTY(ContentPane contentPane READ contentPane NOTIFY contentPaneChanged)

public:
    static inline const QString MenuMsg = QStringLiteral("msg");
    static inline const QString MenuContacts = QStringLiteral("contacts");
    static inline const QString MenuNotice = QStringLiteral("notice");
    static constexpr int ChatSetWidth = 1600;

    // What the content pane shows, tested in the order of the values.
    enum class ContentPane { Chat, FriendProfile, Notice, Empty };
    Q_ENUM(ContentPane)

    MainLayoutPageModel(WindowUtils *window, HomePageModel *home, QObject *parent = nullptr);
    static MainLayoutPageModel *create(QQmlEngine *, QJSEngine *);

    QString menuKey() const { return m_menuKey; }
    bool messagesMenu() const { return m_menuKey == MenuMsg || m_menuKey == MenuNotice; }
    bool contactsMenu() const { return m_menuKey == MenuContacts; }
    bool noticeMenu() const { return m_menuKey == MenuNotice; }
    QString chatTitle() const { return m_chatTitle; }
    bool searchFriends() const { return m_searchFriends; }
    bool isChatSet() const { return m_isChatSet; }
    QString currentFriendMobile() const { return m_currentFriendMobile; }
    ContentPane contentPane() const;
    static ContentPane contentPaneFor(const QString &menuKey, const QString &chatTitle, bool searchFriends);

    Q_INVOKABLE void updateMenuKey(const QString &key);
    Q_INVOKABLE void updateChatTitle(const QString &title);
    Q_INVOKABLE void updateSearchFriends(bool shown);
    Q_INVOKABLE void updateCurrentFriendMobile(const QString &mobile);
    // Toggles the chat settings side panel and widens (1600) or narrows (1250) the window,
    // unless it is maximised. The panel closes by itself once the content pane shows no chat.
    Q_INVOKABLE void updateIsChatSet();
    // The messages button: "notice" while the system-notice conversation is open, else "msg".
    Q_INVOKABLE void selectMessages(bool noticesOpen);
    // The contacts button.
    Q_INVOKABLE void selectContacts() { updateMenuKey(MenuContacts); }
    // The session ended: the conversation list with nothing open, no friend shown, no side
    // panel (the window size is left alone; sign-in sets it).
    void resetSession();

signals:
    void menuKeyChanged();
    void chatTitleChanged();
    void searchFriendsChanged();
    void isChatSetChanged();
    void currentFriendMobileChanged();
    void contentPaneChanged();

private:
    WindowUtils *m_window;
    HomePageModel *m_home;
    QString m_menuKey = MenuMsg;
    QString m_chatTitle;
    bool m_searchFriends = false;
    bool m_isChatSet = false;
    QString m_currentFriendMobile;
};

} // namespace quorix
