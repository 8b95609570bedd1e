// StorageService against the real secret service (gnome-keyring in a private D-Bus session)
// and real box files: the token lives in the credential storage and never in the box, a
// token left in the box by an earlier installation is moved, plain entries survive a restart.
#include "Await.h"
#include "KeyringFixture.h"

#include "net/BoxSettingsBackend.h"
#include "net/StorageService.h"
#include "platform/KeychainCredentialStore.h"
#include "store/BoxStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

class StorageServiceTest : public QObject
{
    Q_OBJECT

private:
    test::KeyringFixture keyring;
    QTemporaryDir dir;
    std::unique_ptr<store::BoxStore> boxes;
    int profile = 0;

    // A settings store as the app builds it; the profile id keeps cases apart in the keyring.
    std::unique_ptr<StorageService> open(const QString &credentialKey)
    {
        if (!boxes)
            boxes = std::make_unique<store::BoxStore>(dir.path());
        return std::make_unique<StorageService>(std::make_unique<BoxSettingsBackend>(boxes.get()),
                                                std::make_unique<KeychainCredentialStore>(QStringLiteral("QuorixTest")),
                                                credentialKey);
    }

    void restartStore() { boxes.reset(); }

    QByteArray boxFileBytes()
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("mybox.vesk")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    std::optional<QString> get(StorageService &s, const QString &key) { return test::await(s.getItem(key)); }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(keyring.start(true, &why), qPrintable(why));
        QVERIFY(dir.isValid());
    }

    void cleanupTestCase()
    {
        boxes.reset();
        keyring.stop();
    }

    void init() { ++profile; }

    void tokenGoesToCredentialStorage()
    {
        const QString key = QStringLiteral("userToken:p%1").arg(profile);
        auto storage = open(key);
        test::await(storage->setItem("userToken", "secret-token-A"));
        QCOMPARE(get(*storage, "userToken"), std::optional<QString>("secret-token-A"));
        QVERIFY(!storage->tokenInMemoryOnly());
        QVERIFY(boxes->openBox("myBox")->get(QStringLiteral("userToken")).isNull());
        QVERIFY(!boxFileBytes().contains("secret-token-A"));

        // A restart reads it back from the secret service.
        storage.reset();
        restartStore();
        auto again = open(key);
        QCOMPARE(get(*again, "userToken"), std::optional<QString>("secret-token-A"));

        test::await(again->removeItem("userToken"));
        QCOMPARE(get(*again, "userToken"), std::nullopt);
        auto third = open(key);
        QCOMPARE(get(*third, "userToken"), std::nullopt);
    }

    void legacyTokenIsMoved()
    {
        const QString key = QStringLiteral("userToken:p%1").arg(profile);
        restartStore(); // the box may be open only once at a time
        {
            // What an earlier installation left behind.
            auto legacy = std::make_unique<store::BoxStore>(dir.path());
            legacy->openBox("myBox")->put(QStringLiteral("userToken"), store::BoxValue(QStringLiteral("legacy-B")));
        }
        QVERIFY(boxFileBytes().contains("legacy-B"));

        auto storage = open(key);
        QCOMPARE(get(*storage, "userToken"), std::optional<QString>("legacy-B"));
        QVERIFY(boxes->openBox("myBox")->get(QStringLiteral("userToken")).isNull());
        QVERIFY2(!boxFileBytes().contains("legacy-B"), "the moved token must not stay in the box file");

        storage.reset();
        restartStore();
        QCOMPARE(get(*open(key), "userToken"), std::optional<QString>("legacy-B"));
    }

    void userIdSurvivesRestart()
    {
        auto storage = open(QStringLiteral("userToken:p%1").arg(profile));
        test::await(storage->setItem("userId", "10086"));
        storage.reset();
        restartStore();
        auto again = open(QStringLiteral("userToken:p%1").arg(profile));
        QCOMPARE(get(*again, "userId"), std::optional<QString>("10086"));
        test::await(again->removeItem("userId"));
        QCOMPARE(get(*again, "userId"), std::nullopt);
    }

    void profilesDoNotShareTokens()
    {
        auto a = open(QStringLiteral("userToken:p%1-a").arg(profile));
        auto b = open(QStringLiteral("userToken:p%1-b").arg(profile));
        test::await(a->setItem("userToken", "token-of-a"));
        QCOMPARE(get(*b, "userToken"), std::nullopt);
        QCOMPARE(get(*a, "userToken"), std::optional<QString>("token-of-a"));
    }

    void lockedBoxIsAnError()
    {
        // Another process holding the box lock: the operation fails with the store's error,
        // the settings store does not pretend it worked.
        boxes.reset();
        boxes = std::make_unique<store::BoxStore>(dir.path());
        QProcess holder;
        holder.start(QStringLiteral("flock"), {QDir(dir.path()).filePath("mybox.lock"), "sleep", "30"});
        QVERIFY(holder.waitForStarted());
        auto finish = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        QTRY_VERIFY(QFile::exists(QDir(dir.path()).filePath("mybox.lock")));
        auto storage = open(QStringLiteral("userToken:p%1").arg(profile));
        bool threw = false;
        try {
            test::await(storage->setItem("userId", "1"));
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "tst_storageservice.moc"
