// Every text the window draws that can hold someone else's words is plain text. Qt's Text and
// Label read markup in anything that looks like it (an <img> there is fetched when laid out),
// so the rule checked over every QML file of the window is:
//  - a Label, Text or ToolTip whose text is not a constant (a string of the S table or a
//    literal) states its textFormat;
//  - a textFormat other than plain text appears only at the few places that style a line of
//    their own, named below, which build it from Markup.escaped() pieces (or the sanitised
//    bulletin) and tell screen readers the plain text through Accessible.name;
//  - tooltips show constants only (the style's tooltip guesses markup).
// And Markup's own helpers, through Qt's own parsers.
#include "core/Markup.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace quorix;

namespace {

struct Element
{
    QString type;
    int line = 0;
    QString top; // the element's own bindings, without those of nested objects
};

// The element blocks of one QML file: braces matched outside strings and comments.
QList<Element> elementsOf(const QString &source, const QStringList &types)
{
    QList<Element> out;
    static const QRegularExpression opening(QStringLiteral("(?<![\\w.])([A-Z]\\w*)\\s*\\{"));
    auto it = opening.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!types.contains(m.captured(1)))
            continue;
        const qsizetype lineStart = source.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
        if (source.mid(lineStart, m.capturedStart() - lineStart).trimmed().startsWith(QLatin1String("//")))
            continue;
        Element e{m.captured(1), int(source.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1, {}};
        int depth = 0;
        QChar quote;
        for (qsizetype i = m.capturedEnd(); i < source.size(); ++i) {
            const QChar c = source.at(i);
            if (!quote.isNull()) {
                if (depth == 0)
                    e.top += c;
                if (c == QLatin1Char('\\') && i + 1 < source.size()) {
                    ++i;
                    if (depth == 0)
                        e.top += source.at(i);
                } else if (c == quote) {
                    quote = QChar();
                }
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < source.size() && source.at(i + 1) == QLatin1Char('/')) {
                i = source.indexOf(QLatin1Char('\n'), i) - 1;
                if (i < 0)
                    break;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                quote = c;
            if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}')) {
                if (depth == 0)
                    break;
                --depth;
                continue;
            }
            if (depth == 0)
                e.top += c;
        }
        out.append(e);
    }
    return out;
}

QString binding(const QString &top, const QString &name)
{
    const QRegularExpression re(
        QStringLiteral("(?<![\\w.])%1\\s*:\\s*([^\\n;]*)").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch m = re.match(top);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool isConstant(const QString &expression)
{
    static const QRegularExpression constant(QStringLiteral("^(S\\.\\w+|\"([^\"\\\\]|\\\\.)*\"|'([^'\\\\]|\\\\.)*')$"));
    return constant.match(expression).hasMatch();
}

// The places that style a line of their own: file, objectName, and what their text must use.
struct StyledSite
{
    QString file;
    QString objectName;
    QString textUses;
};

const QList<StyledSite> &styledSites()
{
    static const QList<StyledSite> sites{
        {QStringLiteral("moments/qml/MomentComments.qml"), QStringLiteral("momentCommentText"),
         QStringLiteral("Markup.escaped(")},
        {QStringLiteral("account/qml/NoticeDetailsPanel.qml"), QStringLiteral("noticeDetailsContent"),
         QStringLiteral("NoticeDetailsPageModel.noticeContent")},
    };
    return sites;
}

QStringList qmlFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(QUORIX_QML_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

class PlainTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyShownTextStatesItsFormat()
    {
        const QStringList files = qmlFiles();
        QVERIFY2(files.size() > 50, "the window's QML files were not found");
        QStringList faults;
        int styled = 0;
        for (const QString &path : files) {
            const QString source = readAll(path);
            const QString file = QDir(QStringLiteral(QUORIX_QML_SOURCE)).relativeFilePath(path);
            const QStringList types{"Label", "Text", "ToolTip", "TextEdit", "TextArea"};
            for (const Element &e : elementsOf(source, types)) {
                const QString where = file + ":" + QString::number(e.line) + " " + e.type;
                const QString text = binding(e.top, QStringLiteral("text"));
                const QString format = binding(e.top, QStringLiteral("textFormat"));
                const bool shows = e.type != QLatin1String("TextEdit") && e.type != QLatin1String("TextArea");
                if (shows && !text.isEmpty() && !isConstant(text) && format.isEmpty())
                    faults.append(where + ": shows `" + text + "` without a textFormat");
                if (format.isEmpty() || format.endsWith(QLatin1String(".PlainText")))
                    continue;
                const QString objectName = binding(e.top, QStringLiteral("objectName")).remove(QLatin1Char('"'));
                const auto site = std::find_if(styledSites().begin(), styledSites().end(), [&](const StyledSite &s) {
                    return s.file == file && s.objectName == objectName;
                });
                if (site == styledSites().end()) {
                    faults.append(where + ": " + format + " outside the styled places");
                    continue;
                }
                ++styled;
                // The text may run over several lines: everything after "text:" up to the next binding.
                const qsizetype at = e.top.indexOf(QRegularExpression(QStringLiteral("(?<![\\w.])text\\s*:")));
                const QString rest = at < 0 ? QString() : e.top.mid(at);
                if (!rest.contains(site->textUses))
                    faults.append(where + ": styled text not built with " + site->textUses);
                if (binding(e.top, QStringLiteral("Accessible.name")).isEmpty())
                    faults.append(where + ": styled text without a plain Accessible.name");
            }
            static const QRegularExpression toolTip(QStringLiteral("ToolTip\\.text\\s*:\\s*([^\\n;]*)"));
            auto tips = toolTip.globalMatch(source);
            while (tips.hasNext()) {
                const QRegularExpressionMatch m = tips.next();
                if (!isConstant(m.captured(1).trimmed()))
                    faults.append(file + ": a tooltip shows `" + m.captured(1).trimmed() + "`");
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(styled, int(styledSites().size()));
    }

    // The checker itself on a small file: what it must find and what it must let pass.
    void theCheckerSeesNestedAndOneLineElements()
    {
        const QString source = QStringLiteral("Item {\n"
                                              "    Label { text: S.noData }\n"
                                              "    Label { text: model.name; color: \"}\" }\n"
                                              "    // Label { text: commented.out }\n"
                                              "    Text {\n"
                                              "        text: row.name\n"
                                              "        textFormat: Text.PlainText\n"
                                              "        Label { text: inner.name }\n"
                                              "    }\n"
                                              "}\n");
        const QList<Element> elements = elementsOf(source, {"Label", "Text"});
        QCOMPARE(elements.size(), 4);
        QCOMPARE(binding(elements.at(0).top, "text"), QStringLiteral("S.noData"));
        QVERIFY(isConstant(binding(elements.at(0).top, "text")));
        QCOMPARE(binding(elements.at(1).top, "text"), QStringLiteral("model.name"));
        QVERIFY(binding(elements.at(1).top, "textFormat").isEmpty());
        QCOMPARE(elements.at(2).type, QStringLiteral("Text"));
        QCOMPARE(binding(elements.at(2).top, "textFormat"), QStringLiteral("Text.PlainText"));
        // The nested label's bindings are its own, not its parent's.
        QCOMPARE(binding(elements.at(2).top, "text"), QStringLiteral("row.name"));
        QVERIFY(binding(elements.at(3).top, "textFormat").isEmpty());
        QCOMPARE(elements.at(3).line, 8);
    }

    void escapedReadsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("image") << QStringLiteral("<img src=\"http://127.0.0.1:1/t.png\">");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://x\">pay</a>");
        QTest::newRow("font") << QStringLiteral("<font size=7 color=red>BIG</font>");
        QTest::newRow("entities") << QStringLiteral("&lt;b&gt; &amp; &quot;");
        QTest::newRow("quotes") << QStringLiteral("\"a\" 'b'");
        QTest::newRow("right-to-left override") << QStringLiteral("x \u202Egnp.exe");
        QTest::newRow("lines") << QStringLiteral("one\ntwo");
    }

    void escapedReadsAsTyped()
    {
        QFETCH(QString, text);
        QTextDocument doc;
        doc.setHtml("<b>" + Markup::escaped(text) + "</b> : " + Markup::escaped(text));
        QString shown = doc.toPlainText();
        shown.remove(QChar(0x2068)).remove(QChar(0x2069));
        const QString expected = text + " : " + text;
        QCOMPARE(shown, expected);
        // Nothing in it became an image or a link.
        QVERIFY(!doc.toHtml().contains(QStringLiteral("<img")));
        QVERIFY(!doc.toHtml().contains(QStringLiteral("<a ")));
        // A direction override stays inside its piece.
        if (text.contains(QChar(0x202E)))
            QVERIFY(Markup::escaped(text).endsWith(QChar(0x2069)));
    }

    void inertTextOpensNoTag()
    {
        const QString text = QStringLiteral("<b>x</b> &lt;");
        const QString inert = Markup::inert(text);
        QVERIFY(!Qt::mightBeRichText(inert));
        QString back = inert;
        QCOMPARE(back.remove(QChar(0x2060)), text);
    }
};

QTEST_MAIN(PlainTextsTest)
#include "tst_plaintexts.moc"
