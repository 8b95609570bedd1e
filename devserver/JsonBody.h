#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Typed access to a request body. Every getter checks the member's JSON type
// and throws ApiError 400 naming the member, so no handler reads a wrong type
// silently as 0 or "".
class JsonBody {
public:
    JsonBody() = default;
    explicit JsonBody(QJsonObject object) : m_object(std::move(object)) {}

    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const;

    qint64 integer(const QString &key) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    // Ids sometimes travel as decimal text; both forms are accepted here.
    qint64 id(const QString &key) const;
    QString string(const QString &key) const;
    QString string(const QString &key, const QString &fallback) const;
    bool boolean(const QString &key) const;
    bool boolean(const QString &key, bool fallback) const;
    QJsonArray array(const QString &key) const;
    QJsonObject objectMember(const QString &key) const;
    QList<qint64> integerList(const QString &key) const;

    static bool isInteger(const QJsonValue &v);

private:
    [[noreturn]] static void bad(const QString &key);
    QJsonObject m_object;
};
