// quorix: start-up of the desktop client — configuration, profile folder and its lock,
// the registry, the window and the tray, then the signed-in or signed-out first screen.
#ifdef QUORIX_HAVE_CALLKIT
#include "callkit/GstDeviceSource.h"
#include "callkit/ToneRinger.h"
#include "callkit/WebRtcCallingKit.h"
#endif
#include "app/AppModels.h"
#include "app/BenchControl.h"
#include "app/Screenshots.h"
#include "app/SingleInstance.h"
#include "app/StartupProbe.h"
#include "core/AppConfig.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/WindowUtils.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "net/ApiService.h"
#include "net/BoxSettingsBackend.h"
#include "net/CertificateTrust.h"
#include "net/FilePickerHelper.h"
#include "net/StorageService.h"
#include "notify/LocalNotificationService.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/PasswordAccessibility.h"
#include "platform/PictureCache.h"
#include "platform/QtWindowHost.h"
#include "platform/SystemNotificationSink.h"
#include "platform/TrayIcon.h"
#include "platform/WidgetImagePicker.h"
#include "platform/WindowRest.h"
#include "store/BoxError.h"
#include "store/BoxStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

#include "QuorixQmlPlugins.h"

using namespace quorix;

namespace {

int fail(int code, const QString &message)
{
    std::fprintf(stderr, "quorix: %s\n", qPrintable(message));
    return code;
}

// A start from the desktop has nobody reading stderr: the reason is shown in a window too,
// and the program ends once it is closed (offscreen and minimal platforms only print it).
int failInWindow(int code, const QString &message)
{
    fail(code, message);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return code;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorix"), message, QMessageBox::Ok);
    QObject::connect(&box, &QMessageBox::finished, qApp, [code] { QCoreApplication::exit(code); });
    box.show();
    QCoreApplication::exec();
    return code;
}

QString credentialKeyFor(const AppConfig &config)
{
    // Separate profiles keep separate sessions in the one credential storage.
    if (!config.customDataDir)
        return StorageService::TokenKey;
    const QByteArray hash =
        QCryptographicHash::hash(QDir(config.dataDir).canonicalPath().toUtf8(), QCryptographicHash::Sha256);
    return StorageService::TokenKey + QLatin1Char(':') + QString::fromLatin1(hash.toHex().left(16));
}

const QString &WindowGeometryKey = AppModels::WindowGeometryKey;

QRect windowGeometryFrom(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect r(v[0], v[1], v[2], v[3]);
    return r.width() >= 200 && r.height() >= 200 ? r : QRect();
}

// Remembers the main window's place while it shows route "/" (not the sign-in page's size,
// not maximised), half a second after the user stopped moving or resizing it.
void rememberWindowGeometry(QQuickWindow *window, AppModels *models)
{
    auto *pause = new QTimer(window);
    pause->setSingleShot(true);
    pause->setInterval(500);
    QObject::connect(pause, &QTimer::timeout, window, [window, models] {
        if (!window->isVisible() || window->windowStates() != Qt::WindowNoState
            || models->navigator()->currentPath() != QLatin1String("/"))
            return;
        const QRect g = window->geometry();
        models->storage()->setItem(WindowGeometryKey,
                                   QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
    });
    const auto changed = [pause] { pause->start(); };
    QObject::connect(window, &QWindow::xChanged, pause, changed);
    QObject::connect(window, &QWindow::yChanged, pause, changed);
    QObject::connect(window, &QWindow::widthChanged, pause, changed);
    QObject::connect(window, &QWindow::heightChanged, pause, changed);
}

QCoro::Task<void> start(AppModels *models, QtWindowHost *host, QQuickWindow *window)
{
    try {
        co_await models->api()->initializeToken();
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "❌ initializeToken 出错 " + QString::fromUtf8(e.what());
    }
    // Ready to show: title, size and place, then show with focus. A stored session opens the
    // main window where the user left it (or at its normal size, centred); otherwise the
    // sign-in page sizes the window when it loads.
    window->setTitle(QStringLiteral("Quorix"));
    if (!models->api()->token().value_or(QString()).isEmpty()) {
        const QRect saved = windowGeometryFrom(models->storage()->setting(WindowGeometryKey).value_or(QString()));
        // A size saved on a larger screen would not fit this one: the normal size instead.
        if (!saved.isValid() || !host->place(saved))
            host->resize(HomePageModel::NormalWidth, HomePageModel::NormalHeight);
    }
    host->showAndFocus();
    co_await models->initializeApp();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installPasswordAccessibility();
    QApplication::setApplicationName(QStringLiteral("quorix"));
    QApplication::setOrganizationName(QStringLiteral("Quorix"));
    // The installed .desktop entry: the desktop matches windows and notifications to it.
    QGuiApplication::setDesktopFileName(LocalNotificationService::AppId);
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(LocalNotificationService::AppId, QIcon(QStringLiteral(":/Quorix/Ui/assets/images/icon.png"))));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's standard dialogs and the text fields' context menus in the program's language.
    installQtTranslations();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("api-base"), QStringLiteral("REST base address (https, or http on loopback)."),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("ws-url"), QStringLiteral("WebSocket address (wss, or ws on loopback)."),
                      QStringLiteral("URL")});
    parser.addOption(
        {QStringLiteral("data-dir"), QStringLiteral("Profile folder holding the box files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("screenshots"), QStringLiteral("Render the main screens into DIR and quit."),
                      QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("screenshot-account"),
         QStringLiteral("With --screenshots: sign in with MOBILE:PASSWORD and render the main window too."),
         QStringLiteral("MOBILE:PASSWORD")});
    parser.addOption({QStringLiteral("call-media"),
                      QStringLiteral("Calls use the microphone, speakers and camera (devices, the default) or a tone "
                                     "and a test pattern and measure what arrives (test)."),
                      QStringLiteral("MODE")});
    parser.addOption({QStringLiteral("tone"), QStringLiteral("With --call-media test: the tone's frequency (440)."),
                      QStringLiteral("HZ")});
    parser.addOption({QStringLiteral("debug-log"),
                      QStringLiteral("Also log debug lines, which name message texts and other personal content.")});
    parser.process(app);
    // Message texts and other personal content are only in debug lines: off unless asked for
    // (QT_LOGGING_RULES still decides over this).
    if (!parser.isSet(QStringLiteral("debug-log")))
        QLoggingCategory::setFilterRules(QStringLiteral("quorix.*.debug=false"));

    AppConfig config;
    try {
        config = AppConfig::resolve({parser.value(QStringLiteral("api-base")), parser.value(QStringLiteral("ws-url")),
                                     parser.value(QStringLiteral("data-dir"))},
                                    QProcessEnvironment::systemEnvironment(), AppConfig::defaultConfigFile());
    } catch (const ConfigError &e) {
        return failInWindow(2, QString::fromUtf8(e.what()));
    }
    if (!config.trustedCertificate.isEmpty()) {
        QString problem;
        const QByteArray pinned = CertificateTrust::digestOf(config.trustedCertificate, &problem);
        if (pinned.isEmpty())
            return failInWindow(2, problem);
        CertificateTrust::setPinned(pinned);
    }

    if (!QDir().mkpath(config.dataDir))
        return fail(3, QStringLiteral("cannot create the data folder %1").arg(config.dataDir));
    {
        QTemporaryFile probe(QDir(config.dataDir).filePath(QStringLiteral(".write-test-XXXXXX")));
        if (!probe.open())
            return fail(
                3, QStringLiteral("the data folder %1 is not writable: %2").arg(config.dataDir, probe.errorString()));
    }
    store::BoxStore boxes(config.dataDir);
    const QString instanceName = SingleInstance::socketName(config.dataDir);
    try {
        boxes.openBox(BoxSettingsBackend::BoxName);
    } catch (const store::BoxError &e) {
        // Most often the program runs on this profile already: its window comes to the front.
        if (SingleInstance::tellRunning(instanceName)) {
            qCInfo(lcPlatform).noquote() << "Quorix already runs on " + config.dataDir + "; its window was brought up";
            return 0;
        }
        return failInWindow(4, QStringLiteral("cannot open the profile in %1 (is Quorix already running on it?): %2")
                                   .arg(config.dataDir, e.message()));
    }

    // The cache reads the signed-in user from the settings on every call, so a new sign-in is
    // seen at once; it opens its boxes before anything reads it.
    AppPlatform platform;
    platform.storage =
        std::make_unique<StorageService>(std::make_unique<BoxSettingsBackend>(&boxes),
                                         std::make_unique<KeychainCredentialStore>(), credentialKeyFor(config));
    platform.apiBase = config.apiBase;
    platform.wsUrl = config.wsUrl;
    platform.requestTimeoutMs = config.requestTimeoutMs;
    platform.configFile = AppConfig::defaultConfigFile();
    platform.cacheDir = config.dataDir;
    platform.damagedBoxes = boxes.damagedBoxes();
#ifdef QUORIX_HAVE_CALLKIT
    {
        callkit::KitConfig kit;
        kit.serviceUrl = callkit::KitConfig::serviceUrlFor(config.wsUrl);
        kit.applyEnvironment();
        if (parser.value(QStringLiteral("call-media")) == QLatin1String("test"))
            kit.media = callkit::MediaSource::Test;
        // The call window shows the pictures, test patterns too.
        kit.keepTestFrames = true;
        if (parser.isSet(QStringLiteral("tone")))
            kit.toneHz = kit.listenHz = parser.value(QStringLiteral("tone")).toDouble();
        platform.callingKit = new callkit::WebRtcCallingKit(kit);
        platform.callRinger = std::make_unique<callkit::ToneRinger>();
        platform.callDevices = std::make_unique<callkit::GstDeviceSource>(kit.media);
    }
#endif
    // Network pictures are kept on disk in the profile, so they survive restarts; the local
    // settings can empty them.
    PictureCache pictures(QDir(config.dataDir).filePath(QStringLiteral("pictures")));
    platform.pictures = &pictures;
    std::unique_ptr<AppModels> models;
    try {
        models = std::make_unique<AppModels>(std::move(platform));
    } catch (const store::BoxError &e) {
        return fail(4, QStringLiteral("cannot open the cache in %1: %2").arg(config.dataDir, e.message()));
    }
    WidgetImagePicker picker;
    models->files()->setPicker(&picker);

    std::unique_ptr<S> lookup(AppLocalizationDelegate::load(QStringLiteral("zh")));
    LocalizationHelper::instance()->setAppLookup(lookup.get());
    models->navigator()->push(QStringLiteral("/"));

    QQmlApplicationEngine engine;
    pictures.install(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return fail(5, QStringLiteral("the window could not be built"));

    // The rest of the cache opens once the first frame is drawn, on another thread (some
    // renderers report no swap, so whichever comes first).
    for (auto frameDone : {&QQuickWindow::frameSwapped, &QQuickWindow::afterRendering})
        QObject::connect(
            window, frameDone, models->cache(), [cache = models->cache()] { cache->openRestInBackground(); },
            Qt::SingleShotConnection);
    installStartupProbe(window, models.get());

    QtWindowHost host(window);
    models->window()->setHost(&host);
    installBenchControl(window, models.get(), &host);
    WindowRest rest(window, &engine);

    if (parser.isSet(QStringLiteral("screenshots"))) {
        renderScreenshots(
            &models->registry(), window,
            {parser.value(QStringLiteral("screenshots")), parser.value(QStringLiteral("screenshot-account"))});
        return app.exec();
    }

    std::unique_ptr<TrayIcon> tray;
    if (TrayIcon::isAvailable()) {
        const QString besideBinary =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/images/icon_tray_32x32.ico"));
        tray = std::make_unique<TrayIcon>(&host, QFile::exists(besideBinary)
                                                     ? besideBinary
                                                     : QStringLiteral(":/Quorix/Ui/assets/images/icon_tray_32x32.ico"));
        host.setHideToTray(true);
        QObject::connect(tray.get(), &TrayIcon::exitRequested, &app, [&] {
            window->destroy();
            QCoreApplication::quit();
        });
    } else {
        qCWarning(lcPlatform).noquote()
            << "⚠️ 桌面没有系统托盘：关闭窗口时将最小化而不是隐藏";
        // With no tray the last way out is the window itself.
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // Desktop notifications: the facility is chosen by init(), started here before the window
    // is shown (it needs the tray), and chosen again whenever the service comes or goes: the
    // freedesktop service, else the tray's balloons, else the banner in the window. A click
    // opens the conversation in the main window and brings the window up.
    models->setNotificationSink(new SystemNotificationSink(QDBusConnection::sessionBus(),
                                                           tray ? tray->systemTrayIcon() : nullptr, models->banner()));
    models->notifications()->init();

    // A second start on this profile shows this window.
    SingleInstance instance;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &host, [&host] { host.showAndFocus(); });
    if (!instance.listen(instanceName))
        qCWarning(lcPlatform).noquote() << "⚠️ 无法监听本地套接字 " + instanceName
                                               + "，再次启动将无法唤起本窗口";

    rememberWindowGeometry(window, models.get());
    start(models.get(), &host, window);
    const int code = app.exec();
    engine.clearComponentCache();
    return code;
}
