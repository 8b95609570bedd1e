#pragma once
// The nine record types of the cache and their registration with a box store.

#include "CallRecordModel.h"
#include "ChatMsgModel.h"
#include "CommentJsonModel.h"
#include "ContactsModel.h"
#include "MomentModel.h"
#include "MsgImgModel.h"
#include "MsgListModel.h"
#include "PraiseJsonModel.h"
#include "SystemNoticeModel.h"

namespace quorix::store {

class CodecRegistry;

// Registers the codecs with type ids 1 to 9, in that order.
void registerRecordCodecs(CodecRegistry &codecs);

} // namespace quorix::store
