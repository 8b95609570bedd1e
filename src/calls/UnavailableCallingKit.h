// UnavailableCallingKit: the calling kit of a build that has none. Sign-in fails with an
// error saying so, which CallingModel logs; the program then runs without calls.
#pragma once

#include "calls/CallingKit.h"

namespace quorix {

class UnavailableCallingKit : public CallingKit
{
    Q_OBJECT

public:
    using CallingKit::CallingKit;

    QCoro::Task<CallingKitResult> login(qint64 sdkAppId, QString userId, QString userSig) override;
    QCoro::Task<CallingKitResult> setSelfInfo(QString nickname, QString avatar) override;
    void logout() override { }
};

} // namespace quorix
