#pragma once

#include "Router.h"

class Database;

// Uploads into the data dir under generated names, and serves them back.
class Files {
public:
    Files(Database &db, QString uploadDir, qint64 maxUpload);
    void registerRoutes(Router &router);

    static constexpr const char *kDownloadPrefix = "/corvale/file/get/";
    // Stores bytes as an upload of `owner`; returns the generated name.
    QString store(const QByteArray &data, const QString &originalName, const QString &folder, qint64 owner);

private:
    ApiReply upload(ApiRequest &r);
    ApiReply download(ApiRequest &r);

    Database &m_db;
    QString m_uploadDir;
    qint64 m_maxUpload;
};
