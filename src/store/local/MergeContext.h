#pragma once
// What the cache is told, along with an incoming message or notice, about how it reaches the
// user: whether the user is looking at its conversation (so it arrives read) and the texts
// the conversation row shows. The callers decide these from what is on screen; the cache
// never asks.

#include <QString>

#include <optional>

namespace quorix::store {

struct MessageMerge {
    // The message arrives read: its conversation's unread count does not grow.
    bool read = false;
    // The row's preview (lastMsgContent).
    QString preview;
    // The name shown before the preview (lastMsgUserName); unset: the sender's name as the
    // user knows the contact.
    std::optional<QString> senderLabel;
};

struct NoticeMerge {
    // The notice list is on screen: the notice conversation's unread count does not grow.
    bool read = false;
    // The title of the notice conversation's row.
    QString conversationTitle;
};

} // namespace quorix::store
