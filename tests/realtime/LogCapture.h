// LogCapture: records the log lines of one category while alive, so tests can check the
// texts the connection writes (and that the token never appears in them).
#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace quorix::test {

class LogCapture
{
public:
    explicit LogCapture(const char *category)
        : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList lines() const { return m_lines; }
    int count(const QString &fragment) const
    {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }
    bool contains(const QString &fragment) const { return count(fragment) > 0; }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current && context.category && qstrcmp(context.category, s_current->m_category) == 0)
            s_current->m_lines.append(text);
        if (s_current && s_current->m_previous && type != QtDebugMsg)
            s_current->m_previous(type, context, text);
    }

    inline static LogCapture *s_current = nullptr;
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace quorix::test
