#include "app/BenchControl.h"

#include "app/AppModels.h"
#include "app/VisibleItems.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatPageModel.h"
#include "chat/ConversationListModel.h"
#include "chat/MsgPageModel.h"
#include "platform/QtWindowHost.h"
#include "store/local/LocalStoreManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

// Commands (one a line on standard input) and their answers (one line on standard output):
//   ready             "ready ROWS" once a frame shows the conversation list and the cache is open
//   open GROUP        opens the chat as a click on its row does; "opened GROUP ROWS" once a frame
//                     shows its messages
//   received          "received N": messages the cache took since the start
//   wait-received N   the same line, once N were taken
//   scroll-top        scrolls the open chat up as a user drags, 450 pixels a frame, until its
//                     oldest message is shown; "top ROWS" (the rows the chat's model then holds)
//   scroll-bottom     back down to the newest message; "bottom ROWS"
//   hide / show       the window goes to the tray and comes back; "hidden" / "shown"
//   where NAME        "at X Y": the middle of the shown item of that object name on the screen
//   frames            "frames N exposes M": frames drawn and expose events since the start
//   quit
namespace quorix {

namespace {

void answer(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Control : public QObject
{
public:
    Control(QQuickWindow *window, AppModels *models, QtWindowHost *host)
        : QObject(window)
        , m_window(window)
        , m_models(models)
        , m_host(host)
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Control::readInput);
        connect(models->cache(), &store::LocalStoreManager::messageAdded, this, [this] {
            ++m_received;
            if (m_waitFor > 0 && m_received >= m_waitFor) {
                m_waitFor = 0;
                answer("received " + QByteArray::number(m_received));
            }
        });
        connect(window, &QQuickWindow::afterRendering, this, [this] {
            ++m_frames;
            if (m_afterFrame)
                QTimer::singleShot(0, this, [this] {
                    if (m_afterFrame && m_afterFrame())
                        m_afterFrame = nullptr;
                });
        });
        window->installEventFilter(this);
        m_step.setInterval(16);
        connect(&m_step, &QTimer::timeout, this, [this] {
            if (m_stepper && m_stepper()) {
                m_stepper = nullptr;
                m_step.stop();
            }
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            ++m_exposes;
        return QObject::eventFilter(watched, event);
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_buffer.append(chunk, n);
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            run(line);
        }
    }

    // Runs check after each frame (and once now) until it says done.
    void afterFrame(std::function<bool()> check)
    {
        m_afterFrame = std::move(check);
        m_window->update();
    }

    QQuickItem *messageList() const { return findVisibleItem(m_window->contentItem(), QStringLiteral("messageList")); }

    void run(const QByteArray &line)
    {
        const QList<QByteArray> f = line.split(' ');
        const QByteArray &cmd = f.value(0);
        if (cmd == "ready") {
            afterFrame([this] {
                auto *list = findVisibleItem(m_window->contentItem(), QStringLiteral("conversationList"));
                const int rows = m_models->msgs()->conversations()->rowCount();
                if (!list || rows == 0 || list->property("count").toInt() != rows || !m_models->cache()->isFullyOpen())
                    return false;
                answer("ready " + QByteArray::number(rows));
                return true;
            });
        } else if (cmd == "open") {
            const QString group = QString::fromUtf8(f.value(1));
            m_models->msgs()->goChat(group);
            afterFrame([this, group] {
                auto *list = messageList();
                if (m_models->chat()->chatGroupId() != group || !list
                    || list->property("count").toInt() != m_models->chat()->messages()->rowCount())
                    return false;
                answer("opened " + group.toUtf8() + ' ' + QByteArray::number(m_models->chat()->messages()->rowCount()));
                return true;
            });
        } else if (cmd == "received") {
            answer("received " + QByteArray::number(m_received));
        } else if (cmd == "wait-received") {
            m_waitFor = f.value(1).toLongLong();
            if (m_received >= m_waitFor) {
                m_waitFor = 0;
                answer("received " + QByteArray::number(m_received));
            }
        } else if (cmd == "scroll-top" || cmd == "scroll-bottom") {
            const bool up = cmd == "scroll-top";
            m_stepper = [this, up] {
                auto *list = messageList();
                if (!list) {
                    answer("no-chat");
                    return true;
                }
                auto *messages = m_models->chat()->messages();
                const qreal y = list->property("contentY").toReal();
                if (up) {
                    if (list->property("atYBeginning").toBool() && !messages->canFetchMore({})) {
                        answer("top " + QByteArray::number(messages->rowCount()));
                        return true;
                    }
                    list->setProperty("contentY", y - 450);
                } else {
                    if (list->property("atYEnd").toBool() && messages->atNewest()) {
                        answer("bottom " + QByteArray::number(messages->rowCount()));
                        return true;
                    }
                    list->setProperty("contentY", y + 450);
                }
                // The list keeps its content inside its bounds.
                list->metaObject()->invokeMethod(list, "returnToBounds");
                return false;
            };
            m_step.start();
        } else if (cmd == "hide") {
            m_window->hide();
            answer("hidden");
        } else if (cmd == "show") {
            m_host->showAndFocus();
            afterFrame([] {
                answer("shown");
                return true;
            });
        } else if (cmd == "where") {
            // Where a user would click: the middle of a shown item, in screen coordinates.
            auto *item = findVisibleItem(m_window->contentItem(), QString::fromUtf8(f.value(1)));
            if (!item) {
                answer("nowhere");
                return;
            }
            const QPoint p =
                m_window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            answer("at " + QByteArray::number(p.x()) + ' ' + QByteArray::number(p.y()));
        } else if (cmd == "frames") {
            answer("frames " + QByteArray::number(m_frames) + " exposes " + QByteArray::number(m_exposes));
        } else if (cmd == "quit") {
            QCoreApplication::quit();
        } else if (!cmd.isEmpty()) {
            answer("unknown " + cmd);
        }
    }

    QQuickWindow *m_window;
    AppModels *m_models;
    QtWindowHost *m_host;
    QSocketNotifier m_input;
    QByteArray m_buffer;
    qint64 m_received = 0;
    qint64 m_waitFor = 0;
    qint64 m_frames = 0;
    qint64 m_exposes = 0;
    std::function<bool()> m_afterFrame;
    std::function<bool()> m_stepper;
    QTimer m_step;
};

} // namespace

void installBenchControl(QQuickWindow *window, AppModels *models, QtWindowHost *host)
{
    if (qEnvironmentVariableIsEmpty("QUORIX_BENCH_CONTROL"))
        return;
    new Control(window, models, host);
}

} // namespace quorix
