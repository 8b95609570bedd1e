/*
 * Builds the codec of each record class and adds it to the registry the caller passes in; a new
 * record class needs its own line here.
 */
#include "Records.h"

#include "store/CodecRegistry.h"

namespace quorix::store {

void registerRecordCodecs(CodecRegistry &codecs) {
    codecs.add(MsgListModel::codec());
    codecs.add(ChatMsgModel::codec());
    codecs.add(ContactsModel::codec());
    codecs.add(CallRecordModel::codec());
    codecs.add(MsgImgModel::codec());
    codecs.add(MomentModel::codec());
    codecs.add(PraiseJsonModel::codec());
    codecs.add(CommentJsonModel::codec());
    codecs.add(SystemNoticeModel::codec());
}

} // namespace quorix::store
