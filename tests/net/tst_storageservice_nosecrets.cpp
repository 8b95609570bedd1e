// StorageService on a desktop without any secret service (a private D-Bus session with
// nothing on it): the token is kept in memory only, never written to the box, and a token
// found in the box is taken out of it.
#include "Await.h"
#include "KeyringFixture.h"

#include "net/BoxSettingsBackend.h"
#include "net/StorageService.h"
#include "platform/KeychainCredentialStore.h"
#include "store/BoxStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

// Both cases share one bus and one box folder, but use different credential keys, ending in x and
// y. Each case creates its own BoxStore and lets StorageService objects work on it, then checks
// the result both through getItem() and in the raw box file.
class StorageServiceNoSecretsTest : public QObject
{
    Q_OBJECT

private:
    test::KeyringFixture bus;
    QTemporaryDir dir;

    // Reads the file itself instead of asking the BoxStore, so bytes of a removed entry that are
    // still in the file count too. A file that cannot be opened reads as empty.
    QByteArray boxFileBytes()
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("mybox.vesk")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(bus.start(false, &why), qPrintable(why));
    }

    void tokenStaysInMemory()
    {
        // Declared before the services because their backends hold a plain pointer to it, so it
        // must be destroyed after them.
        store::BoxStore boxes(dir.path());
        {
            StorageService storage(std::make_unique<BoxSettingsBackend>(&boxes),
                                   std::make_unique<KeychainCredentialStore>(QStringLiteral("QuorixTest")),
                                   QStringLiteral("userToken:x"));
            test::await(storage.setItem("userToken", "memory-only-token"));
            QVERIFY(storage.tokenInMemoryOnly());
            QCOMPARE(test::await(storage.getItem("userToken")), std::optional<QString>("memory-only-token"));
            // A plain entry, written next to the token to show that only the token is lost when
            // this service object goes away at the end of the block.
            test::await(storage.setItem("userId", "7"));
        }
        QVERIFY(!boxFileBytes().contains("memory-only-token"));

        // Next start: signed out, but plain settings are still there.
        StorageService again(std::make_unique<BoxSettingsBackend>(&boxes),
                             std::make_unique<KeychainCredentialStore>(QStringLiteral("QuorixTest")),
                             QStringLiteral("userToken:x"));
        // Same box and same credential key as before, so an empty result means the token existed
        // only inside the destroyed object.
        QCOMPARE(test::await(again.getItem("userToken")), std::nullopt);
        QCOMPARE(test::await(again.getItem("userId")), std::optional<QString>("7"));
    }

    void legacyTokenLeavesTheBox()
    {
        store::BoxStore boxes(dir.path());
        // Put into the box before the service exists, as a token from an earlier installation
        // would be.
        boxes.openBox("myBox")->put(QStringLiteral("userToken"), store::BoxValue(QStringLiteral("legacy-C")));
        StorageService storage(std::make_unique<BoxSettingsBackend>(&boxes),
                               std::make_unique<KeychainCredentialStore>(QStringLiteral("QuorixTest")),
                               QStringLiteral("userToken:y"));
        QCOMPARE(test::await(storage.getItem("userToken")), std::optional<QString>("legacy-C"));
        QVERIFY(boxes.openBox("myBox")->get(QStringLiteral("userToken")).isNull());
        QVERIFY(!boxFileBytes().contains("legacy-C"));
        // Still usable for this run.
        QCOMPARE(test::await(storage.getItem("userToken")), std::optional<QString>("legacy-C"));
        // The box copy is already gone here, so this removal has to clear the copy in memory.
        test::await(storage.removeItem("userToken"));
        QCOMPARE(test::await(storage.getItem("userToken")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(StorageServiceNoSecretsTest)
#include "tst_storageservice_nosecrets.moc"
