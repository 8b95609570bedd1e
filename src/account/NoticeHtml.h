// NoticeHtml: the HTML of a bulletin body reduced to what the details screen renders — text
// formatting (bold, italic, underline, strike-out, code, sub- and superscript), paragraphs,
// headings, lists, quotes, preformatted text and rules, every tag without attributes. The body
// is read by Qt's own HTML parser and the result written anew from the parsed document, so
// pictures, links, styles, scripts and anything else never get through (their text is kept,
// except for script and style), and no quirk of the input's spelling can smuggle a tag past it.
// The result is bounded: quotes and lists nest a few levels deep at most (deeper content is
// shown at the deepest level), and a body longer than a few screens is cut with "…", so that
// it lays out within one frame whatever the server sent.
#pragma once

#include <QString>

namespace quorix {

class NoticeHtml
{
public:
    static constexpr int MaxQuoteDepth = 4;
    static constexpr int MaxListDepth = 4;
    static constexpr int MaxBlocks = 200;
    static constexpr int MaxCharacters = 5000;
    // Of the HTML read: the parser's time grows with the square of the nesting depth.
    static constexpr int MaxInput = 32 * 1024;

    static QString sanitize(const QString &html);
    // What sanitised HTML reads as, without its formatting.
    static QString plainText(const QString &sanitized);
};

} // namespace quorix
