#pragma once
// The keys the cache files its records under. Every record belongs to one signed-in user, so
// its key is the record's own id, "_" and the owner's decimal id: "<id>_<owner>". Files written
// by every earlier build use these keys; they are part of the file format and never change.
// Build and read keys only here, so no caller can write one another way.

#include <QString>

#include <optional>

namespace quorix::store::RecordKeys {

// A message (ChatMsgModel::msgKey, MsgImgModel::msgKey) by the message's id.
QString message(const QString &msgId, qint64 owner);
// A conversation row (MsgListModel::msgListKey) by the group's id.
QString conversation(const QString &groupId, qint64 owner);
// A call record (CallRecordModel::recordKey) by the call message's id.
QString callRecord(const QString &msgId, qint64 owner);
// A moment (MomentModel::circleKey) by the moment's id, as the server sends it (a number, or
// the same number as text).
QString moment(qint64 circleId, qint64 owner);
QString moment(const QString &circleId, qint64 owner);
// A system notice (SystemNoticeModel::noticeKey) by the notice's id.
QString notice(qint64 noticeId, qint64 owner);
// A contact by the contact's user id.
QString contact(qint64 userId, qint64 owner);

struct Parts {
    QString id;
    qint64 owner = 0;
};
// The id and the owner of a key; nullopt when the key has no "_" followed by a decimal owner.
// The owner is what follows the last "_", so an id may hold "_" itself.
std::optional<Parts> parse(const QString &key);
// The id part of a key (the key itself when it is not one of these keys).
QString idOf(const QString &key);

} // namespace quorix::store::RecordKeys
