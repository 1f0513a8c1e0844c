/*
 * Answers a driver's questions about what is on the screen, over a local socket that takes one
 * JSON request per line and writes one compact JSON answer per line. serve reads the lines and
 * hands each parsed object to answer, which dispatches by "cmd" to free functions that walk the
 * shown windows. shownWindows picks the windows, findInQuick and findInWidgets walk Qt Quick item
 * trees and widget trees against a Query, and describe turns each match into the common item
 * object. "webfind" is the one asynchronous path: findInPages runs a script in every visible web
 * view and replies only once the last page has answered, so its answer can arrive after the
 * answers to later lines.
 */
#include "automation.h"

#include "hostusermodule.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Enough to find a control; a driver that sees this many rows asks more precisely.
constexpr int kMaxRowsPerView = 200;

// Rectangles travel as [x, y, w, h]; QRect(10, 20, 300, 40) becomes [10, 20, 300, 40].
QJsonArray rectJson(const QRect &rect)
{
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

// Every failed answer has this shape, and callers return it as the whole answer.
QJsonObject failure(const QString &text)
{
    return QJsonObject{{"ok", false}, {"error", text}};
}

// Finds the top-level widget drawn through `window` by comparing window handles; null when no
// top-level widget has that handle, as for a QQuickView.
QWidget *widgetOf(QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

// A QQuickView reports the QML file it loaded; other windows fall back to the base URL of the QML
// context they were created in, and to an empty string when they have none.
QString sourceOf(QWindow *window)
{
    if (auto *view = qobject_cast<QQuickView *>(window))
        return view->source().toString();
    if (QQmlContext *context = QQmlEngine::contextForObject(window))
        return context->baseUrl().toString();
    return QString();
}

// A widget window is named by its widget's class rather than by the class of its QWindow handle.
QString classOf(QWindow *window)
{
    if (QWidget *widget = widgetOf(window))
        return QString::fromLatin1(widget->metaObject()->className());
    return QString::fromLatin1(window->metaObject()->className());
}

// What a control says: its text.
QString textOf(QObject *object)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return edit->text();
    // Any other object, such as a Qt Quick Text, is asked for a "text" property; an object without
    // one gives an invalid QVariant and so an empty string.
    const QVariant text = object->property("text");
    if (text.canConvert<QString>() && text.type() != QVariant::Invalid)
        return text.toString();
    return QString();
}

// An item counts as shown only if it is visible, has a nonzero size, and no item on its chain up
// to the root is fully transparent; opacity 0 anywhere above hides it even though isVisible stays
// true.
bool quickItemShown(QQuickItem *item)
{
    if (!item->isVisible())
        return false;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0.0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

// The criteria of one find or items request. Every criterion given must hold, and at least one
// must be given: without name, text or class a Query matches nothing unless `everything` is set.
struct Query
{
    QString name;
    QString text;
    QString className;
    bool contains = false;
    bool hiddenToo = false;
    bool everything = false; // every named or texted item (the "items" request)

    // With text "Save" and contains set, an item whose text is "Save as" matches; without contains
    // it does not. With only a name, only objects of exactly that name match.
    bool matches(const QString &objectName, const QString &itemText, const QObject *object) const
    {
        if (everything)
            return !objectName.isEmpty() || !itemText.isEmpty();
        if (!name.isEmpty() && objectName != name)
            return false;
        if (!text.isEmpty() && !(contains ? itemText.contains(text) : itemText == text))
            return false;
        // inherits takes the class name as the meta-object spells it, so "QAbstractButton" also
        // matches every button subclass.
        if (!className.isEmpty() && !object->inherits(className.toLatin1().constData()))
            return false;
        return !name.isEmpty() || !text.isEmpty() || !className.isEmpty();
    }
};

// Besides the common fields, copies checked, value, currentIndex and count whenever the object has
// such a property, so a checkbox reports its state and a slider its value without a second
// request.
QJsonObject describe(const QString &window,
                     const QObject *object,
                     const QString &text,
                     const QRect &rect,
                     bool visible,
                     bool enabled)
{
    QJsonObject item{{"window", window},
                     {"class", QString::fromLatin1(object->metaObject()->className())},
                     {"objectName", object->objectName()},
                     {"text", text},
                     {"rect", rectJson(rect)},
                     {"visible", visible},
                     {"enabled", enabled}};
    for (const char *property : {"checked", "value", "currentIndex", "count"}) {
        const QVariant value = object->property(property);
        if (value.isValid())
            item.insert(QString::fromLatin1(property), QJsonValue::fromVariant(value));
    }
    return item;
}

void findInQuick(QQuickItem *root, const QString &window, const Query &query, QJsonArray *found)
{
    // Bars that slide away stay visible items; what lies outside the window is not seen.
    QRect seen;
    // `seen` is the part of the screen the window covers, clipped to its screen. It stays empty
    // when the window is hidden, and then no item is ruled out by position.
    QQuickWindow *own = root->window();
    if (own && own->isVisible()) { // a QQuickWidget draws through a window never shown
        seen = QRect(own->mapToGlobal(QPoint(0, 0)), own->size());
        if (QScreen *screen = own->screen())
            seen &= screen->geometry();
    }
    // std::function lets the lambda call itself for the recursive walk.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // An item that is visible but zero-sized or transparent is not pruned, so its children are
        // still walked; only isVisible false stops the walk, and with "all" not even that.
        bool shown = quickItemShown(item);
        if (!shown && !query.hiddenToo && !item->isVisible())
            return; // nothing below an invisible item is seen either
        const QString text = textOf(item);
        const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
        const QRect rect(topLeft.toPoint(), QSize(qRound(item->width()), qRound(item->height())));
        // An item whose centre lies outside `seen` is not shown: in a window at (0, 0) of 800x600,
        // an item centred at x 900 is left out, or with "all" reported with visible false.
        shown = shown && (seen.isEmpty() || seen.contains(rect.center()));
        if ((shown || query.hiddenToo) && query.matches(item->objectName(), text, item))
            found->append(describe(window, item, text, rect, shown, item->isEnabled()));
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
}

void findInWidgets(QWidget *top, const QString &window, const Query &query, QJsonArray *found)
{
    // The top widget comes first, then every descendant in findChildren order; the top widget's
    // text is its window title.
    QList<QWidget *> widgets{top};
    widgets += top->findChildren<QWidget *>();
    for (QWidget *widget : qAsConst(widgets)) {
        const bool shown = widget->isVisible();
        // Descendants of a hidden widget are still listed by findChildren, but isVisible is false
        // for them too, so they are skipped as well unless "all" is asked.
        if (!shown && !query.hiddenToo)
            continue;
        const QString text = widget == top ? widget->windowTitle() : textOf(widget);
        if (query.matches(widget->objectName(), text, widget)) {
            const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            found->append(describe(window, widget, text, rect, shown, widget->isEnabled()));
        }
        // A QQuickWidget's scene is walked only while the widget is shown, even when "all" asks
        // for hidden items.
        if (auto *quick = qobject_cast<QQuickWidget *>(widget)) {
            if (shown && quick->rootObject())
                findInQuick(quick->rootObject(), window, query, found);
        }
        // Rows of lists and tables are what a user double-clicks: each row's first text.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            QAbstractItemModel *model = view->model();
            if (!shown || !model)
                continue;
            // At most kMaxRowsPerView rows directly under the view's root index are read, every
            // column of each; child rows of a tree are not visited.
            const int rows = qMin(model->rowCount(view->rootIndex()), kMaxRowsPerView);
            const int columns = model->columnCount(view->rootIndex());
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const QModelIndex index = model->index(row, column, view->rootIndex());
                    const QString cell = index.data(Qt::DisplayRole).toString();
                    const QRect area = view->visualRect(index);
                    // Cells without a visual rectangle are skipped. A cell is matched on its
                    // display text with an empty object name, so a name-only find never matches a
                    // cell, while a class-only find matches every cell of a view of that class.
                    if (area.isEmpty() || !query.matches(QString(), cell, view))
                        continue;
                    // The cell is described as the view itself, with the cell's text and screen
                    // rectangle; it counts as visible when it overlaps the viewport, so rows
                    // scrolled out of sight come back with visible false.
                    QJsonObject entry =
                        describe(window,
                                 view,
                                 cell,
                                 QRect(view->viewport()->mapToGlobal(area.topLeft()), area.size()),
                                 view->viewport()->rect().intersects(area),
                                 view->isEnabled());
                    entry.insert("row", row);
                    entry.insert("column", column);
                    // A checkable cell gets a boolean checked, replacing any checked property
                    // describe copied from the view.
                    const QVariant check = index.data(Qt::CheckStateRole);
                    if (check.isValid())
                        entry.insert("checked", check.toInt() == Qt::Checked);
                    found->append(entry);
                }
            }
        }
    }
}

// Follows parent links up to the window that has none.
QWindow *topOf(QWindow *window)
{
    while (window->parent())
        window = window->parent();
    return window;
}

// An empty filter matches every window; otherwise a title or QML source containing the filter, or
// an exact class or object name, is enough, so "main.qml" matches a view whose source ends in
// main.qml.
bool windowMatches(QWindow *window, const QString &filter)
{
    return filter.isEmpty() || window->title().contains(filter) || sourceOf(window).contains(filter)
           || classOf(window) == filter || window->objectName() == filter;
}

// The windows shown, and with `embedded` the scenes embedded in them too (a scene in a widget
// window is a window of its own inside it), which a filter matches by their own or their top
// window's names.
QList<QWindow *> shownWindows(const QString &filter, bool embedded = false)
{
    QList<QWindow *> windows;
    const QWindowList candidates =
        embedded ? QGuiApplication::allWindows() : QGuiApplication::topLevelWindows();
    for (QWindow *window : candidates) {
        QWindow *top = topOf(window);
        // A window counts only while it and its top window are both visible, so a scene inside a
        // hidden widget window is left out.
        if (!window->isVisible() || !top->isVisible())
            continue;
        // An embedded window is kept when either it or its top window matches, so filtering by the
        // top window's title also reaches the scenes inside it.
        if (!windowMatches(window, filter) && !(top != window && windowMatches(top, filter)))
            continue;
        windows.append(window);
    }
    return windows;
}

// Answers name a window by its top window: its title, else the file name of its QML source, else
// its class, so items from an embedded scene carry the name of the window they appear in.
QString windowLabel(QWindow *window)
{
    window = topOf(window);
    if (!window->title().isEmpty())
        return window->title();
    const QString source = sourceOf(window);
    return source.isEmpty() ? classOf(window) : QFileInfo(source).fileName();
}

// Walks every shown window, embedded scene windows included: Qt Quick windows from their content
// item, widget windows from their top widget. A window that is neither adds nothing.
QJsonObject findItems(const QJsonObject &request, bool everything)
{
    Query query;
    query.name = request.value("name").toString();
    query.text = request.value("text").toString();
    query.className = request.value("class").toString();
    query.contains = request.value("contains").toBool();
    query.hiddenToo = request.value("all").toBool();
    query.everything = everything;
    // A find without a criterion could match nothing, so it fails with a reason instead of
    // answering an empty list.
    if (!everything && query.name.isEmpty() && query.text.isEmpty() && query.className.isEmpty())
        return failure(QStringLiteral("find needs a name, a text or a class"));
    QJsonArray found;
    for (QWindow *window : shownWindows(request.value("window").toString(), true)) {
        const QString label = windowLabel(window);
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            findInQuick(quick->contentItem(), label, query, &found);
        else if (QWidget *widget = widgetOf(window))
            findInWidgets(widget, label, query, &found);
    }
    return QJsonObject{{"ok", true}, {"items", found}};
}

// Only top-level windows are listed; rect is the frame geometry, decorations included.
QJsonObject listWindows()
{
    QJsonArray windows;
    for (QWindow *window : shownWindows(QString())) {
        windows.append(QJsonObject{{"title", windowLabel(window)},
                                   {"class", classOf(window)},
                                   {"objectName", window->objectName()},
                                   {"source", sourceOf(window)},
                                   {"rect", rectJson(window->frameGeometry())},
                                   {"active", window->isActive()}});
    }
    return QJsonObject{{"ok", true}, {"windows", windows}};
}

// Grabs the primary screen and, given a window filter, crops it to the frame of the first matching
// top-level window.
QJsonObject screenshot(const QJsonObject &request)
{
    const QString path = request.value("path").toString();
    if (path.isEmpty() || QFileInfo(path).isRelative())
        return failure(QStringLiteral("screenshot needs an absolute path"));
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return failure(QStringLiteral("there is no screen"));
    QRect area;
    const QString filter = request.value("window").toString();
    if (!filter.isEmpty()) {
        const QList<QWindow *> windows = shownWindows(filter);
        if (windows.isEmpty())
            return failure(QStringLiteral("no window shown matches %1").arg(filter));
        area = windows.first()->frameGeometry();
    }
    // The screen as the X server shows it, other processes' windows included.
    QPixmap picture = screen->grabWindow(0);
    if (!area.isEmpty())
        picture = picture.copy(area.translated(-screen->geometry().topLeft()));
    // Missing parent directories are created first; save picks the image format from the file
    // suffix.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (picture.isNull() || !picture.save(path))
        return failure(QStringLiteral("cannot write %1").arg(path));
    return QJsonObject{{"ok", true}, {"path", path}};
}

// Any role other than teacher or student is reported as guest; signedIn is reported alongside the
// user fields.
QJsonObject state()
{
    HostUserModule *users = HostUserModule::instance();
    const HostUser user = users->currentUser();
    QString role = QStringLiteral("guest");
    if (user.role == HostUser::Teacher)
        role = QStringLiteral("teacher");
    else if (user.role == HostUser::Student)
        role = QStringLiteral("student");
    return QJsonObject{{"ok", true},
                       {"signedIn", users->isSignedIn()},
                       {"user", user.id},
                       {"name", user.name},
                       {"role", role}};
}

// Elements of a page whose text is `text` (or contains it), the innermost ones only, with their
// place in the page's viewport. The text travels as JSON, never pasted into the script.
QString webFindScript(const QString &text, bool contains)
{
    // For text "Save" with contains false the call ends in (["Save",false]).
    const QByteArray arguments =
        QJsonDocument(QJsonArray{text, contains}).toJson(QJsonDocument::Compact);
    // Only direct children are compared when deciding whether an element is innermost. The result
    // is a JSON string whose texts are cut to 80 characters and whose coordinates are CSS pixels,
    // which findInPages scales by the view's zoom.
    return QStringLiteral(R"((function (args) {
  var text = args[0], contains = args[1];
  function says(e) {
    var t = (e.innerText || e.value || '').trim();
    return contains ? t.indexOf(text) >= 0 : t === text;
  }
  var out = [];
  var all = document.querySelectorAll('body *');
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    if (!says(e)) continue;
    var inner = false;
    for (var c = e.firstElementChild; c; c = c.nextElementSibling) {
      if (says(c)) { inner = true; break; }
    }
    if (inner) continue;
    var r = e.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) continue;
    out.push({tag: e.tagName, text: (e.innerText || e.value || '').trim().substring(0, 80),
              className: String(e.className), x: r.left, y: r.top, w: r.width, h: r.height});
  }
  return JSON.stringify(out);
})(%1))")
        .arg(QString::fromUtf8(arguments));
}

} // namespace

// Every pending connection is drained each time newConnection fires, since several can queue
// before the slot runs.
HostAutomation::HostAutomation(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

HostAutomation::~HostAutomation() = default;

bool HostAutomation::listen(const QString &path, QString *errorMessage)
{
    // Only this user may connect: the socket shows everything on the screen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by an earlier run goes; anything else at that path is the user's.
    struct stat status;
    // lstat does not follow a symbolic link, so a link at the path is refused as not a socket
    // rather than having its target removed.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            if (errorMessage)
                *errorMessage = QStringLiteral("%1 exists and is not a socket").arg(path);
            return false;
        }
        // removeServer deletes the leftover socket file, which would otherwise keep listen from
        // binding the path.
        QLocalServer::removeServer(path);
    }
    if (!m_server->listen(path)) {
        if (errorMessage)
            *errorMessage = m_server->errorString();
        return false;
    }
    return true;
}

// Each client socket is owned by this object and deleted after it disconnects. Requests are read
// whole lines at a time: several lines in one read are all answered, and a partial line waits for
// the next readyRead.
void HostAutomation::serve(QLocalSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            // The reply holds a QPointer, so an answer that comes after the client has gone, as a
            // webfind answer may, is dropped instead of written to a deleted socket.
            QPointer<QLocalSocket> guard(socket);
            const auto reply = [guard](const QJsonObject &answer) {
                if (!guard)
                    return;
                guard->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
                guard->flush();
            };
            // A line that is not a JSON object gets the parser's reason and leaves the connection
            // open.
            if (!document.isObject())
                reply(failure(QStringLiteral("not a JSON object: %1").arg(error.errorString())));
            else if (document.object().value("cmd").toString() == QLatin1String("webfind"))
                findInPages(document.object(), reply);
            else
                reply(answer(document.object()));
        }
    });
}

void HostAutomation::findInPages(const QJsonObject &request,
                                 const std::function<void(const QJsonObject &)> &reply)
{
    const QString text = request.value("text").toString();
    if (text.isEmpty()) {
        reply(failure(QStringLiteral("webfind needs a text")));
        return;
    }
    QList<QWebEngineView *> views;
    for (QWindow *window : shownWindows(request.value("window").toString())) {
        if (QWidget *top = widgetOf(window)) {
            for (QWebEngineView *view : top->findChildren<QWebEngineView *>()) {
                if (view->isVisible())
                    views.append(view);
            }
            // findChildren does not include the top widget itself, so a window that is itself a
            // web view is added here.
            if (auto *view = qobject_cast<QWebEngineView *>(top))
                views.append(view);
        }
    }
    // The pages answer one after another; the reply goes when the last has.
    auto found = std::make_shared<QJsonArray>();
    // Results and countdown are shared by every callback and outlive this call: with three views,
    // pending goes 3, 2, 1, 0 and the answer is written by the last callback, whichever page that
    // is.
    auto pending = std::make_shared<int>(views.size());
    // With no page shown, no callback would ever fire, so the empty answer goes at once.
    if (views.isEmpty()) {
        reply(QJsonObject{{"ok", true}, {"items", *found}});
        return;
    }
    const QString script = webFindScript(text, request.value("contains").toBool());
    for (QWebEngineView *view : qAsConst(views)) {
        QPointer<QWebEngineView> guard(view);
        const QString windowName = windowLabel(view->window()->windowHandle());
        view->page()->runJavaScript(script, [=](const QVariant &result) {
            // A view destroyed before its page answered adds nothing but still counts down, so the
            // answer is not held back.
            if (guard) {
                const qreal zoom = guard->zoomFactor();
                const QRect shown = guard->rect();
                const QJsonArray elements =
                    QJsonDocument::fromJson(result.toString().toUtf8()).array();
                for (const QJsonValue &value : elements) {
                    const QJsonObject element = value.toObject();
                    // Script coordinates are CSS pixels and multiplying by zoomFactor gives widget
                    // pixels: x 100 at zoom 1.5 is 150 pixels from the view's left edge, which
                    // mapToGlobal then places on the screen.
                    const QRect local(qRound(element.value("x").toDouble() * zoom),
                                      qRound(element.value("y").toDouble() * zoom),
                                      qRound(element.value("w").toDouble() * zoom),
                                      qRound(element.value("h").toDouble() * zoom));
                    // The tag stands in the class field and the element's CSS class in objectName;
                    // an element is visible when its centre lies within the view's rectangle.
                    found->append(QJsonObject{
                        {"window", windowName},
                        {"class", element.value("tag")},
                        {"objectName", element.value("className")},
                        {"text", element.value("text")},
                        {"rect",
                         rectJson(QRect(guard->mapToGlobal(local.topLeft()), local.size()))},
                        {"visible", shown.contains(local.center())},
                        {"enabled", true}});
                }
            }
            if (--*pending == 0)
                reply(QJsonObject{{"ok", true}, {"items", *found}});
        });
    }
}

// Only the synchronous commands are dispatched here; webfind is intercepted by serve, and a direct
// call with it is answered as unknown.
QJsonObject HostAutomation::answer(const QJsonObject &request)
{
    const QString command = request.value("cmd").toString();
    if (command == QLatin1String("state"))
        return state();
    if (command == QLatin1String("windows"))
        return listWindows();
    if (command == QLatin1String("find"))
        return findItems(request, false);
    if (command == QLatin1String("items"))
        return findItems(request, true);
    if (command == QLatin1String("screenshot"))
        return screenshot(request);
    return failure(QStringLiteral("unknown request \"%1\"").arg(command));
}
