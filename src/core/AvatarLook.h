// AvatarLook: what stands in for a picture nobody has set — the first character of the name
// on a colour derived from the id, so a person keeps the same tile on every screen and in
// every session. QML singleton `AvatarLook`; pure functions.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorix {

class AvatarLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AvatarLook(QObject *parent = nullptr);

    // The first character a person reads in name: one whole grapheme (an emoji with its
    // modifiers and joiners, a letter with its accents), Latin letters in capitals. Spaces and
    // invisible format characters (direction marks, zero-width joiners) before it are skipped;
    // "" when nothing visible is left.
    Q_INVOKABLE static QString initial(const QString &name);

    // One of a fixed palette as "#rrggbb", chosen by a stable hash of seed (the same on every
    // run and machine); every colour carries white text.
    Q_INVOKABLE static QString colour(const QString &seed);
};

} // namespace quorix
