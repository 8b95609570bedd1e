// Replies of single REST calls that the models read whole before anything of them is kept. Each
// fromJson() takes the reply's "data" and throws WireError when a required member is missing or of
// another kind.
#pragma once

#include <QJsonValue>
#include <QString>

namespace quorix::wire {

// A bulletin's details: title, HTML body and creation time, all three texts.
struct NoticeDetailsJson
{
    QString noticeTitle;
    QString noticeContent;
    QString createTime;

    static NoticeDetailsJson fromJson(const QJsonValue &data);
};

// The one-to-one conversation the server made or found: "groupId", as text or as a number, not empty.
struct SingleChatJson
{
    QString groupId;

    static SingleChatJson fromJson(const QJsonValue &data);
};

// The group the server launched: "groupId", a text.
struct LaunchedGroupJson
{
    QString groupId;

    static LaunchedGroupJson fromJson(const QJsonValue &data);
};

} // namespace quorix::wire
