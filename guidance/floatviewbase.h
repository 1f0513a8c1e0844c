#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

class QQmlComponent;
class QQmlContext;
class QQmlEngine;
#include <QWindow>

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
    QWindow *window() const;

    // The window this scene floats over. A window manager keeps a full-screen window above
    // every ordinary "stay on top" window while it has the focus; only the windows that are
    // transient for it (and theirs, so the scene's pop-ups too) stay above it. The scene becomes
    // transient for `parent`, and while `parent` is not on screen a show() waits for it: a
    // window manager resolves the transient link when the scene's window is mapped, so the
    // parent has to be there first.
    void setStackingParent(QWindow *parent);
    QWindow *stackingParent() const { return m_stackingParent; }
    // Shown, or waiting for the stacking parent to be shown.
    bool isShowRequested() const { return m_showRequested; }

    // Whether one of the scene's own pop-up windows (pickers, confirmations) is open.
    bool isPopupOpen() const { return m_popupOpen; }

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

signals:
    void popupOpenChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    QQmlEngine *engine = nullptr;
    QQmlContext *context = nullptr;
    QQmlComponent *component = nullptr;
    QObject *root = nullptr;

private:
    void showNow();
    void watchPopups();
    void updatePopupOpen();

    QPointer<QWindow> m_stackingParent;
    bool m_showRequested = false;
    bool m_popupOpen = false;
};
