// NoticeHtml: the HTML of a bulletin body reduced to what the details screen renders —
// text formatting, paragraphs, headings and lists, every tag without attributes. Pictures,
// links, styles, scripts and anything else are dropped (their text kept, except for script
// and style), so a body can neither fetch from the network nor change how the window looks.
#pragma once

#include <QString>

namespace quorix {

class NoticeHtml
{
public:
    static QString sanitize(const QString &html);
    // What sanitised HTML reads as, without its formatting.
    static QString plainText(const QString &sanitized);
};

} // namespace quorix
