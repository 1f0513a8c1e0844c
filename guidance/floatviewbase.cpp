#include "floatviewbase.h"

#include <QDebug>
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
