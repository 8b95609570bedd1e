// GeTuiModel: the push client id sent as userDeviceId at sign-in and registration. The
// desktop client has no push client, so the id is "" for the whole run.
#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quorix {

class GeTuiModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("GeTuiModel comes from the registry")
    Q_PROPERTY(QString clientId READ clientId CONSTANT)

public:
    explicit GeTuiModel(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    QString clientId() const { return QString(); }
};

} // namespace quorix
