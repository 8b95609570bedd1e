#include "PinyinInitial.h"

#include <QCollator>
#include <QLocale>

namespace {
// The first character (in pinyin collation order) of each initial's block.
// A character sorts under the last boundary it does not precede. I, U and V
// start no pinyin syllable and so have no block.
struct Boundary {
    QChar letter;
    const char16_t *first;
};
const Boundary kBoundaries[] = {
    {u'A', u"阿"}, {u'B', u"八"}, {u'C', u"嚓"}, {u'D', u"哒"}, {u'E', u"妸"}, {u'F', u"发"},
    {u'G', u"旮"}, {u'H', u"哈"}, {u'J', u"讥"}, {u'K', u"咔"}, {u'L', u"垃"}, {u'M', u"妈"},
    {u'N', u"拏"}, {u'O', u"噢"}, {u'P', u"妑"}, {u'Q', u"七"}, {u'R', u"呥"}, {u'S', u"仨"},
    {u'T', u"他"}, {u'W', u"屲"}, {u'X', u"夕"}, {u'Y', u"丫"}, {u'Z', u"帀"},
};
} // namespace

QString PinyinInitial::of(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    const QChar c = trimmed.at(0);
    if (c.isLetter() && c.toLatin1() != 0)
        return QString(c.toUpper());
    // CJK Unified Ideographs only; anything else has no pinyin.
    if (c.unicode() < 0x4E00 || c.unicode() > 0x9FFF)
        return QStringLiteral("#");
    static const QCollator collator = [] {
        QCollator col(QLocale(QLocale::Chinese, QLocale::China));
        return col;
    }();
    const QString ch(c);
    QString letter = QStringLiteral("#");
    for (const Boundary &b : kBoundaries) {
        if (collator.compare(ch, QString::fromUtf16(b.first)) >= 0)
            letter = QString(b.letter);
        else
            break;
    }
    return letter;
}
