// Bulletin bodies up to the server's body cap (1 MiB of JSON), hostile and ordinary, through the
// sanitiser and into a rich-text label as the details panel shows them (470 pixels wide,
// offscreen, software renderer). Measures, per body, the median of RUNS:
//   1. sanitising (on the worker thread in the program; timed here on this one);
//   2. laying the result out in the label (setting the text until the label knows its height),
//      which happens on the GUI thread and must fit in one frame (16 ms);
//   3. the size of the result.
// See docs/performance.md. Usage: bench_noticehtml [RUNS]
#include "account/NoticeHtml.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

#include "BenchSupport.h"

using namespace quorix;

namespace {

constexpr int Cap = 1024 * 1024 - 100; // the body cap, less the JSON around the body

QString repeated(const QString &piece, const QString &end = QStringLiteral("x"))
{
    QString out;
    while (out.size() + piece.size() + end.size() < Cap)
        out += piece;
    return out + end;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const QList<QPair<const char *, QString>> bodies{
        {"20,000 nested <blockquote>", QString(QStringLiteral("<blockquote>")).repeated(20000) + "deep"},
        {"nested <blockquote> to the cap", repeated(QStringLiteral("<blockquote>"))},
        {"nested <ul><li> to the cap", repeated(QStringLiteral("<ul><li>x"))},
        {"paragraphs to the cap", repeated(QStringLiteral("<p>公告的一段文字 text</p>"))},
        {"one word to the cap", repeated(QStringLiteral("x"))},
        {"line breaks to the cap", repeated(QStringLiteral("a<br>"))},
        {"attributes holding '>'", repeated(QStringLiteral("<p title=\"a>b\" style=\"color:red\">x</p>"))},
        {"an ordinary bulletin", QStringLiteral("<h2>维护通知</h2><p>今晚 <b>23:00</b> 至 <i>次日 01:00</i> "
                                                "维护。</p><ul><li>登录</li><li>消息</li></ul>")},
    };

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 500; height: 400; visible: true\n"
                      "  Text { objectName: \"body\"; width: 470; wrapMode: Text.Wrap; textFormat: Text.RichText } }",
                      QUrl(QStringLiteral("qrc:/bench/NoticeBody.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickItem *label = window->findChild<QQuickItem *>(QStringLiteral("body"));

    printf("%-34s %12s %12s %10s %8s\n", "body", "sanitise ms", "layout ms", "out chars", "height");
    for (const auto &[name, body] : bodies) {
        std::vector<double> sanitising, layout;
        QString shown;
        double height = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            shown = NoticeHtml::sanitize(body);
            sanitising.push_back(t.nsecsElapsed() / 1e6);
            label->setProperty("text", QString());
            QCoreApplication::processEvents();
            t.restart();
            label->setProperty("text", shown);
            height = label->property("implicitHeight").toDouble();
            layout.push_back(t.nsecsElapsed() / 1e6);
        }
        printf("%-34s %12.1f %12.2f %10lld %8.0f\n", name, test::median(sanitising), test::median(layout),
               static_cast<long long>(shown.size()), height);
    }
    return 0;
}
