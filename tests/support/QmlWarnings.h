// Any warning the QML engine prints about a screen (a binding loop, a TypeError, an unknown
// property, a failed anchor) fails the running test: such warnings name a file and a line,
// "qrc:/Quorix/Ui/chat/ConversationRow.qml:104:13: QML Label: Binding loop detected …". A
// picture that cannot be fetched is not one of them: the screen shows its error mark, and the
// fixtures name hosts that do not exist. Called from init(), it covers every test function of
// the file; a test that expects one warning says so with QTest::ignoreMessage, which takes
// precedence.
#pragma once

#include <QRegularExpression>
#include <QTest>

namespace quorix::test {

inline void failOnQmlWarnings()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("\\.qml:\\d+(:\\d+)?: (?!QML (QQuick)?(Image|AnimatedImage): )")));
}

} // namespace quorix::test
