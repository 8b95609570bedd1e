// Navigator: the navigation stack of named routes ("/", "/login", "/register").
// The window shows the top page; every page has a unique id so the model registry can
// release the lazy models that were first looked up while that page was on top.
// QML reads it as a list model (roles: route, path, pageId) and calls push/replace/back;
// QML singleton.
#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

namespace quorix {

class Navigator : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentChanged)
    Q_PROPERTY(int currentPageId READ currentPageId NOTIFY currentChanged)
    Q_PROPERTY(int depth READ depth NOTIFY currentChanged)

public:
    enum Roles { RouteRole = Qt::UserRole + 1, PathRole, PageIdRole };

    // No default argument: QML must use create() and never build a second instance.
    explicit Navigator(QObject *parent);
    static Navigator *create(QQmlEngine *, QJSEngine *);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The top route including any query ("/login?from=x"), or "" when the stack is empty.
    QString currentRoute() const;
    // The top route up to its first "?".
    QString currentPath() const;
    int currentPageId() const;
    int depth() const;

    // Opens route on top of the current page.
    Q_INVOKABLE void push(const QString &route);
    // Opens route on top unless the current path already is route's path.
    Q_INVOKABLE void pushUnlessCurrent(const QString &route);
    // Replaces the current page with route.
    Q_INVOKABLE void replace(const QString &route);
    // Removes every page and opens route as the only one.
    Q_INVOKABLE void resetTo(const QString &route);
    // Removes the top page unless it is the last one.
    Q_INVOKABLE void back();

    static QString pathOf(const QString &route);

signals:
    void currentChanged();
    // Emitted after the page left the stack.
    void pageRemoved(int pageId);

private:
    struct Page
    {
        QString route;
        int id;
    };
    void removePages(int first, int last);

    QList<Page> m_pages;
    int m_nextId = 1;
};

} // namespace quorix
