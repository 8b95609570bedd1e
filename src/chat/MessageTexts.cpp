/*
 * Picks texts from a message's type codes or the fields of its JSON body. The receipt line joins
 * two name helpers, which compare ids through idOf() and shorten long names. Counting and cutting
 * both walk the text with endOfChars(), so they agree on what one character is.
 */
#include "chat/MessageTexts.h"

namespace quorix::chat {

namespace {

// Ids arrive as JSON numbers, but a text id must not be taken for somebody else.
qint64 idOf(const QJsonValue &value)
{
    // toInteger() would give 0 for a JSON string, so its digits are parsed here.
    if (value.isString())
        return value.toString().toLongLong();
    return value.toInteger();
}

} // namespace

QString MessageTexts::placeholder(qint64 messageType, qint64 contentType)
{
    // Checked first, so a type 0 message with content type 7 gets no placeholder.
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
    // The size in UTF-16 units is never below the character count, so the walk reaches the end: a
    // letter and an emoji outside the BMP have size 3 and count 2.
    int n = 0;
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
    // A name of 20 characters stays whole; one of 21 becomes its first 10 and three dots.
    return charCount(name) > 20 ? leftChars(name, 10) + QStringLiteral("...") : name;
}

QString MessageTexts::receiptText(const QJsonObject &body, qint64 me)
{
    return receiptReceiver(body, me) + QStringLiteral("领取了") + receiptSender(body, me);
}

bool MessageTexts::offersFriendApply(const QJsonObject &body)
{
    const QJsonValue code = body.value(u"code");
    // The default of -1 keeps a missing code from matching.
    return code.isString() ? code.toString() == QLatin1String("440") : code.toInteger(-1) == 440;
}

} // namespace quorix::chat
