// MessageTexts: the texts the chat draws instead of a message's own content — the line that
// stands for a red envelope or a transfer (opened only on the phone), and the receipt line of
// a taken red envelope, and the outcome of a call. Pure functions of the message, so they are checked without QML; the
// open chat's list model hands them to QML as roles.
#pragma once

#include <QJsonObject>
#include <QString>

namespace quorix::chat {

class MessageTexts
{
public:
    // For a user message of kind 7 or 13 the placeholder line; "" for anything drawn as itself.
    static QString placeholder(qint64 messageType, qint64 contentType);
    // Receipt of a red envelope (system line, kind 7): who took it …
    static QString receiptReceiver(const QJsonObject &body, qint64 me);
    // … from whom …
    static QString receiptSender(const QJsonObject &body, qint64 me);
    // … and both joined with "领取了" (the orange "红包" follows it on screen).
    static QString receiptText(const QJsonObject &body, qint64 me);
    // A system line whose "code" is "440" carries the friend-request link.
    static bool offersFriendApply(const QJsonObject &body);
    // The first n characters (code points, so a name never ends in half an emoji).
    static QString leftChars(const QString &text, int n);
    static int charCount(const QString &text);

    // The outcome a call line shows, from the call's record: status 3 (ended) "通话时长 00:05"
    // with the stored seconds rounded; 0 cancelled, 1 not answered and 2 rejected, each said
    // from this side (outgoing: this user called); 4 (not over, or no record) the call's kind.
    static QString callLine(qint64 status, double seconds, bool outgoing, bool video);
    // A call's length as a clock: "00:05", "59:59", "1:00:00".
    static QString clockText(int seconds);
};

} // namespace quorix::chat
