#include "core/AvatarLook.h"

#include <QTextBoundaryFinder>

#include <array>

namespace quorix {

namespace {

// Mid-tone colours, each dark enough for white text at small sizes.
constexpr std::array<const char *, 10> Palette = {
    "#2e7d32", "#1565c0", "#6a1b9a", "#c62828", "#ef6c00", "#00838f", "#4e342e", "#ad1457", "#283593", "#558b2f",
};

bool invisible(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Format || c.category() == QChar::Other_Control;
}

} // namespace

AvatarLook::AvatarLook(QObject *parent)
    : QObject(parent)
{
}

QString AvatarLook::initial(const QString &name)
{
    qsizetype start = 0;
    while (start < name.size() && invisible(name.at(start)))
        ++start;
    if (start == name.size())
        return {};
    const QString rest = name.mid(start);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
    const qsizetype end = graphemes.toNextBoundary();
    QString first = rest.left(end > 0 ? end : 1);
    // A lone surrogate is not a character anyone can read.
    if (first.size() == 1 && first.at(0).isSurrogate())
        return {};
    // A capital that is longer than its letter ("ß" → "SS") would be two characters.
    const QString upper = first.toUpper();
    return upper.size() == first.size() ? upper : first;
}

QString AvatarLook::colour(const QString &seed)
{
    // FNV-1a over the UTF-8 bytes: qHash is seeded per process, and the tile must not change
    // colour between runs.
    quint32 hash = 2166136261u;
    const QByteArray bytes = seed.toUtf8();
    for (const char byte : bytes) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return QString::fromLatin1(Palette[hash % Palette.size()]);
}

} // namespace quorix
