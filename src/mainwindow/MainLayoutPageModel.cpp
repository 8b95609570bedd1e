/*
 * Holds the navigation state of the main window and derives the content pane from three parts of
 * it: menu key, chat title and friend flag. The update methods store a value and emit its signal
 * only on a real change, and the constructor turns those three signals into contentPaneChanged. A
 * handler on that signal closes the side panel when the pane no longer shows a chat. Opening or
 * closing the panel through updateIsChatSet() also resizes the window.
 */
#include "mainwindow/MainLayoutPageModel.h"

#include "core/ModelRegistry.h"
#include "core/WindowUtils.h"
#include "mainwindow/HomePageModel.h"

namespace quorix {

MainLayoutPageModel::MainLayoutPageModel(WindowUtils *window, HomePageModel *home, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_home(home)
{
    connect(this, &MainLayoutPageModel::menuKeyChanged, this, &MainLayoutPageModel::contentPaneChanged);
    connect(this, &MainLayoutPageModel::chatTitleChanged, this, &MainLayoutPageModel::contentPaneChanged);
    connect(this, &MainLayoutPageModel::searchFriendsChanged, this, &MainLayoutPageModel::contentPaneChanged);
    // The side panel belongs to the chat: once no chat is shown (it was closed, its group is
    // gone, another menu is chosen) the panel closes and the window narrows, so the next chat
    // does not open at the panel's width either.
    connect(this, &MainLayoutPageModel::contentPaneChanged, this, [this] {
        // The flag must be tested first because updateIsChatSet() is a toggle and would open a
        // closed panel. Moving from one chat straight to another keeps the pane at Chat, so the
        // panel stays open.
        if (m_isChatSet && contentPane() != ContentPane::Chat)
            updateIsChatSet();
    });
}

MainLayoutPageModel *MainLayoutPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<MainLayoutPageModel>();
}

MainLayoutPageModel::ContentPane MainLayoutPageModel::contentPaneFor(const QString &menuKey, const QString &chatTitle,
                                                                     bool searchFriends)
{
    if (menuKey == MenuMsg && !chatTitle.isEmpty())
        return ContentPane::Chat;
    if (menuKey == MenuContacts && searchFriends)
        return ContentPane::FriendProfile;
    if (menuKey == MenuNotice)
        return ContentPane::Notice;
    // Also reached for "msg" without a title, "contacts" without a friend, and unknown keys.
    return ContentPane::Empty;
}

MainLayoutPageModel::ContentPane MainLayoutPageModel::contentPane() const
{
    return contentPaneFor(m_menuKey, m_chatTitle, m_searchFriends);
}

void MainLayoutPageModel::updateMenuKey(const QString &key)
{
    if (m_menuKey == key)
        return;
    m_menuKey = key;
    emit menuKeyChanged();
}

void MainLayoutPageModel::updateChatTitle(const QString &title)
{
    if (m_chatTitle == title)
        return;
    m_chatTitle = title;
    emit chatTitleChanged();
}

void MainLayoutPageModel::updateSearchFriends(bool shown)
{
    if (m_searchFriends == shown)
        return;
    m_searchFriends = shown;
    emit searchFriendsChanged();
}

void MainLayoutPageModel::updateCurrentFriendMobile(const QString &mobile)
{
    if (m_currentFriendMobile == mobile)
        return;
    m_currentFriendMobile = mobile;
    emit currentFriendMobileChanged();
}

void MainLayoutPageModel::updateIsChatSet()
{
    // The flag flips before the resize because the width is chosen from the new value: 1600 when
    // the panel has just opened, 1250 when it has closed.
    m_isChatSet = !m_isChatSet;
    emit isChatSetChanged();
    // A maximised window keeps its size; the side panel then takes room from the chat.
    if (m_home && m_home->isWindowMaximized())
        return;
    if (m_window)
        m_window->resize(m_isChatSet ? ChatSetWidth : HomePageModel::NormalWidth, HomePageModel::NormalHeight);
}

void MainLayoutPageModel::resetSession()
{
    updateMenuKey(MenuMsg);
    // Clearing the title leaves no chat to show, so if a chat was on screen with the panel open,
    // the constructor's handler closes the panel during this call.
    updateChatTitle(QString());
    updateSearchFriends(false);
    updateCurrentFriendMobile(QString());
    // Still true only if the panel was opened with no chat shown and none of the updates above
    // changed the pane's inputs. The flag is then cleared directly, without a resize.
    if (m_isChatSet) {
        m_isChatSet = false;
        emit isChatSetChanged();
    }
}

void MainLayoutPageModel::selectMessages(bool noticesOpen)
{
    updateMenuKey(noticesOpen ? MenuNotice : MenuMsg);
}

} // namespace quorix
