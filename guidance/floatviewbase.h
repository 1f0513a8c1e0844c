#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

class QQmlComponent;
class QQmlContext;
class QQmlEngine;

// Base of the controllers of the module's floating scenes: each owns one QML engine, context and
// component, creates the scene's root window once and shows or hides it through its "visible"
// property. A scene that fails to load leaves root null, and show/hide do nothing. Scene
// functions are called by name through callScene, the one way the module drives a scene.
class FloatViewBase : public QObject
{
    Q_OBJECT
public:
    FloatViewBase(const QString &sceneUrl, QObject *parent = nullptr);
    ~FloatViewBase() override;

    virtual void show();
    virtual void hide();

    QObject *rootObject() const { return root; }

    // Calls the scene function `function` of the root object with `args` (each passed as a
    // QVariant, at most ten) and returns its result; arrays and objects come back as lists and
    // maps. A missing function is logged and returns an invalid variant; `ok` says whether the
    // call ran. Without a scene nothing is called (its failure to load was logged already).
    QVariant
    callScene(const char *function, const QVariantList &args = {}, bool *ok = nullptr) const;
    // The same for an object inside a scene (a bar of the footer, a page list).
    static QVariant callScene(QObject *sceneObject,
                              const char *function,
                              const QVariantList &args = {},
                              bool *ok = nullptr);

protected:
    QQmlEngine *engine = nullptr;
    QQmlContext *context = nullptr;
    QQmlComponent *component = nullptr;
    QObject *root = nullptr;
};
