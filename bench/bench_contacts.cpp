// The contacts pane with a directory of 5,000 contacts (Chinese, Latin and digit names), in the
// real window offscreen (software renderer), over the real models and a cache in a temporary
// folder; the server's refresh is held, so what is drawn comes from the cache.
// - Opening: from the contacts button to the first frame that shows directory rows (median of
//   RUNS openings, switching back to the messages between them), and the model's share of it
//   (the cache read, the sort by letter and the list filled).
// - Search: each keystroke of three searches (Latin, digits, Chinese) through the filter model,
//   against a plain scan of the same rows (display name and mobile read through the model's
//   roles, lower-cased, compared), and the keystroke to the next frame in the window.
// See docs/performance.md. Usage: bench_contacts [RUNS]
#include "ContactsFixture.h"
#include "QuickItems.h"

#include "store/local/CacheScan.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

namespace {

constexpr int kContacts = 5000;

struct Stats
{
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const
    {
        auto s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

// Directory names as people have them: Chinese, Latin, starting with a digit.
QString nameFor(int i, QRandomGenerator &rng, QString *letter)
{
    static const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    static const QStringList given{"伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇", "军", "杰", "娟"};
    static const QStringList latin{"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "wang", "zhang"};
    switch (i % 3) {
    case 0: {
        const QString s = surnames[rng.bounded(surnames.size())];
        *letter = QString(QChar(u'A' + rng.bounded(26)));
        return s + given[rng.bounded(given.size())] + given[rng.bounded(given.size())];
    }
    case 1: {
        const QString n = latin[rng.bounded(latin.size())] + QString::number(i);
        *letter = n.left(1).toUpper();
        return n;
    }
    default:
        *letter = QStringLiteral("#");
        return QString::number(rng.bounded(10)) + QStringLiteral("号") + QString::number(i);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.*.debug=false\nquorix.*.warning=false"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    auto fx = std::make_unique<ContactsFixture>();
    LocalizationHelper::instance()->setAppLookup(fx->texts);
    fx->backend.hold(FriendList);
    fx->backend.hold(FriendApply);

    QElapsedTimer fill;
    fill.start();
    QRandomGenerator rng(13);
    for (int i = 0; i < kContacts; ++i) {
        QString letter;
        const QString name = nameFor(i, rng, &letter);
        const QString mobile =
            QStringLiteral("13%1").arg(100'000'000 + i * 7919 % 900'000'000, 9, 10, QLatin1Char('0'));
        fx->store.updateContactsList(
            ContactsFixture::listed(ContactsFixture::friendJson(100'000 + i, 20'000 + i, name, mobile), letter));
    }
    std::printf("cache: %d contacts written in %lld ms\n", kContacts, fill.elapsed());

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
    if (engine->rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    window->resize(1250, 900);
    window->show();
    if (!frameWhere(window, [&] { return findVisibleItem(window, QStringLiteral("mainLayoutPage")); }))
        return 2;

    auto rowShown = [&] {
        QQuickItem *list = findVisibleItem(window, QStringLiteral("contactsDirectory"));
        if (!list)
            return false;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (child->objectName().startsWith(QLatin1String("contactRow_")) && child->isVisible())
                return true;
        return false;
    };

    Stats open, model;
    for (int r = 0; r < runs + 1; ++r) {
        fx->layout.updateMenuKey(MainLayoutPageModel::MenuMsg);
        if (!frameWhere(window, [&] { return !findVisibleItem(window, QStringLiteral("contactsListPane")); }))
            return 3;
        fx->contacts.reset(); // nothing shown from the previous opening: all from the cache
        QElapsedTimer t;
        t.start();
        fx->layout.updateMenuKey(MainLayoutPageModel::MenuContacts);
        if (!frameWhere(window, rowShown))
            return 4;
        if (r > 0) // the first opening also compiles the QML
            open.add(t.nsecsElapsed() / 1e6);
        // The model's share alone: the cache read, the sort and the list, as the pane starts it.
        fx->contacts.reset();
        QElapsedTimer m;
        m.start();
        auto init = fx->contacts.initContacts(); // suspended at the held refresh
        if (r > 0)
            model.add(m.nsecsElapsed() / 1e6);
    }
    std::printf(
        "open the contacts pane to the first frame with rows: median %.1f ms, max %.1f (%d runs, %d contacts)\n",
        open.median(), open.max(), runs, kContacts);
    std::printf("  of which the model (cache read, sort by letter, list filled): median %.2f ms\n", model.median());

    // The cache read alone: the owner's contacts from the indexes, against a scan of the box.
    Stats indexed, scanned;
    store::CacheScan scan(fx->store.boxes());
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const auto viaIndex = fx->store.getContactsList();
        indexed.add(t.nsecsElapsed() / 1e6);
        t.restart();
        int found = 0;
        for (const store::BoxKey &key : scan.contacts(Me))
            found += fx->store.boxes().contacts->get(key).toRecord() ? 1 : 0;
        scanned.add(t.nsecsElapsed() / 1e6);
        if (found != viaIndex.size())
            std::printf("  ! the scan found %d contacts, the indexes %d\n", found, int(viaIndex.size()));
    }
    std::printf("  the cache read: indexed median %.2f ms, plain scan of the box %.2f ms\n", indexed.median(),
                scanned.median());

    // Plain scan: every row's display name and mobile read through the roles, lower-cased.
    auto *list = fx->contacts.contacts();
    auto plainScan = [&](const QString &typed) {
        const QString needle = typed.trimmed().toLower();
        int hits = 0;
        for (int i = 0; i < list->rowCount(); ++i) {
            const QModelIndex index = list->index(i);
            if (!index.data(contacts::ContactListModel::IsFriendRole).toBool())
                continue;
            const QString name = index.data(contacts::ContactListModel::DisplayNameRole).toString().toLower();
            const QString mobile = index.data(contacts::ContactListModel::MobileRole).toString().toLower();
            hits += (needle.isEmpty() || name.contains(needle) || mobile.contains(needle)) ? 1 : 0;
        }
        return hits;
    };

    for (const QString &query : {QStringLiteral("zhang12"), QStringLiteral("1380"), QStringLiteral("王伟")}) {
        Stats filter, scan, frame;
        for (int round = 0; round < 5; ++round) {
            for (int k = 1; k <= query.size(); ++k) {
                const QString typed = query.left(k);
                QElapsedTimer t;
                t.start();
                fx->contacts.updateSearchText(typed);
                const double filtered = t.nsecsElapsed() / 1e6;
                if (!frameWhere(window, [] { return true; }))
                    return 5;
                const double painted = t.nsecsElapsed() / 1e6;
                QElapsedTimer s;
                s.start();
                const int hits = plainScan(typed);
                const double scanned = s.nsecsElapsed() / 1e6;
                if (hits != fx->contacts.filtered()->rowCount())
                    std::printf("  ! plain scan found %d rows, the filter %d\n", hits,
                                fx->contacts.filtered()->rowCount());
                filter.add(filtered);
                scan.add(scanned);
                frame.add(painted);
            }
            fx->contacts.updateSearchText(QString());
            frameWhere(window, [] { return true; });
        }
        std::printf(
            "search \"%s\" (%d rows left): per keystroke filter median %.2f ms (max %.2f), plain scan %.2f ms "
            "(max %.2f), keystroke to frame %.1f ms (max %.1f)\n",
            query.toUtf8().constData(),
            [&] {
                fx->contacts.updateSearchText(query);
                const int n = fx->contacts.filtered()->rowCount();
                fx->contacts.updateSearchText(QString());
                return n;
            }(),
            filter.median(), filter.max(), scan.median(), scan.max(), frame.median(), frame.max());
    }
    engine.reset();
    return 0;
}
