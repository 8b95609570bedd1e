// The safe HTML of a bulletin body: what is kept (text formatting, paragraphs, headings, lists,
// quotes, preformatted text, rules, all without attributes), what goes (pictures, links,
// styles, scripts, comments, attributes, whatever their spelling), and the bounds on nesting
// and size. The result only ever holds the kept tags, so sanitising it again changes nothing.
#include "account/NoticeHtml.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quorix;

namespace {

// The tags of html, lower-case, without the slash of closing tags.
QSet<QString> tagsOf(const QString &html)
{
    QSet<QString> tags;
    // Matches opening and closing tags, with or without attributes, so both <p class="x"> and </p>
    // give p. The set holds each name once.
    static const QRegularExpression tag(QStringLiteral("</?([a-z0-9]+)[^>]*>"));
    auto it = tag.globalMatch(html);
    while (it.hasNext())
        tags.insert(it.next().captured(1));
    return tags;
}

// Gives the largest number of tag elements open at the same time. For <ul><li>a</li><ul></ul></ul>
// and ul the depth runs 1, 2, 1, 0, and the result is 2.
int deepest(const QString &html, const QString &tag)
{
    int depth = 0, most = 0;
    // Only tags without attributes match, which is the form the sanitised HTML has.
    static const QRegularExpression any(QStringLiteral("<(/?)([a-z0-9]+)>"));
    auto it = any.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) != tag)
            continue;
        // Counting relies on closing tags, so this is meant for paired tags; a br or hr would only
        // ever add.
        depth += m.captured(1).isEmpty() ? 1 : -1;
        most = std::max(most, depth);
    }
    return most;
}

} // namespace

// Two tables drive most of the checks: html_data() gives exact results for small bodies,
// bounded_data() gives large or deep ones whose result is only checked against limits.
class NoticeHtmlTest : public QObject
{
    Q_OBJECT

private slots:
    void html_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("kept tags lose attributes") << "<p style=\"color:red\" class=\"x\">你好<br/>世界</p>"
                                                   << "<p>你好<br>世界</p>";
        QTest::newRow("pictures dropped") << "<p>图<img src=\"http://evil/x.png\">片</p>"
                                          << "<p>图片</p>";
        // Text outside any block is put into a paragraph, which is why rows without a <p> expect
        // one.
        QTest::newRow("links keep their text") << "<a href=\"http://x\">链接</a>"
                                               << "<p>链接</p>";
        // The contents go along with these two elements, unlike a link, whose text stays.
        QTest::newRow("scripts and styles dropped") << "<script>alert(1)</script><style>p{}</style><b>粗</b>"
                                                    << "<p><b>粗</b></p>";
        QTest::newRow("comments dropped") << "a<!-- <img src=x> -->b"
                                          << "<p>ab</p>";
        // The brackets have to come out escaped again; written plainly, they could be read as
        // markup the next time.
        QTest::newRow("escaped brackets stay text") << "1 &lt; 2 &gt; 0"
                                                    << "<p>1 &lt; 2 &gt; 0</p>";
        QTest::newRow("entities kept") << "&amp;&lt;"
                                       << "<p>&amp;&lt;</p>";
        // A heading's text gets a <b> inside. The second pass in html() shows that another <b> is
        // not added to it.
        QTest::newRow("upper-case tags") << "<H1>标题</H1><UL><LI>一</LI></UL>"
                                         << "<h1><b>标题</b></h1><ul><li>一</li></ul>";
        QTest::newRow("unclosed script drops the rest") << "前<script>x"
                                                        << "<p>前</p>";
        // Ending the tag at the first '>' would leave b"> in front of the text.
        QTest::newRow("an attribute holding '>' stays inside its tag") << "<p title=\"a>b\">text</p>"
                                                                       << "<p>text</p>";
        QTest::newRow("a picture's alt holding '>'") << "x<img alt='y>leak' src=\"http://evil/t.png\">z"
                                                     << "<p>xz</p>";
        QTest::newRow("formatting") << "<i>i</i><u>u</u><s>s</s><code>c</code>x<sub>2</sub><sup>3</sup>"
                                    << "<p><i>i</i><u>u</u><s>s</s><code>c</code>x<sub>2</sub><sup>3</sup></p>";
        QTest::newRow("preformatted lines and a rule") << "<pre>a\n b</pre><hr>"
                                                       << "<pre>a\n b</pre><hr>";
        // The text gets a paragraph of its own inside the innermost quote.
        QTest::newRow("quotes") << "<blockquote><blockquote>q</blockquote></blockquote>"
                                << "<blockquote><blockquote><p>q</p></blockquote></blockquote>";
        // The inner list moves out of its item: the item is closed after its text, and the list
        // follows as its sibling inside the outer list.
        QTest::newRow("lists in lists") << "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul><ol><li>x</li></ol>"
                                        << "<ul><li>a</li><ul><li>b</li></ul><li>c</li></ul><ol><li>x</li></ol>";
        QTest::newRow("tables become paragraphs") << "<table><tr><td>c1</td><td>c2</td></tr></table>"
                                                  << "<p>c1</p><p>c2</p>";
    }

    void html()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        // Sanitising the expected text must give it back, so a new row has to state the final
        // form, not one that a second pass would still change.
        QCOMPARE(NoticeHtml::sanitize(html), shown);
        QCOMPARE(NoticeHtml::sanitize(shown), shown);
    }

    void plainTextReadsTheBody()
    {
        // plainText() is given sanitised HTML. Heading and paragraph become separate lines, the
        // bold tag vanishes, and &lt; and &gt; turn back into brackets.
        const QString html = NoticeHtml::sanitize(QStringLiteral("<h2>维护</h2><p>今晚 <b>23:00</b> &lt;全部&gt;</p>"));
        QCOMPARE(NoticeHtml::plainText(html), QStringLiteral("维护\n今晚 23:00 <全部>"));
    }

    // Deeper quotes and lists are shown at the deepest level kept; long bodies are cut.
    void bounded_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text"); // some text the result must still show
        // None of the quotes is closed, so the sanitiser has to cope with open elements at the end
        // as well as with the depth.
        QTest::newRow("50 nested quotes") << QString(QStringLiteral("<blockquote>")).repeated(50) + "deep"
                                          << "deep";
        QTest::newRow("50 nested lists") << QString(QStringLiteral("<ul><li>x")).repeated(50) + "<li>deep"
                                         << "deep";
        QTest::newRow("mixed lists deep") << QString(QStringLiteral("<ol><li>1<ul><li>2")).repeated(20) << "2";
        // This is 240,000 characters of tags, and "deep" lies behind the point where input is cut.
        // The empty text is contained in any result, so this row checks only the limits.
        QTest::newRow("20,000 nested quotes") << QString(QStringLiteral("<blockquote>")).repeated(20000) + "deep"
                                              << "";
        QTest::newRow("many paragraphs") << QString(QStringLiteral("<p>段落</p>")).repeated(5000) << "段落";
        QTest::newRow("one long word") << QString(100000, QLatin1Char('x')) << "xxxx";
        // All the breaks follow one another without a paragraph tag, so this tests the limit on
        // lines rather than on paragraphs.
        QTest::newRow("many line breaks") << QString(QStringLiteral("a<br>")).repeated(50000) << "a";
        // 32 characters repeated 30,000 times, or 960,000 in all. Finding xxxx shows that the text
        // of neighbouring spans is joined.
        QTest::newRow("a megabyte of markup")
            << QString(QStringLiteral("<span style=\"color:red\">x</span>")).repeated(30000) << "xxxx";
    }

    void bounded()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        const QString shown = NoticeHtml::sanitize(html);
        QVERIFY(shown.contains(text));
        QVERIFY2(deepest(shown, "blockquote") <= NoticeHtml::MaxQuoteDepth, qPrintable(shown.left(300)));
        // Lists of the two kinds can be nested in each other and are measured separately, so the
        // sum may reach twice the limit.
        QVERIFY2(deepest(shown, "ul") + deepest(shown, "ol") <= 2 * NoticeHtml::MaxListDepth,
                 qPrintable(shown.left(300)));
        const QString plain = NoticeHtml::plainText(shown);
        // The line ends between blocks come on top of the counted text, hence the allowance for
        // MaxBlocks.
        QVERIFY(plain.size() <= NoticeHtml::MaxCharacters + NoticeHtml::MaxBlocks + 1);
        QVERIFY(plain.count(QLatin1Char('\n')) + plain.count(QChar::LineSeparator) <= NoticeHtml::MaxBlocks + 250);
        const QSet<QString> kept{"p",  "br", "b",  "i",  "u",  "s",  "code", "sub",        "sup", "h1", "h2",
                                 "h3", "h4", "h5", "h6", "ul", "ol", "li",   "blockquote", "pre", "hr"};
        // QSet::contains() with a set tests for a subset: every tag found must be among the 21
        // listed.
        QVERIFY(kept.contains(tagsOf(shown)));
        // Here the input may already be a cut body, so a second pass must neither cut it further
        // nor add another ellipsis.
        QCOMPARE(NoticeHtml::sanitize(shown), shown);
    }

    void cutBodiesSaySo()
    {
        const QString shown = NoticeHtml::sanitize(QString(QStringLiteral("<p>段落</p>")).repeated(5000));
        QVERIFY(shown.endsWith(QStringLiteral("<p>…</p>")));
        // U+2026 is the ellipsis character; a body within the limits must not get one.
        QVERIFY(!NoticeHtml::sanitize(QStringLiteral("<p>短</p>")).contains(QChar(0x2026)));
        // Cut before it was read: the rest of a body past the input bound says so too.
        const QString deep =
            NoticeHtml::sanitize("<p>前</p>" + QString(QStringLiteral("<blockquote>")).repeated(20000) + "deep");
        QVERIFY(deep.startsWith(QStringLiteral("<p>前</p>")));
        // The ellipsis stands in a paragraph at the very end, after the quotes are closed, not
        // inside the innermost one.
        QVERIFY(deep.endsWith(QStringLiteral("<p>…</p>")));
    }
};

QTEST_MAIN(NoticeHtmlTest)
#include "tst_noticehtml.moc"
