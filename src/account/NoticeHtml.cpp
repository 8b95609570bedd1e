#include "account/NoticeHtml.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>

namespace quorix {

namespace {

const QSet<QString> &keptTags()
{
    static const QSet<QString> tags{"p",    "br", "b",   "strong", "i",          "em",  "u",  "s",  "h1",
                                    "h2",   "h3", "h4",  "h5",     "h6",         "ul",  "ol", "li", "div",
                                    "span", "hr", "pre", "code",   "blockquote", "sub", "sup"};
    return tags;
}

QString escapedText(QStringView text)
{
    QString out = text.toString();
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

} // namespace

QString NoticeHtml::sanitize(const QString &html)
{
    // A tag, a comment or a declaration; whatever lies between them is text.
    static const QRegularExpression markup(
        QStringLiteral(R"(<!--.*?-->|<![^>]*>|<\?[^>]*>|<(/?)([A-Za-z][A-Za-z0-9]*)(?:\s[^>]*)?/?>)"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    out.reserve(html.size());
    qsizetype at = 0;
    QString skipUntil; // inside script or style: everything up to its end tag goes
    auto it = markup.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (skipUntil.isEmpty())
            out += escapedText(QStringView(html).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        if (name.isEmpty())
            continue; // a comment or a declaration
        const bool closing = !m.captured(1).isEmpty();
        if (!skipUntil.isEmpty()) {
            if (closing && name == skipUntil)
                skipUntil.clear();
            continue;
        }
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            skipUntil = name;
            continue;
        }
        if (!keptTags().contains(name))
            continue;
        if (name == QLatin1String("br") || name == QLatin1String("hr"))
            out += QLatin1Char('<') + name + QLatin1Char('>');
        else
            out += (closing ? QLatin1String("</") : QLatin1String("<")) + name + QLatin1Char('>');
    }
    if (skipUntil.isEmpty())
        out += escapedText(QStringView(html).mid(at));
    return out;
}

QString NoticeHtml::plainText(const QString &sanitized)
{
    return QTextDocumentFragment::fromHtml(sanitized).toPlainText();
}

} // namespace quorix
