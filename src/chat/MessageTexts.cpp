/*
 * Computes display texts from a message's type codes, its JSON body or a call's figures, and keeps
 * no state. Names are counted and cut through endOfChars(), which walks UTF-16 text by whole
 * characters. A receipt joins its receiver and sender parts, and an ended call takes its length
 * from clockText().
 */
#include "chat/MessageTexts.h"

#include <algorithm>
#include <cmath>

namespace quorix::chat {

namespace {

// Ids arrive as JSON numbers, but a text id must not be taken for somebody else.
qint64 idOf(const QJsonValue &value)
{
    // toInteger() gives 0 for any string, so a text id is parsed instead; "42" and 42 then compare
    // equal.
    if (value.isString())
        return value.toString().toLongLong();
    return value.toInteger();
}

} // namespace

QString MessageTexts::placeholder(qint64 messageType, qint64 contentType)
{
    // Tested first, so type 0 gets no placeholder even for kind 7 or 13.
    if (messageType == 0)
        return {};
    if (contentType == 7)
        return QStringLiteral("收到红包，请在手机上查看");
    if (contentType == 13)
        return QStringLiteral("收到转账，请在手机上查看");
    return {};
}

namespace {

// Index in text just after its n-th character (a surrogate pair is one character).
qsizetype endOfChars(const QString &text, int n, int *counted = nullptr)
{
    qsizetype i = 0;
    int chars = 0;
    while (i < text.size() && chars < n) {
        // A lone surrogate counts as one character, and the bound check stops a high surrogate at
        // the very end from reading past the text.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        ++chars;
    }
    if (counted)
        *counted = chars;
    return i;
}

} // namespace

int MessageTexts::charCount(const QString &text)
{
    int n = 0;
    // The UTF-16 length is never below the character count, so this limit always lets the walk
    // reach the end.
    endOfChars(text, int(text.size()), &n);
    return n;
}

QString MessageTexts::leftChars(const QString &text, int n)
{
    return text.left(endOfChars(text, n));
}

QString MessageTexts::receiptReceiver(const QJsonObject &body, qint64 me)
{
    if (idOf(body.value(u"receiveUserId")) == me)
        return QStringLiteral("你的");
    const QString name = body.value(u"receiveUser").toString();
    return charCount(name) > 20 ? leftChars(name, 20) : name;
}

QString MessageTexts::receiptSender(const QJsonObject &body, qint64 me)
{
    if (idOf(body.value(u"fromUserId")) == me)
        return QStringLiteral("你的");
    const QString name = body.value(u"fromUserName").toString();
    // A name of 20 characters is shown whole, one of 21 becomes its first 10 plus "...";
    // receiptReceiver() cuts at 20 and adds nothing.
    return charCount(name) > 20 ? leftChars(name, 10) + QStringLiteral("...") : name;
}

QString MessageTexts::receiptText(const QJsonObject &body, qint64 me)
{
    return receiptReceiver(body, me) + QStringLiteral("领取了") + receiptSender(body, me);
}

bool MessageTexts::offersFriendApply(const QJsonObject &body)
{
    const QJsonValue code = body.value(u"code");
    // The -1 default keeps a missing code from matching.
    return code.isString() ? code.toString() == QLatin1String("440") : code.toInteger(-1) == 440;
}

QString MessageTexts::clockText(int seconds)
{
    seconds = std::max(0, seconds);
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Hours appear from 3600 on and are not padded: 3661 gives 1, then 61 % 60 = 1, then 1, so
    // "1:01:01".
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
               + two(seconds % 60);
    return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

QString MessageTexts::callLine(qint64 status, double seconds, bool outgoing, bool video)
{
    switch (status) {
    case 0: return outgoing ? QStringLiteral("已取消") : QStringLiteral("对方已取消");
    case 1: return outgoing ? QStringLiteral("对方无应答") : QStringLiteral("未接听");
    case 2: return outgoing ? QStringLiteral("对方已拒绝") : QStringLiteral("已拒绝");
    case 3:
        // A NaN, infinite, zero or negative length shows as 00:00, and the cap at 1e9 keeps the
        // rounded value within int. 4.6 rounds to 5 and shows 00:05.
        return QStringLiteral("通话时长 ")
               + clockText(std::isfinite(seconds) && seconds > 0 ? int(std::llround(std::min(seconds, 1e9))) : 0);
    default: return video ? QStringLiteral("视频通话") : QStringLiteral("语音通话");
    }
}

} // namespace quorix::chat
