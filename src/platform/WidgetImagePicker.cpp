/*
 * Lets the user pick image files, through the desktop portal if it is running and through Qt's
 * dialog otherwise. pickImages() tries the portal first and treats an exception from it as the
 * signal to fall back, while an empty optional means the user chose nothing and ends the matter.
 * The portal path subscribes to the answer, sends the request, then waits for a second message
 * with the chosen files. Both paths are coroutines and share the title, the patterns and the start
 * folder.
 */
#include "platform/WidgetImagePicker.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace quorix {

namespace {

// Used twice: as separate glob conditions for the portal and joined into one name filter for Qt's
// dialog.
QStringList imagePatterns()
{
    return {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
            QStringLiteral("*.gif"), QStringLiteral("*.bmp"), QStringLiteral("*.webp")};
}
QString dialogTitle()
{
    return QStringLiteral("选择图片");
}
QString filterName()
{
    return QStringLiteral("图片");
}

// The portal's filter list, a(sa(us)): named filters of (0 = glob pattern, 1 = MIME type).
struct PortalCondition
{
    uint kind = 0;
    QString pattern;
};
struct PortalFilter
{
    QString name;
    QList<PortalCondition> conditions;
};

// These operators define the wire format. Fields must be written and read in the same order, and
// their types must stay uint then string to give (us), or the portal's filter signature no longer
// matches.
QDBusArgument &operator<<(QDBusArgument &out, const PortalCondition &c)
{
    out.beginStructure();
    out << c.kind << c.pattern;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, PortalCondition &c)
{
    in.beginStructure();
    in >> c.kind >> c.pattern;
    in.endStructure();
    return in;
}
QDBusArgument &operator<<(QDBusArgument &out, const PortalFilter &f)
{
    out.beginStructure();
    out << f.name << f.conditions;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, PortalFilter &f)
{
    in.beginStructure();
    in >> f.name >> f.conditions;
    in.endStructure();
    return in;
}

} // namespace

} // namespace quorix

// The macro specialises a Qt template and so has to stand outside the namespace, and ahead of the
// code that puts these types into a QVariant.
Q_DECLARE_METATYPE(quorix::PortalCondition)
Q_DECLARE_METATYPE(quorix::PortalFilter)

namespace quorix {

namespace {

// Receives the portal's answer, a Response(u code, a{sv} results) signal on the request's own
// object, and hands it on as a Qt signal the coroutine can wait for.
class PortalAnswer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void answered(uint code, const QVariantMap &results);

public slots:
    // The parameter types must agree with the SLOT() text in pickWithPortal(), which is matched by
    // name when the program runs.
    void onResponse(uint code, const QVariantMap &results) { emit answered(code, results); }
};

} // namespace

WidgetImagePicker::WidgetImagePicker(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QString WidgetImagePicker::startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

QCoro::Task<std::optional<QStringList>> WidgetImagePicker::pickImages(bool allowMultiple)
{
    // isServiceRegistered() counts only a service that is running now; a failed query yields false
    // and also leads to Qt's dialog.
    if (m_bus.isConnected() && m_bus.interface()
        && m_bus.interface()->isServiceRegistered(QString::fromLatin1(PortalService)).value()) {
        try {
            // A cancelled portal dialog returns an empty optional here instead of throwing, so the
            // user is not shown a second dialog. The fallback stands after the catch block because
            // C++ does not allow co_await inside a handler.
            co_return co_await pickWithPortal(allowMultiple);
        } catch (const std::exception &e) {
            qCWarning(lcPlatform).noquote()
                << "⚠️ 桌面文件选择器不可用，改用内置对话框: " + QString::fromUtf8(e.what());
        }
    }
    co_return co_await pickWithQtDialog(allowMultiple);
}

QCoro::Task<std::optional<QStringList>> WidgetImagePicker::pickWithPortal(bool allowMultiple)
{
    // QtDBus can only marshal types it knows, so the structures and their lists are registered
    // before the options are sent. Repeating this on each pick does no harm.
    qDBusRegisterMetaType<PortalCondition>();
    qDBusRegisterMetaType<QList<PortalCondition>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();

    // The answer comes as a signal on an object the portal names after the caller and a token
    // of ours; listening there before asking means an early answer cannot be missed.
    const QString token = QStringLiteral("quorix%1").arg(QRandomGenerator::global()->generate());
    // The portal builds the path from the caller's unique name without its colon and with dots as
    // underscores. For ":1.42" and the token "quorix7" the path ends in "/request/1_42/quorix7".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Lives in the coroutine's frame, so it outlasts both waits; its destruction also ends the bus
    // subscriptions made for it.
    auto answer = std::make_unique<PortalAnswer>();
    const auto listen = [&](const QString &path) {
        return m_bus.connect(QString::fromLatin1(PortalService), path, QStringLiteral("org.freedesktop.portal.Request"),
                             QStringLiteral("Response"), answer.get(), SLOT(onResponse(uint, QVariantMap)));
    };
    if (!listen(expected))
        throw std::runtime_error("cannot listen for the portal's answer");

    PortalFilter images{filterName(), {}};
    for (const QString &pattern : imagePatterns())
        images.conditions.append({0, pattern});
    // The portal takes the folder as a byte array ending in a zero byte, not as a string, so
    // "/home/u" is sent as 8 bytes. encodeName() gives the bytes the file system uses.
    QByteArray folder = QFile::encodeName(startFolder());
    folder.append('\0');
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("multiple"), allowMultiple},
                              {QStringLiteral("modal"), true},
                              {QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{images})},
                              {QStringLiteral("current_folder"), folder}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(PortalService), QString::fromLatin1(PortalPath),
                                       QString::fromLatin1(FileChooserInterface), QStringLiteral("OpenFile"));
    call << QString() << dialogTitle() << options;
    // This reply carries only the handle of the request; the chosen files come later, in the
    // Response signal.
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error(
            qPrintable(reply.errorMessage().isEmpty() ? QStringLiteral("no answer") : reply.errorMessage()));
    // Older portals chose the object themselves.
    const QString handle = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (!handle.isEmpty() && handle != expected && !listen(handle))
        throw std::runtime_error("cannot listen for the portal's answer");

    const auto [code, results] = co_await qCoro(answer.get(), &PortalAnswer::answered);
    if (code == 1)
        co_return std::nullopt; // cancelled
    // 0 is success and 1 a cancel by the user. Other codes throw, which makes pickImages() open
    // Qt's dialog.
    if (code != 0)
        throw std::runtime_error("the file chooser failed");
    QStringList paths;
    for (const QString &uri : results.value(QStringLiteral("uris")).toStringList()) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths;
}

QCoro::Task<std::optional<QStringList>> WidgetImagePicker::pickWithQtDialog(bool allowMultiple)
{
    // Owned by the coroutine's frame, which keeps the dialog alive across the wait and until
    // selectedFiles() has been read.
    auto dialog = std::make_unique<QFileDialog>(nullptr, dialogTitle(), startFolder());
    dialog->setObjectName(QStringLiteral("imageFileDialog"));
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Qt reads the patterns from between the brackets, separated by spaces, as in "图片 (*.png
    // *.jpg)".
    dialog->setNameFilter(filterName() + QStringLiteral(" (") + imagePatterns().join(QLatin1Char(' '))
                          + QLatin1Char(')'));
    // open() returns at once, unlike exec(), so the event loop keeps running while the coroutine
    // waits for finished.
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selectedFiles();
}

// Needs the application object to exist, since it becomes the translator's parent and keeps it
// alive for as long as texts are looked up. A translator that fails to load is deleted here
// instead of lingering until exit.
bool installQtTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          folder)) {
        qCWarning(lcPlatform).noquote() << "⚠️ 没有找到Qt的中文翻译 (" + folder
                                               + ")，标准对话框将显示英文";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace quorix

#include "WidgetImagePicker.moc"
