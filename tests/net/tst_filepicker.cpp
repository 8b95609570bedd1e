// FilePickerHelper: picking with a scripted dialog and uploading to the scriptable backend
// over real loopback HTTP — the multipart form, sequential uploads, and every failure
// turning into "" instead of an error.
#include "Await.h"
#include "ScriptedPicker.h"
#include "TestBackend.h"

#include "core/ToastService.h"
#include "net/FilePickerHelper.h"
#include "net/ImagePicker.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using quorix::test::ScriptedPicker;
using quorix::test::TestBackend;

namespace {

// Path only: the helper adds target and dir as query parameters, and the backend finds its
// scripted answer and recorded requests without them.
const QString UploadPath = QStringLiteral("/corvale/file/upload");

} // namespace

// Each case gets a fresh backend, storage and helper from init(), then either hands PickedFile
// values straight to the upload methods or lets pickFiles() ask the scripted picker first. Results
// are checked from both ends: the addresses or paths returned, and the requests the backend
// recorded. The toast, the picker and the temporary directory are shared by all cases.
class FilePickerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<StorageService> storage;
    // Lives through all cases, so toasts are counted with a spy created inside the case and not by
    // the state of this object.
    ToastService toast{nullptr};
    // init() resets only its counter. choice keeps its value from the previous case, so every case
    // that picks must set it.
    ScriptedPicker picker;
    std::unique_ptr<FilePickerHelper> helper;
    QTemporaryDir dir;

    // Returns an empty path if the file cannot be opened. The content is flushed when f is
    // destroyed on return, so the file is complete before the helper reads it. Names may be reused
    // between cases, because opening with WriteOnly truncates the old file.
    QString makeFile(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        return f.fileName();
    }

private slots:
    void init()
    {
        backend = std::make_unique<TestBackend>();
        QVERIFY(backend->start());
        storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                   QStringLiteral("userToken"));
        // Stored before any upload; uploadSendsMultipartForm() expects this value in the TOKEN_IM
        // header although the helper is never given a token directly.
        test::await(storage->setItem(StorageService::TokenKey, "upload-token"));
        helper = std::make_unique<FilePickerHelper>(storage.get(), &toast);
        helper->setBaseUrl(backend->baseUrl());
        helper->setPicker(&picker);
        picker.asked = 0;
    }

    void uploadSendsMultipartForm()
    {
        // The address to return is data.fullPath. Other cases script replies without any code
        // member and still succeed, so code is not required.
        backend->onJson(UploadPath, {{"code", 0}, {"data", QJsonObject{{"fullPath", "http://files/a.png"}}}});
        // A PickedFile holds name, size, path on disk and bytes in memory. Here the path is empty,
        // so the content has to come from the four bytes.
        const QString address =
            test::await(helper->uploadImg("userAvatars", PickedFile{"a.png", 4, {}, QByteArray("\x89PNG", 4)}));

        QCOMPARE(address, QStringLiteral("http://files/a.png"));
        const auto request = backend->requests(UploadPath).first();
        QCOMPARE(request.query.queryItemValue("target"), QStringLiteral("local"));
        QCOMPARE(request.query.queryItemValue("dir"), QStringLiteral("userAvatars"));
        QCOMPARE(request.header("TOKEN_IM"), QByteArray("upload-token"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(request.body.contains("name=\"fileName\"; filename=\"a.png\""));
        QVERIFY(request.body.contains(QByteArray("\x89PNG", 4)));
    }

    // Unlike ApiService, the upload does respect the HTTP status: the 500 row has a usable
    // fullPath and must still give "". The number 3 as fullPath is not converted to text either.
    void uploadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("status 500") << 500 << QByteArray(R"({"code":0,"data":{"fullPath":"x"}})");
        QTest::newRow("no data.fullPath") << 200 << QByteArray(R"({"code":0,"data":{}})");
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
        QTest::newRow("fullPath not text") << 200 << QByteArray(R"({"data":{"fullPath":3}})");
    }

    void uploadFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        backend->on(UploadPath, {status, body});
        QCOMPARE(test::await(helper->uploadImg("chattingFiles", PickedFile{"b.png", 1, {}, "b"})), QString());
    }

    void uploadNetworkErrorGivesEmpty()
    {
        const QUrl dead = backend->baseUrl();
        backend.reset();
        helper->setBaseUrl(dead);
        QCOMPARE(test::await(helper->uploadImg("chattingFiles", PickedFile{"b.png", 1, {}, "b"})), QString());
    }

    // Three files go in: one held in memory, one with neither bytes nor path, and one on disk. The
    // middle one leaves no request and no empty entry in the result, so two addresses come back,
    // and the requests arrive in list order, mem.png before the disk file.
    void uploadFilesIsSequentialAndSkipsUnreadable()
    {
        backend->onJson(UploadPath, {{"data", QJsonObject{{"fullPath", "http://files/x"}}}});
        const QString onDisk = makeFile("disk.png", "disk-bytes");
        const QStringList result =
            test::await(helper->uploadFiles({PickedFile{"mem.png", 3, {}, "mem"}, PickedFile{"ghost.png", 0, {}, {}},
                                             PickedFile{"disk.png", 10, onDisk, {}}},
                                            "chattingFiles"));

        QCOMPARE(result, (QStringList{"http://files/x", "http://files/x"}));
        const auto requests = backend->requests(UploadPath);
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).body.contains("filename=\"mem.png\""));
        QVERIFY(requests.at(1).body.contains("disk-bytes"));
    }

    // std::nullopt means the dialog was cancelled, which must stay silent. An empty list is a
    // different outcome and shows an error, see pickNothingChosenShowsError().
    void pickCancelled()
    {
        picker.choice = std::nullopt;
        QSignalSpy toasts(&toast, &ToastService::shown);
        QVERIFY(test::await(helper->pickFiles("chattingFiles", true)).isEmpty());
        QCOMPARE(picker.asked, 1);
        QVERIFY(picker.lastAllowMultiple);
        QCOMPARE(toasts.size(), 0);
        QCOMPARE(backend->requests().size(), 0);
    }

    // The last argument limits the count to 1, so of three chosen files only 1.png is sent; the
    // other two are dropped without an error.
    void pickMaxCountUploadsOnlyFirst()
    {
        backend->onJson(UploadPath, {{"data", QJsonObject{{"fullPath", "http://files/1"}}}});
        picker.choice = QStringList{makeFile("1.png", "one"), makeFile("2.png", "two"), makeFile("3.png", "three")};
        const QStringList result = test::await(helper->pickFiles("chattingFiles", true, true, 1));
        QCOMPARE(result, QStringList{"http://files/1"});
        QCOMPARE(backend->count(UploadPath), 1);
        QVERIFY(backend->requests(UploadPath).first().body.contains("filename=\"1.png\""));
    }

    // With uploading switched off by the third argument, the chosen paths come back unchanged and
    // in order, and the server is never contacted.
    void pickWithoutUploadGivesLocalPaths()
    {
        picker.choice = QStringList{makeFile("1.png", "one"), makeFile("2.png", "two")};
        QCOMPARE(test::await(helper->pickFiles("chattingFiles", true, false)), *picker.choice);
        QCOMPARE(backend->requests().size(), 0);
    }

    void pickNothingChosenShowsError()
    {
        picker.choice = QStringList{};
        QSignalSpy toasts(&toast, &ToastService::shown);
        QVERIFY(test::await(helper->pickFiles("chattingFiles")).isEmpty());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(1).toString(), QStringLiteral("获取图片失败"));
    }
};

QTEST_GUILESS_MAIN(FilePickerTest)
#include "tst_filepicker.moc"
