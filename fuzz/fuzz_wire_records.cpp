// libFuzzer target: a REST reply body through the envelope (ApiService::handleResponse and
// checkReply), then its "data" — and every object or list inside it — read as each wire record
// the client knows: the chat records and the friend and group-member records. A reply or record
// that cannot be read must end in ApiError or WireError, never in a crash or another exception;
// a chat message record that was read must read back the same from what the client writes.

#include "core/Clock.h"
#include "core/ToastService.h"
#include "net/ApiError.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "wire/ChatGroupInfoJson.h"
#include "wire/FriendWire.h"
#include "wire/GroupMemberWire.h"
#include "wire/HistoryMessageJson.h"
#include "wire/MemberItemJson.h"
#include "wire/SendMsgParam.h"
#include "wire/WireError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace quorix;

namespace {

template <typename Read> void tryRead(Read read) {
    try {
        read();
    } catch (const wire::WireError &) {
    }
}

void readAsRecords(const QJsonValue &value) {
    const QJsonObject o = value.toObject();
    tryRead([&] { (void)wire::ChatGroupInfoJson::fromJson(o); });
    tryRead([&] { (void)wire::HistoryMessageJson::fromJson(o); });
    tryRead([&] { (void)wire::MemberItemJson::fromJson(o); });
    tryRead([&] {
        const wire::SendMsgParam first = wire::SendMsgParam::fromJson(o);
        const QJsonObject written = first.toJson();
        const QJsonObject again = wire::SendMsgParam::fromJson(written).toJson();
        if (again != written) {
            std::fprintf(stderr, "a chat message record does not read back as written:\n%s\n%s\n",
                         QJsonDocument(written).toJson().constData(),
                         QJsonDocument(again).toJson().constData());
            std::abort();
        }
    });
    tryRead([&] { (void)wire::FriendsItemJson::fromJson(o); });
    tryRead([&] { (void)wire::MyFriendListItemJson::fromJson(o); });
    tryRead([&] { (void)wire::MyFriendJson::fromJson(value); });
    tryRead([&] { (void)wire::FriendApplyItemJson::fromJson(o); });
    tryRead([&] { (void)wire::FriendApplyItemJson::listFromJson(value.toArray()); });
    tryRead([&] { (void)wire::NewFriendJson::fromJson(o); });
    tryRead([&] { (void)wire::AddableFriendJson::fromJson(o); });
    tryRead([&] { (void)wire::DelFriendJson::fromJson(o); });
}

// The data itself, and the objects and lists one and two levels inside it (lists of records
// and records wrapped in a page object).
void readNested(const QJsonValue &value, int depth) {
    readAsRecords(value);
    if (depth == 0)
        return;
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            readNested(item, depth - 1);
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            readNested(it.value(), depth - 1);
    }
}

// No event loop runs here: a toast's later hiding is dropped instead of waiting forever.
class NoDelayedCalls : public Clock {
public:
    void callAfter(int, QObject *, std::function<void()>) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.*=false"));
    static NoDelayedCalls clock;
    Clock::setInstance(&clock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ToastService toast(nullptr);
    static StorageService storage(std::make_unique<MemorySettingsBackend>(), nullptr, QStringLiteral("fuzz"));
    static ApiService api(&storage, &toast);

    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    // With the current session's token (a 401 ends the session) and with an earlier one's.
    api.setToken(QStringLiteral("token"));
    try {
        const ApiReply reply = api.handleResponse(body, QStringLiteral("token"));
        (void)checkReply(reply, &toast);
        readNested(reply.data, 2);
        (void)api.handleResponse(body, QStringLiteral("earlier"));
    } catch (const ApiError &) {
    }
    return 0;
}
