#include "floatviewbase.h"

#include <QDebug>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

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
    if (!root)
        qWarning().noquote() << "scene" << sceneUrl << "not created:" << component->errorString();
}

FloatViewBase::~FloatViewBase()
{
    // The scene's root window has no QObject parent; left alone it would outlive its engine and
    // stay on screen with broken bindings.
    delete root;
    root = nullptr;
}

void FloatViewBase::show()
{
    if (root)
        root->setProperty("visible", true);
}

void FloatViewBase::hide()
{
    if (root)
        root->setProperty("visible", false);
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
