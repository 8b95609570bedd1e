/*
 * Builds a new string in one pass over the UTF-16 units of the input; surrogate pairs stay whole,
 * since only ASCII characters are treated specially.
 */
#include "core/Markup.h"

namespace quorix {

namespace {
constexpr QChar FirstStrongIsolate(0x2068);
constexpr QChar PopDirectionalIsolate(0x2069);
constexpr QChar WordJoiner(0x2060);
} // namespace

Markup::Markup(QObject *parent)
    : QObject(parent)
{
}

QString Markup::escaped(const QString &text)
{
    QString out;
    // Only an estimate: 80 units reserve 92, and a text full of entities simply grows past it.
    out.reserve(text.size() + text.size() / 8 + 2);
    out += FirstStrongIsolate;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\n': out += QLatin1String("<br>"); break;
        // Dropped, so "\r\n" yields one break, from its "\n".
        case '\r': break;
        default: out += c;
        }
    }
    out += PopDirectionalIsolate;
    return out;
}

QString Markup::inert(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            out += WordJoiner;
    }
    return out;
}

} // namespace quorix
