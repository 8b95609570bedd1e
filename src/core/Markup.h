// Markup: the one way a text that comes from someone else (a name, a remark, a moment, a
// comment, a message) is put into a place that reads markup. Qt's Text and Label guess
// markup in anything that looks like it, so others' texts are drawn as Text.PlainText; the few
// places that style a line of their own (the comments of a moment) build it from escaped()
// pieces. QML singleton `Markup`.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorix {

class Markup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Markup(QObject *parent = nullptr);

    // text as it reads, for Qt's rich and styled text: "<", ">", "&" and double quotes as entities, line
    // breaks as <br>, and the whole piece isolated, so a direction override inside it ends
    // with it instead of turning the rest of the line around.
    Q_INVOKABLE static QString escaped(const QString &text);

    // text for a facility that guesses markup and offers no way to say "plain" (tray
    // balloons): an invisible word joiner after every "<" and "&", so nothing in it can open
    // a tag or an entity, and it still reads as typed.
    static QString inert(const QString &text);
};

} // namespace quorix
