#include "account/NoticeHtml.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <algorithm>

namespace quorix {

namespace {

// Qt's parser gives each level of <blockquote> 40 pixels of margin on both sides.
constexpr qreal QuoteMargin = 40;
// A line break counts as this many characters towards the bound.
constexpr int LineCost = 20;

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case '\n': out += QLatin1String("<br>"); break;
        case QChar::ObjectReplacementCharacter: break; // a picture's place
        default: out += c;
        }
    }
    return out;
}

// The inline tags a run of text is shown with, outermost first.
QStringList inlineTags(const QTextCharFormat &f)
{
    QStringList tags;
    if (f.fontWeight() >= QFont::Bold)
        tags << QStringLiteral("b");
    if (f.fontItalic())
        tags << QStringLiteral("i");
    // Qt underlines links; a link's text is kept as plain text.
    if (f.fontUnderline() && !f.isAnchor())
        tags << QStringLiteral("u");
    if (f.fontStrikeOut())
        tags << QStringLiteral("s");
    // Qt gives <code>, <tt> and <pre> text the family "monospace".
    if (f.fontFixedPitch() || f.fontFamilies().toStringList().contains(QStringLiteral("monospace")))
        tags << QStringLiteral("code");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        tags << QStringLiteral("sub");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        tags << QStringLiteral("sup");
    return tags;
}

bool ordered(const QTextList *list)
{
    switch (list->format().style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
    case QTextListFormat::ListStyleUndefined: return false;
    default: return true;
    }
}

class Writer
{
public:
    QString out;
    int characters = 0;
    bool truncated = false;

    void block(const QTextBlock &b)
    {
        const QTextBlockFormat format = b.blockFormat();
        const int quote = quoteDepth(format);
        const QTextList *list = b.textList();
        const int listDepth = list ? std::clamp(list->format().indent(), 1, NoticeHtml::MaxListDepth) : 0;
        const QString text = runs(b);
        const bool rule = format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        const bool pre = format.nonBreakableLines() && !list;
        // An empty paragraph shows nothing, and opens no quote or list for it.
        if (!list && !rule && !pre && text.isEmpty())
            return;
        if (m_inPre && !(pre && quote == m_quote))
            closePre();
        // Lists close before a quote level changes: the tags stay properly nested.
        if (quote != m_quote)
            setLists(0, nullptr);
        setQuote(quote);
        setLists(listDepth, list);

        if (list) {
            out += QLatin1String("<li>") + text + QLatin1String("</li>");
        } else if (rule) {
            out += QLatin1String("<hr>");
        } else if (pre) {
            // Qt makes each line of a <pre> a block of its own.
            out += (m_inPre ? QStringLiteral("\n") : QStringLiteral("<pre>")) + text;
            m_inPre = true;
        } else if (const int h = format.headingLevel(); h >= 1 && h <= 6) {
            const QString tag = QLatin1Char('h') + QString::number(h);
            out += QLatin1Char('<') + tag + QLatin1Char('>') + text + QLatin1String("</") + tag + QLatin1Char('>');
        } else {
            out += QLatin1String("<p>") + text + QLatin1String("</p>");
        }
        ++m_blocks;
    }

    bool full() const { return m_blocks >= NoticeHtml::MaxBlocks || characters >= NoticeHtml::MaxCharacters; }

    void finish(bool cut)
    {
        closePre();
        setLists(0, nullptr);
        setQuote(0);
        if (cut || truncated)
            out += QStringLiteral("<p>…</p>");
    }

private:
    bool m_inPre = false;
    int m_quote = 0;
    int m_blocks = 0;
    struct OpenList
    {
        const QTextList *list;
        bool ordered;
    };
    QList<OpenList> m_lists;

    void closePre()
    {
        if (m_inPre)
            out += QLatin1String("</pre>");
        m_inPre = false;
    }

    static int quoteDepth(const QTextBlockFormat &f)
    {
        const qreal margin = std::min(f.leftMargin(), f.rightMargin());
        if (margin < QuoteMargin)
            return 0;
        return std::min(int(margin / QuoteMargin), NoticeHtml::MaxQuoteDepth);
    }

    void setQuote(int depth)
    {
        for (; m_quote < depth; ++m_quote)
            out += QLatin1String("<blockquote>");
        for (; m_quote > depth; --m_quote)
            out += QLatin1String("</blockquote>");
    }

    // Opens and closes lists so that depth lists are open, the innermost being list's (its kind
    // at least, for levels flattened into the deepest one).
    void setLists(int depth, const QTextList *list)
    {
        while (m_lists.size() > depth)
            out += m_lists.takeLast().ordered ? QLatin1String("</ol>") : QLatin1String("</ul>");
        if (depth == 0)
            return;
        const bool kind = ordered(list);
        if (m_lists.size() == depth && m_lists.last().list != list && m_lists.last().ordered != kind)
            out += m_lists.takeLast().ordered ? QLatin1String("</ol>") : QLatin1String("</ul>");
        while (m_lists.size() < depth) {
            out += kind ? QLatin1String("<ol>") : QLatin1String("<ul>");
            m_lists.append({list, kind});
        }
        m_lists.last().list = list;
    }

    QString runs(const QTextBlock &b)
    {
        QString text;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QString piece = fragment.text();
            // A line break costs the layout about as much as a short run of text.
            qsizetype take = 0;
            for (; take < piece.size() && characters < NoticeHtml::MaxCharacters; ++take) {
                const QChar c = piece.at(take);
                characters += c == QChar::LineSeparator || c == QLatin1Char('\n') ? LineCost : 1;
            }
            if (take < piece.size()) {
                piece.truncate(take);
                truncated = true;
            }
            const QString shown = escaped(piece);
            if (shown.isEmpty())
                continue;
            QStringList tags = inlineTags(fragment.charFormat());
            if (b.blockFormat().nonBreakableLines())
                tags.removeAll(QStringLiteral("code")); // preformatted text is monospace anyway
            for (const QString &tag : tags)
                text += QLatin1Char('<') + tag + QLatin1Char('>');
            text += shown;
            for (auto t = tags.crbegin(); t != tags.crend(); ++t)
                text += QLatin1String("</") + *t + QLatin1Char('>');
        }
        return text;
    }
};

} // namespace

QString NoticeHtml::sanitize(const QString &html)
{
    // Qt's parser takes time that grows with the square of the nesting depth; the input is
    // bounded first (a cut tag at the end is only dropped by the parser).
    QTextDocument document;
    document.setHtml(html.size() > MaxInput ? html.left(MaxInput) : html);
    Writer writer;
    bool cut = html.size() > MaxInput;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (writer.full()) {
            cut = true;
            break;
        }
        writer.block(b);
    }
    writer.finish(cut);
    return writer.out;
}

QString NoticeHtml::plainText(const QString &sanitized)
{
    return QTextDocumentFragment::fromHtml(sanitized).toPlainText();
}

} // namespace quorix
