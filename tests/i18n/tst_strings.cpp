// The string tables and lookups: both tables hold every key S knows and nothing else, every
// Chinese text is filled, S's accessors reach the table, locales resolve as specified.
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "i18n/StringTable.h"

#include <QMetaProperty>
#include <QTest>

#include <algorithm>

using namespace quorix;

// Checks the string layer from the tables up: first the key lists of S and both tables against
// each other, then S objects loaded for a locale, then the shared LocalizationHelper that hands
// one chosen S to the rest of the program. The helper is a single instance that outlives each
// test, so the tests using it reset it at the start and again at the end.
class StringsTest : public QObject
{
    Q_OBJECT

private slots:
    void tablesAreComplete()
    {
        const QStringList keys = S::keys();
        // A set drops duplicates, so equal sizes mean no key is listed twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        // These compare lists, so the order of the keys has to match as well as their names. Only
        // the Chinese texts must be filled: lookups() expects an empty English login.
        QCOMPARE(StringTable::chinese().keys(), keys);
        QCOMPARE(StringTable::english().keys(), keys);
        for (const QString &key : keys)
            QVERIFY2(!StringTable::chinese().text(key).isEmpty(), qPrintable(key));
        // Every plain key is a property of S with the table's text.
        std::unique_ptr<S> zh(AppLocalizationDelegate::load("zh"));
        int properties = 0;
        // Starting at propertyOffset() skips what S inherits, such as QObject's objectName, which
        // is no string key.
        for (int i = zh->metaObject()->propertyOffset(); i < zh->metaObject()->propertyCount(); ++i) {
            const QMetaProperty p = zh->metaObject()->property(i);
            QString key = QString::fromLatin1(p.name());
            // Both words are C++ keywords, so their accessors carry an underscore that the table
            // key lacks.
            if (key.endsWith('_'))
                key.chop(1); // delete_, register_
            QVERIFY2(keys.contains(key), p.name());
            QCOMPARE(p.read(zh.get()).toString(), StringTable::chinese().text(key));
            ++properties;
        }
        // A parameterised message ("{n}" in its text) is a function, not a property.
        const auto parameterised = std::count_if(keys.begin(), keys.end(), [](const QString &key) {
            return StringTable::chinese().text(key).contains(QLatin1Char('{'));
        });
        // The loop proves that each property has a key; this sum proves the reverse. A plain key
        // without a property would leave the total one short.
        QCOMPARE(properties + int(parameterised), int(keys.size()));
    }

    void lookups()
    {
        std::unique_ptr<S> zh(AppLocalizationDelegate::load("zh"));
        QCOMPARE(zh->login(), QStringLiteral("登录"));
        QCOMPARE(zh->groupNumPeople(5), QStringLiteral("本群共5人"));
        QCOMPARE(zh->redBagCount(2, "3.50"), QStringLiteral("已领2个红包，共3.50元"));
        QCOMPARE(zh->sentByRedBag("小明"), QStringLiteral("小明发出的红包"));
        QCOMPARE(zh->delete_(), zh->text("delete"));
        QCOMPARE(zh->text("noSuchKey"), QString());

        std::unique_ptr<S> en(AppLocalizationDelegate::load("en"));
        // A text missing in English stays empty; it does not fall back to the Chinese one.
        QCOMPARE(en->login(), QString());
        QCOMPARE(en->bestLuck(), QStringLiteral("手气最佳"));
        QCOMPARE(en->groupNumPeople(5), QString());

        // Only exactly "zh" and "en" have tables.
        std::unique_ptr<S> zhCN(AppLocalizationDelegate::load("zh_CN"));
        QCOMPARE(zhCN->login(), QString());
        QCOMPARE(zhCN->localeName(), QStringLiteral("zh_CN"));
    }

    // Support goes by language, so zh_CN counts as supported although lookups() shows that loading
    // it gives empty texts.
    void supportedLocales_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("supported");
        QTest::newRow("zh") << "zh" << true;
        QTest::newRow("zh_CN") << "zh_CN" << true;
        QTest::newRow("zh-TW") << "zh-TW" << true;
        QTest::newRow("en") << "en" << true;
        QTest::newRow("en_US") << "en_US" << true;
        QTest::newRow("fr") << "fr" << false;
        QTest::newRow("ja_JP") << "ja_JP" << false;
        QTest::newRow("deprecated iw") << "iw" << false;
        QTest::newRow("empty") << "" << false;
    }

    void supportedLocales()
    {
        QFETCH(QString, tag);
        QFETCH(bool, supported);
        QCOMPARE(AppLocalizationDelegate::isSupported(tag), supported);
        QVERIFY(!AppLocalizationDelegate::shouldReload());
    }

    void helperBeforeAndAfterInit()
    {
        auto *helper = LocalizationHelper::instance();
        helper->reset();
        try {
            helper->currentLocalization();
            QFAIL("expected an error");
        } catch (const LocalizationError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("LocalizationHelper.init(context) 未初始化"));
        }
        std::unique_ptr<S> zh(AppLocalizationDelegate::load("zh"));
        std::unique_ptr<S> en(AppLocalizationDelegate::load("en"));
        helper->init(zh.get());
        // The first init wins: with the English strings in place, login() below would be empty.
        helper->init(en.get()); // later calls do nothing
        QCOMPARE(strings().login(), QStringLiteral("登录"));
        // The helper keeps the bare pointer, so it must let go before zh is destroyed at the end
        // of the scope.
        helper->reset();
    }

    void textsBeforeAndAfterInit()
    {
        // Code that may run before the first page reads the built-in Chinese table, and the
        // chosen one once it is set.
        auto *helper = LocalizationHelper::instance();
        helper->reset();
        QCOMPARE(LocalizationHelper::texts().notification(), QStringLiteral("公告通知"));
        QCOMPARE(LocalizationHelper::texts().cacheDamagedRecovered(3),
                 QStringLiteral("部分本地缓存已损坏，已从另存的副本中恢复损坏之后的 3 条记录"));
        std::unique_ptr<S> en(AppLocalizationDelegate::load("en"));
        helper->init(en.get());
        // Comparing addresses shows that the helper returns the very object it was given, not a
        // copy.
        QCOMPARE(&LocalizationHelper::texts(), en.get());
        helper->reset();
    }
};

QTEST_GUILESS_MAIN(StringsTest)
#include "tst_strings.moc"
