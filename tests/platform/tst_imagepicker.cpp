// The image file dialog on a private session bus: with a desktop portal on the bus (a stand-in
// serving its FileChooser interface) the portal is asked, in Chinese, for pictures from the
// Pictures folder, and its answer is what the picker returns; with no portal, or a portal
// that fails, Qt's own dialog opens there instead, its texts in Chinese.
#include "Await.h"
#include "KeyringFixture.h"
#include "platform/WidgetImagePicker.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quorix;

namespace {

// The part of the desktop portal the picker uses: OpenFile answers with a request object
// and, right after, the Response signal on that object.
class StandInPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit StandInPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    // The test sets code and uris before calling the picker. The deferred Response in OpenFile
    // reads them when it is sent, so they must stay unchanged until then.
    uint code = 0;
    QStringList uris;
    int calls = 0;
    QString title;
    QVariantMap options;

public slots:
    // Exported as a D-Bus method under the interface named in Q_CLASSINFO. QtDBus fills in the
    // trailing QDBusMessage itself and leaves it out of the method's signature; it is here to
    // supply the caller's bus name.
    QDBusObjectPath OpenFile(const QString &, const QString &title, const QVariantMap &options,
                             const QDBusMessage &message)
    {
        ++calls;
        this->title = title;
        this->options = options;
        // The request path is built from the caller's unique name without its colon and with dots
        // turned into underscores: ":1.42" with handle_token "t" gives ".../request/1_42/t". A
        // caller can therefore work out the path and listen on it before it gets the reply.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Sending from the event loop lets the method's reply, which carries the request path,
        // leave before the Response signal. The path is captured by value because the local is
        // gone by then.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            response << code << QVariantMap{{QStringLiteral("uris"), uris}};
            m_bus.send(response);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

} // namespace

class ImagePickerTest : public QObject
{
    Q_OBJECT

    test::KeyringFixture bus;
    QTemporaryDir home;
    QString pictures;

    // Waits for Qt's dialog, checks where and how it opened, and cancels it.
    void expectQtDialog(bool *seen)
    {
        QFileDialog *dialog = nullptr;
        // The dialog may take some passes of the event loop to appear. The active modal widget is
        // tried first, then the visible top-level windows; either branch leaves the dialog found
        // in the variable used below.
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) != nullptr || [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && (dialog = qobject_cast<QFileDialog *>(w)))
                    return true;
            return false;
        }());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("选择图片"));
        // Canonical paths are compared so that a symbolic link in the temporary folder's path does
        // not count as a difference.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(pictures).canonicalPath());
        QVERIFY2(dialog->nameFilters().join(' ').startsWith(QStringLiteral("图片 (")),
                 qPrintable(dialog->nameFilters().join(' ')));
        // Qt's own texts, from its translations.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        // Cancelling ends the pickImages call that the test is still awaiting; without it that
        // await would have no answer from the dialog.
        dialog->reject();
        *seen = true;
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(bus.start(false, &why), qPrintable(why));
        QVERIFY(home.isValid());
        // The user's folders as the desktop names them.
        pictures = home.filePath(QStringLiteral("图片"));
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config"))));
        // QStandardPaths reads this file from the configuration folder and expands $HOME, so the
        // entry resolves to the folder held in pictures. Both variables set below are needed for
        // that.
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"$HOME/图片\"\n");
        dirs.close();
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(installQtTranslations());
    }

    void startsInThePicturesFolder() { QCOMPARE(WidgetImagePicker::startFolder(), pictures); }

    void portalIsAsked_data()
    {
        QTest::addColumn<uint>("code"); // the portal's answer: 0 chosen, 1 cancelled, 2 failed
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QStringList>("chosen"); // what the picker returns; empty: nothing
        QTest::addColumn<bool>("qtDialog"); // the portal failed: Qt's dialog opened instead
        QTest::newRow("two chosen") << 0u << true << QStringList{"/tmp/a.png", "/tmp/b c.jpg"} << false;
        QTest::newRow("one chosen") << 0u << false << QStringList{"/tmp/a.png"} << false;
        QTest::newRow("cancelled") << 1u << false << QStringList{} << false;
        QTest::newRow("failed: Qt's dialog") << 2u << false << QStringList{} << true;
    }

    void portalIsAsked()
    {
        QFETCH(uint, code);
        QFETCH(bool, multiple);
        QFETCH(QStringList, chosen);
        QFETCH(bool, qtDialog);
        // The portal gets a connection of its own, so calls from the picker's session bus
        // connection travel over the bus as they would to another process.
        QDBusConnection portalBus = QDBusConnection::connectToBus(bus.busAddress(), QStringLiteral("portal"));
        StandInPortal portal(portalBus);
        portal.code = code;
        // The portal answers with file URLs while the rows hold plain paths, so comparing the
        // result with chosen also covers the conversion back.
        for (const QString &path : chosen)
            portal.uris.append(QUrl::fromLocalFile(path).toString());
        // The object is registered before the service name, so whoever sees the name finds the
        // object already there.
        QVERIFY(portalBus.registerObject(QString::fromLatin1(WidgetImagePicker::PortalPath), &portal,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(QString::fromLatin1(WidgetImagePicker::PortalService)));
        // Runs on early returns from failed checks too. The next row can then register the same
        // name and path, and withoutAPortalQtsDialogOpens finds no portal on the bus.
        const auto gone = qScopeGuard([&] {
            portalBus.unregisterService(QString::fromLatin1(WidgetImagePicker::PortalService));
            portalBus.unregisterObject(QString::fromLatin1(WidgetImagePicker::PortalPath));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        });

        WidgetImagePicker picker(QDBusConnection::sessionBus());
        bool dialogSeen = false;
        if (qtDialog)
            QTimer::singleShot(0, this, [&] { expectQtDialog(&dialogSeen); });
        const std::optional<QStringList> result = test::await(picker.pickImages(multiple));
        QCOMPARE(portal.calls, 1);
        QCOMPARE(portal.title, QStringLiteral("选择图片"));
        QCOMPARE(portal.options.value(QStringLiteral("multiple")).toBool(), multiple);
        // The folder travels as bytes ending in a null, which has to be there and is cut off
        // before the name is decoded.
        QByteArray folder = portal.options.value(QStringLiteral("current_folder")).toByteArray();
        QVERIFY(folder.endsWith('\0'));
        folder.chop(1);
        QCOMPARE(QFile::decodeName(folder), pictures);
        QCOMPARE(result.has_value(), !chosen.isEmpty());
        if (result)
            QCOMPARE(*result, chosen);
        // A cancelled portal, code 1, must not bring up Qt's dialog; only code 2 does.
        QCOMPARE(dialogSeen, qtDialog);
    }

    void withoutAPortalQtsDialogOpens()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(WidgetImagePicker::PortalService)));
        WidgetImagePicker picker(QDBusConnection::sessionBus());
        bool dialogSeen = false;
        QTimer::singleShot(0, this, [&] { expectQtDialog(&dialogSeen); });
        QCOMPARE(test::await(picker.pickImages(true)), std::nullopt);
        QVERIFY(dialogSeen);
    }
};

QTEST_MAIN(ImagePickerTest)
#include "tst_imagepicker.moc"
