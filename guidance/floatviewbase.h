#pragma once

#include <QObject>
#include <QPointer>

class QQmlComponent;
class QQmlContext;
class QQmlEngine;

// Base of the controllers of the module's floating scenes: each owns one QML engine, context and
// component, creates the scene's root window once and shows or hides it through its "visible"
// property. A scene that fails to load leaves root null, and show/hide do nothing.
class FloatViewBase : public QObject
{
    Q_OBJECT
public:
    FloatViewBase(const QString &sceneUrl, QObject *parent = nullptr);
    ~FloatViewBase() override;

    virtual void show();
    virtual void hide();

    QObject *rootObject() const { return root; }

protected:
    QQmlEngine *engine = nullptr;
    QQmlContext *context = nullptr;
    QQmlComponent *component = nullptr;
    QObject *root = nullptr;
};
