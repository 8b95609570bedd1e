/*
 * Reduces a reply to accepted or refused, toasting a refusal's message unless the toast service is
 * null.
 */
#include "net/ApiReply.h"

#include "core/ToastService.h"

namespace quorix {

bool checkReply(const ApiReply &reply, ToastService *toast)
{
    if (reply.ok)
        return true;
    if (toast)
        toast->showToast(reply.message, ToastService::Error);
    return false;
}

} // namespace quorix
