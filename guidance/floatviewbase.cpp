#include "floatviewbase.h"

#include <QDebug>
#include <QJSValue>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

FloatViewBase::FloatViewBase(const QString &sceneUrl, QObject *parent)
    : QObject(parent)
    , engine(new QQmlEngine(this))
    , context(new QQmlContext(engine, this))
    , component(new QQmlComponent(engine, this))
{
    component->loadUrl(QUrl(sceneUrl));
    // A subclass sets its "...Host" context property afterwards; the scene's bindings pick it up
    // when it appears.
    root = component->create(context);
    if (!root) {
        qWarning().noquote() << "scene" << sceneUrl << "not created:" << component->errorString();
        return;
    }
    watchPopups();
}

FloatViewBase::~FloatViewBase()
{
    if (m_stackingParent)
        m_stackingParent->removeEventFilter(this);
    // The scene's root window has no QObject parent; left alone it would outlive its engine and
    // stay on screen with broken bindings.
    delete root;
    root = nullptr;
}

QWindow *FloatViewBase::window() const
{
    return qobject_cast<QWindow *>(root);
}

void FloatViewBase::setStackingParent(QWindow *parent)
{
    if (m_stackingParent == parent)
        return;
    if (m_stackingParent)
        m_stackingParent->removeEventFilter(this);
    m_stackingParent = parent;
    if (parent)
        parent->installEventFilter(this);
    if (QWindow *own = window())
        own->setTransientParent(parent);
}

void FloatViewBase::show()
{
    if (!root)
        return;
    m_showRequested = true;
    if (m_stackingParent && !m_stackingParent->isExposed())
        return; // shown when the parent is
    showNow();
}

void FloatViewBase::showNow()
{
    QWindow *own = window();
    if (own && m_stackingParent)
        own->setTransientParent(m_stackingParent);
    root->setProperty("visible", true);
    // Without a window manager stacking is only the order of mapping and raising.
    if (own)
        own->raise();
}

void FloatViewBase::hide()
{
    m_showRequested = false;
    if (!root)
        return;
    root->setProperty("visible", false);
    // A scene window whose transient parent is hidden only notes a change of its "visible"
    // property and applies it when the parent shows again; the bars must go now, with the board.
    if (QWindow *own = window())
        own->QWindow::setVisible(false);
}

QVariant FloatViewBase::callScene(const char *function, const QVariantList &args, bool *ok) const
{
    return callScene(root, function, args, ok);
}

QVariant FloatViewBase::callScene(QObject *sceneObject,
                                  const char *function,
                                  const QVariantList &args,
                                  bool *ok)
{
    if (ok)
        *ok = false;
    if (!sceneObject)
        return QVariant();
    constexpr int kMaxArguments = 10;
    if (args.size() > kMaxArguments) {
        qWarning("scene function %s called with %d arguments, more than %d",
                 function,
                 int(args.size()),
                 kMaxArguments);
        return QVariant();
    }
    QGenericArgument a[kMaxArguments];
    for (int i = 0; i < args.size(); ++i)
        a[i] = Q_ARG(QVariant, args.at(i));
    QVariant result;
    const bool called = QMetaObject::invokeMethod(sceneObject,
                                                  function,
                                                  Q_RETURN_ARG(QVariant, result),
                                                  a[0],
                                                  a[1],
                                                  a[2],
                                                  a[3],
                                                  a[4],
                                                  a[5],
                                                  a[6],
                                                  a[7],
                                                  a[8],
                                                  a[9]);
    if (ok)
        *ok = called;
    if (!called) {
        qWarning().noquote() << "scene function" << function << "with" << args.size()
                             << "arguments not found in" << sceneObject->objectName();
        return QVariant();
    }
    if (result.userType() == qMetaTypeId<QJSValue>())
        return result.value<QJSValue>().toVariant();
    return result;
}

bool FloatViewBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stackingParent && event->type() == QEvent::Expose && root
        && m_stackingParent->isExposed() && m_showRequested) {
        QWindow *own = window();
        if (own && !own->isVisible())
            showNow();
        else if (own)
            own->raise();
    }
    return QObject::eventFilter(watched, event);
}

void FloatViewBase::watchPopups()
{
    // Windows declared inside the scene's window are its pop-ups; QML makes them transient for
    // the scene's window, so they stack with it.
    const auto windows = root->findChildren<QWindow *>();
    for (QWindow *popup : windows) {
        if (popup == root)
            continue;
        connect(popup, &QWindow::visibleChanged, this, &FloatViewBase::updatePopupOpen);
    }
}

void FloatViewBase::updatePopupOpen()
{
    bool open = false;
    const auto windows = root->findChildren<QWindow *>();
    for (QWindow *popup : windows)
        open = open || (popup != root && popup->isVisible());
    if (open == m_popupOpen)
        return;
    m_popupOpen = open;
    emit popupOpenChanged(open);
}
